// The screens' rules as tables: the dashboard's columns and card lists,
// the start button's form, the cards' texts, the memory poll on virtual
// time.
#include <QtTest/QAbstractItemModelTester>

#include <gtest/gtest.h>

#include "common/future_ext.h"
#include "common/process_instance.h"
#include "core/global_state.h"
#include "pannel/first_connect_state.h"
#include "providers/providers.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"
#include "views/dashboard/dashboard_model.h"
#include "views/dashboard/memory_poller.h"
#include "views/dashboard/start_button_model.h"
#include "views/dashboard/status_card_models.h"
#include "virtual_scheduler.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Checks the logic behind the dashboard's views without drawing them. The rule tests feed tables
// of inputs to functions that need no installed state. The ViewModelTest tests build a real model
// over an installed GlobalState and provider container, change the state through the model or a
// notifier, and read the result back at once. The poller tests hand the poller fake links and step
// virtual time, so a two-second wait costs none. Members of this fixture are destroyed in reverse
// order, so the container goes before the state is uninstalled.
class ViewModelTest : public ::testing::Test
{
protected:
    core::GlobalState state;
    common::ScopedInstance<core::GlobalState> stateInstalled{state};
    providers::ScopedContainer container;
};

// The rows fit ceil(width / 280) * 4 with a floor of 8. Width 561 gives ceil(2.004) = 3, hence 12
// columns, while 280 gives 4 and is raised to 8.
TEST(DashboardRules, columnsGrowByFourPer280Units)
{
    const struct
    {
        double width;
        int columns;
    } rows[] = {{0, 8}, {280, 8}, {560, 8}, {561, 12}, {840, 12}, {1120, 16}, {1121, 20}, {-5, 8}};
    for (const auto &row : rows) {
        EXPECT_EQ(app::DashboardModel::columnsFor(row.width), row.columns) << row.width;
    }
}

TEST(DashboardRules, onlyCardsOfferedHereAreShownOrAddable)
{
    using W = DashboardWidget;
    // Eight stored cards, with the VPN card second, so the check covers a gap closing in the
    // middle while the order of the others is kept.
    const models::ImmutableList<W> stored{W::networkSpeed, W::vpnButton,        W::systemProxyButton, W::tunButton,
                                          W::outboundMode, W::networkDetection, W::trafficUsage,      W::intranetIp};
    const std::vector<W> shown = app::DashboardModel::shownCards(stored);
    EXPECT_EQ(shown, (std::vector<W>{W::networkSpeed, W::systemProxyButton, W::tunButton, W::outboundMode,
                                     W::networkDetection, W::trafficUsage, W::intranetIp}));
    // Declaration order; the VPN card is never offered on this platform.
    EXPECT_EQ(app::DashboardModel::addableCards(shown), (std::vector<W>{W::outboundModeV2, W::memoryInfo}));
    // With the two addable cards appended, the nine cards offered here are all in use, so the list
    // of addable ones must be empty.
    std::vector<W> all = shown;
    all.push_back(W::outboundModeV2);
    all.push_back(W::memoryInfo);
    EXPECT_TRUE(app::DashboardModel::addableCards(all).empty());
    // Every card spans at most the 8 columns of the narrowest grid.
    for (const W card : enumValues<W>()) {
        EXPECT_LE(DashboardWidgetExt::info(card).crossAxisCellCount, 8);
    }
}

TEST_F(ViewModelTest, dashboardListsFollowTheStoredLayoutRowByRow)
{
    app::DashboardModel model;
    // The testers stay attached for the whole test and check each change the models announce. In
    // Fatal mode an inconsistent row signal aborts the run instead of passing unnoticed.
    QAbstractItemModelTester cardsTester(model.cards(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester addableTester(model.addable(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // No layout has been saved yet, so these seven cards come from the state's defaults.
    ASSERT_EQ(model.cards()->count(), 7);
    EXPECT_TRUE(model.hasAddable());

    // 99 is no card's value. It must be dropped on the way to the settings, while the other two
    // keep the order given.
    model.save({static_cast<int>(DashboardWidget::memoryInfo), static_cast<int>(DashboardWidget::networkSpeed), 99});
    EXPECT_EQ(state.config().appSetting().dashboardWidgets(),
              (models::ImmutableList<DashboardWidget>{DashboardWidget::memoryInfo, DashboardWidget::networkSpeed}));
    // There is no event loop turn between saving and this check, so the list has to follow the
    // stored layout synchronously.
    EXPECT_EQ(model.cards()->cards(),
              (std::vector<DashboardWidget>{DashboardWidget::memoryInfo, DashboardWidget::networkSpeed}));
    // Nine cards are offered and two are now placed, which leaves seven.
    EXPECT_EQ(model.addable()->count(), 7);
    const QVariantMap first = model.cards()->entries().first().toMap();
    EXPECT_EQ(first.value(u"key"_s).toInt(), app::DashboardModel::MemoryInfo);
    EXPECT_EQ(first.value(u"crossAxisCellCount"_s).toInt(), 4);
    EXPECT_EQ(first.value(u"cardHeight"_s).toDouble(), 80.0);
}

// The stage decides first: ready gives start/stop whatever the error, and signed out gives the
// login form. While syncing, an invalid subscription gives the login form even when the error is
// not shown, another error gives the error button only when shown, and the rest is progress. A
// missing phase counts as subscription.
TEST(StartButtonRules, formFollowsStageErrorAndRunning)
{
    using providers::FirstConnectErrorKind;
    using providers::FirstConnectStage;
    using providers::SyncPhase;
    using V = app::StartButtonView::Variant;
    using Cta = app::StartButtonView::Cta;
    const struct
    {
        const char *name;
        FirstConnectStage stage;
        std::optional<SyncPhase> phase;
        FirstConnectErrorKind error;
        // Goes into the state's retryable flag, which separates syncingFailedShown from
        // failedNotShown.
        bool shown;
        int attempts;
        // Matters only in the ready stage: phaseMissing sets it and still expects progress.
        bool running;
        V variant;
        // Compared only for loginCta rows; elsewhere Cta::login merely fills the column.
        Cta cta;
        // The error identity carries the attempt count, so a second failure of the same kind
        // differs from the first: networkTransient:1, then networkTransient:2. Signed out and
        // session ended share one identity although their cta differs.
        QString identity;
    } rows[] = {
        {"readyStopped",
         FirstConnectStage::ready,
         {},
         FirstConnectErrorKind::none,
         false,
         0,
         false,
         V::startStop,
         Cta::login,
         u"startStop:stopped"_s},
        {"readyRunning",
         FirstConnectStage::ready,
         {},
         FirstConnectErrorKind::none,
         false,
         0,
         true,
         V::startStop,
         Cta::login,
         u"startStop:started"_s},
        {"readyIgnoresErrors",
         FirstConnectStage::ready,
         {},
         FirstConnectErrorKind::networkTransient,
         true,
         2,
         false,
         V::startStop,
         Cta::login,
         u"startStop:stopped"_s},
        {"signedOut",
         FirstConnectStage::unauthenticated,
         {},
         FirstConnectErrorKind::none,
         false,
         0,
         false,
         V::loginCta,
         Cta::login,
         u"loginCta"_s},
        {"sessionEnded",
         FirstConnectStage::unauthenticated,
         {},
         FirstConnectErrorKind::authInvalid,
         true,
         1,
         false,
         V::loginCta,
         Cta::authExpired,
         u"loginCta"_s},
        {"syncingExpired", FirstConnectStage::syncing, SyncPhase::subscription,
         FirstConnectErrorKind::subscriptionInvalid, false, 0, false, V::loginCta, Cta::subscriptionExpired,
         u"subscriptionCta"_s},
        {"syncingFailedShown", FirstConnectStage::syncing, SyncPhase::subscription,
         FirstConnectErrorKind::networkTransient, true, 1, false, V::errorButton, Cta::login,
         u"error:networkTransient:1"_s},
        {"anotherAttempt", FirstConnectStage::syncing, SyncPhase::subscription, FirstConnectErrorKind::networkTransient,
         true, 2, false, V::errorButton, Cta::login, u"error:networkTransient:2"_s},
        {"profileBroken", FirstConnectStage::syncing, SyncPhase::profile, FirstConnectErrorKind::profileMalformed, true,
         1, false, V::errorButton, Cta::login, u"error:profileMalformed:1"_s},
        {"failedNotShown", FirstConnectStage::syncing, SyncPhase::profile, FirstConnectErrorKind::networkTransient,
         false, 1, false, V::progress, Cta::login, u"progress:profile"_s},
        {"fetchingSubscription", FirstConnectStage::syncing, SyncPhase::subscription, FirstConnectErrorKind::none,
         false, 0, false, V::progress, Cta::login, u"progress:subscription"_s},
        {"phaseMissing",
         FirstConnectStage::syncing,
         {},
         FirstConnectErrorKind::none,
         false,
         0,
         true,
         V::progress,
         Cta::login,
         u"progress:subscription"_s},
    };
    for (const auto &row : rows) {
        // A new state for each row keeps one row's error or phase from leaking into the next.
        providers::FirstConnectState state;
        state.stage = row.stage;
        state.syncPhase = row.phase;
        state.errorKind = row.error;
        state.retryable = row.shown;
        state.attempts = row.attempts;
        const app::StartButtonView view = app::startButtonView(state, row.running);
        EXPECT_EQ(view.variant, row.variant) << row.name;
        EXPECT_EQ(view.identity, row.identity) << row.name;
        if (row.variant == V::loginCta) {
            EXPECT_EQ(view.cta, row.cta) << row.name;
        }
        if (row.variant == V::startStop) {
            EXPECT_EQ(view.started, row.running) << row.name;
        }
    }
}

// The text shows only the last sample, while the curve keeps both. Each sample is plotted as
// upload plus download: 10 + 20 = 30, then 1536 + 300 = 1836. Units step at 1024, so 1536 reads
// 1.5KB.
TEST_F(ViewModelTest, speedTextShowsTheNewestSample)
{
    app::NetworkSpeedModel model;
    EXPECT_EQ(model.speedText(), u"↑ 0B/s   ↓ 0B/s"_s);
    // Two zero points stand in front of the samples, so the curve has a line to draw even when no
    // traffic was recorded; the first sample lands at x = 2.
    EXPECT_EQ(model.points(), (QVariantList{QPointF(0, 0), QPointF(1, 0)}));
    auto traffics = providers::notifier(providers::trafficsProvider);
    traffics->addTraffic(models::Traffic({.up = 10, .down = 20}));
    traffics->addTraffic(models::Traffic({.up = 1536, .down = 300}));
    EXPECT_EQ(model.speedText(), u"↑ 1.5KB/s   ↓ 300B/s"_s);
    EXPECT_EQ(model.points(), (QVariantList{QPointF(0, 0), QPointF(1, 0), QPointF(2, 30), QPointF(3, 1836)}));
}

// At a steady speed, once the samples are full, a new sample changes
// neither the curve nor the text: the card is told nothing and draws nothing.
TEST_F(ViewModelTest, aSteadySpeedNotifiesTheSpeedCardOnlyWhileItsCurveChanges)
{
    app::NetworkSpeedModel model;
    int changes = 0;
    QObject::connect(&model, &app::NetworkSpeedModel::changed, [&changes] { ++changes; });
    auto traffics = providers::notifier(providers::trafficsProvider);
    // The capacity is read from the provider, so the test still fills the list exactly if the
    // limit changes.
    const auto full = static_cast<std::size_t>(providers::container().read(providers::trafficsProvider).maxLength());
    ASSERT_GT(full, 0u);
    // The speed is zero throughout, yet each sample lengthens the curve, so each must be
    // announced.
    for (std::size_t tick = 0; tick < full; ++tick) {
        traffics->addTraffic(models::Traffic());
    }
    // Each of these added a point.
    EXPECT_EQ(changes, static_cast<int>(full));
    const QVariantList points = model.points();
    // The list is full now: every further sample pushes out an equal one, which leaves the same
    // points and the same text.
    for (int tick = 0; tick < 60; ++tick) {
        traffics->addTraffic(models::Traffic());
    }
    EXPECT_EQ(changes, static_cast<int>(full));
    EXPECT_EQ(model.points(), points);
    // A different sample must still get through after the quiet stretch, with exactly one
    // notification.
    traffics->addTraffic(models::Traffic({.up = 0, .down = 2048}));
    EXPECT_EQ(changes, static_cast<int>(full) + 1);
    EXPECT_EQ(model.speedText(), u"↑ 0B/s   ↓ 2KB/s"_s);
}

// The first argument is the width available, the second the text's width. 100 + 24 = 124 just
// fits, and 123.5 does not.
TEST(StatusCardRules, legendNeedsItsTextPlus24)
{
    EXPECT_TRUE(app::TrafficUsageModel::legendFits(124, 100));
    EXPECT_FALSE(app::TrafficUsageModel::legendFits(123.5, 100));
    EXPECT_FALSE(app::TrafficUsageModel::legendFits(0, 0.5));
}

// A flag is two regional indicator symbols, each U+1F1E6 plus the letter's distance from A: U is
// 20 further, S is 18. Either letter case works, and three letters or an empty string come back
// unchanged.
TEST(StatusCardRules, twoLettersMakeAFlagAndOtherCodesStay)
{
    EXPECT_EQ(app::NetworkDetectionModel::flagOf(u"us"_s), u"🇺🇸"_s);
    EXPECT_EQ(app::NetworkDetectionModel::flagOf(u"DE"_s), u"🇩🇪"_s);
    EXPECT_EQ(app::NetworkDetectionModel::flagOf(u"USA"_s), u"USA"_s);
    EXPECT_EQ(app::NetworkDetectionModel::flagOf(QString()), QString());
}

class MemoryPollerTest : public ::testing::Test
{
protected:
    // The shared value outlives a single test, so it is reset here; otherwise a size stored by one
    // test could satisfy or break the next.
    MemoryPollerTest() { app::MemoryPoller::shared().setValue(0); }

    // The links read the fixture's fields at call time, so a test can change linked or core
    // between two polls.
    app::MemoryPollerLinks links()
    {
        return app::MemoryPollerLinks{
            .residentSize = [] { return qint64(1000); },
            .isCoreLinked = [this] { return linked; },
            .coreMemory = [this]() -> QCoro::Task<qint64> {
                ++coreAsks;
                // The copy lives in the coroutine's own frame. The wait therefore survives a test
                // replacing core, and resuming after it does not reach back through the lambda's
                // captures.
                const common::Completer<qint64> answer = core;
                co_return co_await answer.future();
            },
        };
    }

    testing_support::ScopedVirtualTime time;
    bool linked = true;
    int coreAsks = 0;
    common::Completer<qint64> core;
};

TEST_F(MemoryPollerTest, storesBothSizesAndPollsEveryTwoSeconds)
{
    // The first poll runs at 0 ms and stores 1000 + 500 = 1500 once the core answers. The next is
    // due 2000 ms later, which is why 1999 ms must change nothing and one more must.
    app::MemoryPoller poller(links());
    poller.start();
    time->advance(0ms);
    ASSERT_EQ(coreAsks, 1);
    core.complete(500);
    testing_support::VirtualScheduler::flushEvents();
    EXPECT_EQ(app::MemoryPoller::shared().value(), 1500);

    core = {};
    // With the core unlinked, the next poll must skip asking it and store the resident size alone,
    // so coreAsks stays at 1.
    linked = false;
    time->advance(1999ms);
    EXPECT_EQ(app::MemoryPoller::shared().value(), 1500);
    time->advance(1ms);
    EXPECT_EQ(coreAsks, 1);
    EXPECT_EQ(app::MemoryPoller::shared().value(), 1000);
    // Exactly one timer is waiting: the poll rearmed itself without leaving a second chain behind.
    EXPECT_EQ(time->pendingCount(), 1U);
}

TEST_F(MemoryPollerTest, removedWhileTheCoreAnswersArmsNoTimer)
{
    {
        app::MemoryPoller poller(links());
        poller.start();
        time->advance(0ms);
        // The question is now open, and the closing brace destroys the poller before the answer
        // comes.
        ASSERT_EQ(coreAsks, 1);
    }
    core.complete(500);
    testing_support::VirtualScheduler::flushEvents();
    // The late answer must neither write the shared value, still 0 from the constructor, nor start
    // another round.
    EXPECT_EQ(app::MemoryPoller::shared().value(), 0);
    EXPECT_EQ(time->pendingCount(), 0U);
}

TEST_F(MemoryPollerTest, residentSizeIsReadFromTheKernel)
{
    // This reads the real process, not the fake links. The figure varies from run to run, so only
    // its sign can be checked.
    EXPECT_GT(app::MemoryPoller::residentSetSize(), 0);
}

} // namespace
