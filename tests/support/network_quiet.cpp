#include "network_quiet.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QThreadPool>

#include "common/kestrix_http_overrides.h"
#include "fake_http_server.h"
#include "virtual_scheduler.h"

namespace testing_support {

bool networkIsQuiet()
{
    return common::KestrixHttpOverrides::requestsInFlight() <= FakeHttpServer::heldAnswers()
           && QThreadPool::globalInstance()->activeThreadCount() == 0;
}

bool waitForQuiet(std::chrono::milliseconds deadline)
{
    return waitForQuiet(networkIsQuiet, deadline);
}

bool waitForQuiet(const std::function<bool()> &quiet, std::chrono::milliseconds deadline)
{
    const QDeadlineTimer timer(deadline);
    for (;;) {
        // Quiet twice across a flush of posted events: work that continues
        // through a queued hop has started its next request by then.
        // Deletions asked for run too, as the application's event loop runs
        // them; a reply that ends by its deletion is then no longer out.
        VirtualScheduler::flushEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (quiet()) {
            VirtualScheduler::flushEvents();
            if (quiet()) {
                return true;
            }
        }
        if (timer.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
}

} // namespace testing_support
