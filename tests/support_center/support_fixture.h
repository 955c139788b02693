#pragma once

#include <chrono>
#include <memory>

#include <QtCore/QCoreApplication>

#include "fake_support_desk.h"
#include "network_quiet.h"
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
    SupportTest() : desk(panel) { state.login(QStringLiteral("access-1")); }

    std::shared_ptr<pannel::support::SupportChatNotifier> chat()
    {
        return providers::notifier(pannel::support::supportChatProvider);
    }
    std::shared_ptr<pannel::support::SupportUnreadNotifier> unread()
    {
        return providers::notifier(pannel::support::supportUnreadProvider);
    }

    // Lets the requests in flight end without moving virtual time (those
    // the panel holds back on virtual time stay out).
    static void settle() { ASSERT_TRUE(testing_support::waitForQuiet()) << "requests still in flight"; }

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

    bool foreground = true;
    const pannel::support::ScopedSupportForeground foregroundInstalled{
        [this]() -> QCoro::Task<bool> { co_return foreground; }};
    providers::ScopedContainer container;
    testing_support::FakeSupportDesk desk;
};

} // namespace support_testing
