#pragma once

#include <chrono>
#include <memory>

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>

#include "fake_support_desk.h"
#include "pannel/support/support_chat_notifier.h"
#include "pannel/support/support_foreground.h"
#include "pannel/support/support_unread_notifier.h"
#include "pannel_fixture.h"
#include "providers/container.h"

namespace support_testing {

// One support test: the panel test's process-wide state with a ticket desk
// on the loopback panel, a fresh state container, a signed-in user and a
// foreground the test switches.
class SupportTest : public pannel_testing::PanelTest
{
protected:
    SupportTest() : desk(panel)
    {
        pannel::support::setSupportForeground([this]() -> QCoro::Task<bool> { co_return foreground; });
        state.login(QStringLiteral("access-1"));
    }

    ~SupportTest() override { pannel::support::setSupportForeground({}); }

    std::shared_ptr<pannel::support::SupportChatNotifier> chat()
    {
        return providers::notifier(pannel::support::supportChatProvider);
    }
    std::shared_ptr<pannel::support::SupportUnreadNotifier> unread()
    {
        return providers::notifier(pannel::support::supportUnreadProvider);
    }

    // Processes real events for a short while without moving virtual time,
    // so that requests in flight end.
    static void settle(std::chrono::milliseconds span = std::chrono::milliseconds(150))
    {
        QDeadlineTimer timer(span);
        while (!timer.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }

    // Moves virtual time and lets the work it starts finish.
    void advance(std::chrono::milliseconds span)
    {
        time->advance(span);
        settle();
    }

    [[nodiscard]] qsizetype listRequests() const
    {
        qsizetype count = 0;
        for (const auto &request : desk.requests(testing_support::FakeSupportDesk::fetchPath)) {
            count += request.query().isEmpty() ? 1 : 0;
        }
        return count;
    }
    [[nodiscard]] qsizetype detailRequests() const
    {
        return desk.requests(testing_support::FakeSupportDesk::fetchPath).size() - listRequests();
    }

    providers::ScopedContainer container;
    testing_support::FakeSupportDesk desk;
    bool foreground = true;
};

} // namespace support_testing
