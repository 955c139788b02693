// The subscription reminder: the decision over the subscription and the
// time, its texts, and its life in one run.
#include "subscription_reminder.h"

#include <QtCore/QDateTime>

#include <gtest/gtest.h>

#include "l10n/l10n.h"
#include "virtual_scheduler.h"

using namespace Qt::StringLiterals;

namespace {

using app::ReminderCase;
using app::SubscriptionSnapshot;

// Binary gigabytes of 2^30 bytes, so 90 * gb has to come out as the text "90.0" further down.
constexpr qint64 gb = 1073741824LL;
// Offsets are in milliseconds because the helper below adds them to nowMs; the snapshot itself
// keeps whole seconds.
constexpr qint64 hourMs = 3600LL * 1000;
// A fixed "now", on a whole second.
constexpr qint64 nowMs = 1'800'000'000'000LL;

// Builds a snapshot whose end lies expiresInMs after nowMs; a negative offset puts it in the past,
// and no offset gives expiredAt 0, which the cases below expect to mean no end. Whole seconds are
// stored, so 72 * hourMs + 1000 is the smallest step past the 72-hour edge that survives the
// division.
SubscriptionSnapshot subscription(qint64 usedBytes, qint64 total, std::optional<qint64> expiresInMs)
{
    SubscriptionSnapshot value;
    value.u = usedBytes / 4;
    // The rest is taken by subtraction, so the two parts add up to exactly usedBytes even when the
    // quarter was rounded down.
    value.d = usedBytes - value.u;
    value.transferEnable = total;
    value.expiredAt = expiresInMs ? (nowMs + *expiresInMs) / 1000 : 0;
    return value;
}

TEST(SubscriptionReminder, decisionTable)
{
    struct Case
    {
        const char *name;
        SubscriptionSnapshot subscription;
        std::optional<ReminderCase> expected;
    };
    // Both edges are inclusive: 90 percent used and 72 hours left each give a reminder, 89.9
    // percent and one second more do not. Whether an end is set picks the cycle or the pack
    // variant of the same usage, and without a limit only the end counts.
    const Case cases[] = {
        {"90 of 100 GB, no end: a pack running low", subscription(90 * gb, 100 * gb, std::nullopt),
         ReminderCase::packLow},
        {"89.9 of 100 GB, ten days left", subscription(qint64(89.9 * gb), 100 * gb, 240 * hourMs), std::nullopt},
        {"90 of 100 GB, ten days left: the cycle runs low", subscription(90 * gb, 100 * gb, 240 * hourMs),
         ReminderCase::trafficLow},
        {"100 of 100 GB, ten days left", subscription(100 * gb, 100 * gb, 240 * hourMs), ReminderCase::cycleDepleted},
        {"100 of 100 GB, no end", subscription(100 * gb, 100 * gb, std::nullopt), ReminderCase::packDepleted},
        {"no limit, 30 hours left", subscription(5 * gb, 0, 30 * hourMs), ReminderCase::expiringSoon},
        {"exactly 72 hours left", subscription(0, 100 * gb, 72 * hourMs), ReminderCase::expiringSoon},
        {"72 hours and a second left", subscription(0, 100 * gb, 72 * hourMs + 1000), std::nullopt},
        {"expired and used up: expiry wins", subscription(200 * gb, 100 * gb, -1000), ReminderCase::expired},
        {"no limit and no end", subscription(500 * gb, 0, std::nullopt), std::nullopt},
        {"a negative limit is no limit", subscription(500 * gb, -1, std::nullopt), std::nullopt},
    };
    for (const Case &c : cases) {
        // Names the row in a failure of either expectation below.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app::decideSubscriptionReminder(c.subscription, nowMs, false), c.expected);
        // Once shown in a run, never again.
        EXPECT_EQ(app::decideSubscriptionReminder(c.subscription, nowMs, true), std::nullopt);
    }
}

TEST(SubscriptionReminder, textsNameTheCaseAndTheAmounts)
{
    // The titles below are English literals, so the locale has to be loaded before any text is
    // read.
    l10n::AppLocalizations::load(l10n::LocaleTag::fromString(u"en"_s));
    const l10n::AppLocalizations &texts = l10n::appLocalizations();

    const auto pack =
        app::subscriptionReminderTexts(subscription(90 * gb, 100 * gb, std::nullopt), ReminderCase::packLow, texts);
    EXPECT_EQ(pack.dialogTitle, u"Plan reminder"_s);
    EXPECT_EQ(pack.title, u"Data pack running low"_s);
    EXPECT_EQ(pack.used, u"90.0"_s);
    EXPECT_EQ(pack.total, u"100.0"_s);
    EXPECT_EQ(pack.trafficLine, texts.appTrafficUsedOfTotal(u"90.0"_s, u"100.0"_s));
    EXPECT_EQ(pack.expiry, texts.appNoExpiry());
    EXPECT_EQ(pack.expiryLine, texts.appExpiryTime(texts.appNoExpiry()));

    // A total of 0 has no number to print and is shown as the infinity sign. The expected end goes
    // through the same conversion to local time, so the result does not depend on the machine's
    // time zone.
    const SubscriptionSnapshot unlimited = subscription(5 * gb, 0, 30 * hourMs);
    const auto expiring = app::subscriptionReminderTexts(unlimited, ReminderCase::expiringSoon, texts);
    EXPECT_EQ(expiring.title, u"Plan expiring soon"_s);
    EXPECT_EQ(expiring.total, u"∞"_s);
    EXPECT_EQ(expiring.expiry,
              QDateTime::fromSecsSinceEpoch(unlimited.expiredAt).toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s));
}

// The reminder's life: held until ready, dropped while signed out, shown once.
class ReminderRun : public ::testing::Test
{
protected:
    // The hooks look up signedIn and shown when they are called, so a test can change signedIn
    // between two schedule calls. The clock stays fixed at nowMs.
    app::SubscriptionReminder reminder{app::SubscriptionReminder::Hooks{
        .isLoggedIn = [this] { return signedIn; },
        .nowMs = [] { return nowMs; },
        .show = [this](app::SubscriptionReminderTexts texts) -> QCoro::Task<void> {
            // Recording the title and returning at once stands for a dialog that is closed
            // immediately.
            shown.push_back(texts.title);
            co_return;
        },
    }};
    bool signedIn = true;
    std::vector<QString> shown;
};

TEST_F(ReminderRun, aSubscriptionWaitsForTheRootAndTwoMatchingOnesShowOneDialog)
{
    l10n::AppLocalizations::load(l10n::LocaleTag::fromString(u"en"_s));
    // 95 of 100 GB without an end is past the 90 percent edge, so this is a low pack; before
    // setReady it may only be held.
    reminder.schedule(subscription(95 * gb, 100 * gb, std::nullopt));
    EXPECT_TRUE(reminder.hasPending());
    EXPECT_TRUE(shown.empty());
    reminder.setReady();
    testing_support::VirtualScheduler::flushEvents();
    EXPECT_EQ(shown, std::vector<QString>{u"Data pack running low"_s});
    // On its own this would be a depleted pack, a different case from the first, yet the one
    // dialog already shown blocks it too.
    reminder.schedule(subscription(100 * gb, 100 * gb, std::nullopt));
    // Events are run before counting, otherwise a second dialog still waiting in the event loop
    // would be missed.
    testing_support::VirtualScheduler::flushEvents();
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(ReminderRun, aSubscriptionWhileSignedOutIsDroppedAndTheNextOneCounts)
{
    l10n::AppLocalizations::load(l10n::LocaleTag::fromString(u"en"_s));
    reminder.setReady();
    signedIn = false;
    // A used-up pack would be due for a reminder, so only the missing sign-in can explain that
    // nothing is held or shown.
    reminder.schedule(subscription(100 * gb, 100 * gb, std::nullopt));
    EXPECT_FALSE(reminder.hasPending());
    EXPECT_FALSE(reminder.isShown());
    signedIn = true;
    // A subscription that needs no reminder leaves it waiting for a later one.
    reminder.schedule(subscription(0, 100 * gb, std::nullopt));
    testing_support::VirtualScheduler::flushEvents();
    EXPECT_FALSE(reminder.isShown());
    // Nothing is used and the end is one second ago, so expiry alone decides. The list then holds
    // this single title, which also proves that the dropped subscription did not come back.
    reminder.schedule(subscription(0, 100 * gb, -1000));
    testing_support::VirtualScheduler::flushEvents();
    EXPECT_EQ(shown, std::vector<QString>{u"Plan expired"_s});
}

} // namespace
