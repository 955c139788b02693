// The status-message queue on virtual time.
#include "manager/status_manager_state.h"

#include <QtTest/QAbstractItemModelTester>

#include <gtest/gtest.h>

#include "core/global_state.h"
#include "log_capture.h"
#include "virtual_scheduler.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using manager::StatusManagerState;

namespace {

class StatusManagerStateTest : public ::testing::Test
{
protected:
    // The text on display, or the empty text.
    [[nodiscard]] QString shown() const { return messages.currentText(); }

    // Declared first so that virtual time is in place before `messages` is built and is removed
    // only after it is destroyed.
    testing_support::ScopedVirtualTime time;
    testing_support::LogCapture logs;
    core::GlobalState state;
    StatusManagerState messages;
    // Watches the model's signals through every test of the fixture; in `Fatal` mode an
    // inconsistent row change aborts the run.
    QAbstractItemModelTester tester{&messages, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(StatusManagerStateTest, messagesRaisedTogetherShowOneAfterAnotherForThreeSecondsEach)
{
    messages.install(state);
    state.showNotifier(u"one"_s);
    messages.message(u"two"_s);
    messages.message(u"three"_s);
    // Only the message on display is a row; the two waiting ones are not part of the model.
    EXPECT_EQ(messages.rowCount(), 1);
    EXPECT_EQ(shown(), u"one"_s);
    // Stops 1 ms short of the limit to pin it down: "one" shows from 0 to 3000 ms, "two" to 6000
    // and "three" to 9000.
    time->advance(2999ms);
    EXPECT_EQ(shown(), u"one"_s);
    time->advance(1ms);
    EXPECT_EQ(shown(), u"two"_s);
    time->advance(3s);
    EXPECT_EQ(shown(), u"three"_s);
    time->advance(2999ms);
    EXPECT_EQ(shown(), u"three"_s);
    time->advance(1ms);
    EXPECT_EQ(shown(), QString());
    EXPECT_EQ(messages.rowCount(), 0);
    EXPECT_FALSE(messages.isShowing());
    EXPECT_EQ(time->pendingCount(), 0u);
    EXPECT_EQ(logs.count(u"message: "_s), 3);
}

TEST_F(StatusManagerStateTest, aSwipeShowsTheNextAtOnceAndAWaitingMessageCanBeCancelled)
{
    messages.message(u"one"_s);
    messages.message(u"two"_s);
    messages.message(u"three"_s);
    time->advance(1s);
    messages.cancel(messages.currentId());
    EXPECT_EQ(shown(), u"two"_s);
    // The next one has its full 3 s from now.
    time->advance(2999ms);
    // The clock stands at 3999 ms, past the 3000 ms at which "one" would have ended, so its timer
    // no longer acts. "two" began at 1000 and ends at 4000.
    EXPECT_EQ(shown(), u"two"_s);
    time->advance(1ms);
    EXPECT_EQ(shown(), u"three"_s);
    // Every raised message logged once, the cancelled one too.
    EXPECT_EQ(logs.count(u"message: "_s), 3);
    // An id that is neither shown nor waiting changes nothing.
    messages.cancel(u"unknown"_s);
    EXPECT_EQ(shown(), u"three"_s);
}

TEST_F(StatusManagerStateTest, anEmptyTextQueuesNothing)
{
    messages.install(state);
    state.showNotifier(QString());
    messages.message(QString());
    EXPECT_EQ(messages.rowCount(), 0);
    EXPECT_EQ(messages.waitingCount(), 0u);
    EXPECT_EQ(time->pendingCount(), 0u);
    EXPECT_EQ(logs.count(u"message: "_s), 0);
}

TEST_F(StatusManagerStateTest, aBurstOfIdenticalErrorsShowsOnce)
{
    for (int i = 0; i < 1000; ++i) {
        messages.message(u"core error"_s);
    }
    EXPECT_EQ(shown(), u"core error"_s);
    // The 999 repeats match the text on display and are dropped rather than queued.
    EXPECT_EQ(messages.waitingCount(), 0u);
    time->advance(3s);
    EXPECT_EQ(shown(), QString());
    // Once it is gone, the same text may come again.
    messages.message(u"core error"_s);
    EXPECT_EQ(shown(), u"core error"_s);
}

TEST_F(StatusManagerStateTest, aBurstOfDifferentTextsKeepsOnlyTheNewestWaiting)
{
    for (int i = 0; i < 1000; ++i) {
        messages.message(u"error "_s + QString::number(i));
    }
    EXPECT_EQ(shown(), u"error 0"_s);
    EXPECT_EQ(messages.waitingCount(), StatusManagerState::maxWaiting);
    time->advance(3s);
    // "error 0" went straight to the display, and the other 999 competed for the waiting places.
    // The oldest give way, so the survivors run from 1000 - `maxWaiting` to 999; a limit of 3
    // would leave 997, 998 and 999.
    EXPECT_EQ(shown(), u"error "_s + QString::number(1000 - StatusManagerState::maxWaiting));
    // The whole burst is off the screen after the bounded queue's time.
    time->advance(3s * StatusManagerState::maxWaiting);
    EXPECT_EQ(shown(), QString());
}

TEST_F(StatusManagerStateTest, pressingTheActionRemovesTheCardBeforeTheActionRuns)
{
    // The starting text tells an action that never ran from one that ran with nothing on display.
    QString shownWhenRun = u"not run"_s;
    const models::MessageAction install(u"Install"_s, {.onPressed = [&] { shownWhenRun = shown(); }});
    messages.message(u"update ready"_s, install);
    // Messages with an action are never folded together.
    messages.message(u"update ready"_s, install);
    EXPECT_EQ(messages.waitingCount(), 1u);
    EXPECT_EQ(messages.currentActionLabel(), u"Install"_s);
    EXPECT_TRUE(messages.data(messages.index(0), StatusManagerState::HasActionRole).toBool());

    // Cancelling drops the first card without running its action and brings up the second, which
    // has another id; that is why `currentId()` is read again for the press.
    messages.cancel(messages.currentId());
    messages.message(u"next"_s);
    messages.pressAction(messages.currentId());
    // The action reads the display while it runs. Seeing "next" proves that its own card had
    // already gone; otherwise it would read "update ready".
    EXPECT_EQ(shownWhenRun, u"next"_s);
    EXPECT_EQ(messages.waitingCount(), 0u);
}

TEST_F(StatusManagerStateTest, disposingStopsEveryTimer)
{
    {
        StatusManagerState local;
        local.message(u"one"_s);
        local.message(u"two"_s);
        // Two messages but one timer: a waiting message gets its own only once it is shown.
        EXPECT_EQ(time->pendingCount(), 1u);
    }
    // Goes past the 3 s limit after `local` is destroyed, when a timer left behind would fire into
    // a dead object.
    time->advance(10s);
    EXPECT_EQ(time->pendingCount(), 0u);
}

} // namespace
