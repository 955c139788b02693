// The payment completion with recording stand-ins for the navigator, the
// dialogs and the dedicated machine service, on virtual time: the plan
// sync's passes and its outcomes, top-ups, the dedicated path, one
// completion however many report the payment, and the whole road from a
// checkout to the new plan against the loopback panel.
#include "pannel/payment_completion.h"

#include "common/constants.h"
#include "pannel/payment_service.h"
#include "pannel_fixture.h"
#include "providers/container.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pannel::DedicatedMachineInfo;
using pannel::PaymentCompletion;
using pannel::PaymentOrderKind;
using pannel::UserSubscribe;
using testing_support::waitUntil;
namespace keys = common::preference_keys;

namespace {

// Keeps a plain list of route names in place of real pages, first page at index 0 and the top page
// last. Tests read the stack afterwards, or the pushed list when a page's arguments matter.
class FakeNavigator final : public pannel::Navigator
{
public:
    void push(const QString &routeName, const QVariantMap &arguments) override
    {
        stack.append(routeName);
        pushed.append({routeName, arguments});
    }
    // The completion never waits for a page.
    QCoro::Task<void> pushAndWait(QString routeName, QVariantMap arguments) override
    {
        // Records the push and finishes at once, so a caller that awaits this carries on as if the
        // page had already closed.
        push(routeName, arguments);
        co_return;
    }
    // Needs a non-empty stack, since removeLast on an empty list is not allowed; canPop asks for
    // more than one page.
    void pop() override { stack.removeLast(); }
    [[nodiscard]] bool canPop() const override { return stack.size() > 1; }
    // On an empty stack the index is -1, and value() then gives an empty string instead of
    // failing.
    [[nodiscard]] QString topRouteName() const override { return stack.value(stack.size() - 1); }
    void popToFirst() override
    {
        // Keeps just the first page. The counter lets a test tell one return to the first page
        // from two, which would leave the same stack.
        stack = stack.mid(0, 1);
        ++poppedToFirst;
    }
    void removeRoute(const QString &routeName) override
    {
        // Cuts the stack at the named route, so pages above it go as well. With home,
        // PurchasePaymentPage, payment-webview, removing payment-webview finds index 2 and leaves
        // two pages. An absent route gives -1 and the first page gives 0, and neither changes
        // anything.
        const qsizetype at = stack.indexOf(routeName);
        if (at > 0) {
            stack.resize(at);
        }
    }

    // Each test starts with the gateway page open above the payment page, the state in which a
    // payment is reported.
    QStringList stack{u"home"_s, u"PurchasePaymentPage"_s, u"payment-webview"_s};
    QList<std::pair<QString, QVariantMap>> pushed;
    int poppedToFirst = 0;
};

// Closing completes the completer that closed() awaits, so code waiting for the dialog resumes,
// and a test can read done to see whether the dialog was closed.
class FakeDialog final : public pannel::DialogHandle
{
public:
    void close() override { done.safeComplete(); }
    QCoro::Task<void> closed() override { co_await done.future(); }
    common::Completer<common::Unit> done;
};

class FakeDialogs final : public pannel::DialogService
{
public:
    std::shared_ptr<pannel::DialogHandle> showModal(const QString &dialogName, QObject *model) override
    {
        // The plan sync dialog is the one dialog expected here; a request for another name fails
        // the test but still gets a handle.
        EXPECT_EQ(dialogName, pannel::planSyncDialog);
        models.append(model);
        // The list shares ownership of the handle, so a test can still inspect the dialog after
        // the completion has let go of it.
        opened.push_back(std::make_shared<FakeDialog>());
        return opened.back();
    }
    QList<QObject *> models;
    std::vector<std::shared_ptr<FakeDialog>> opened;
};

// Holds a machine list that the test sets and records the calls made to it. The watch methods
// start nothing; they store their arguments, so a test can see which kind of watch was chosen and
// for which machines.
class FakeDedicated final : public pannel::DedicatedServices
{
public:
    QCoro::Task<bool> refreshMachines(bool force) override
    {
        refreshes.push_back(force);
        // A refresh changes the list only when the test has set afterRefresh, which models
        // machines that become known through the fetch. The call reports success either way.
        if (afterRefresh) {
            list = afterRefresh;
        }
        co_return true;
    }
    [[nodiscard]] std::optional<QList<DedicatedMachineInfo>> machines() const override { return list; }
    [[nodiscard]] std::optional<DedicatedMachineInfo> machine(qint64 id) const override
    {
        // A list that was never loaded is searched as an empty one, so an unloaded list and an
        // unknown id both give nullopt. value_or returns a temporary, which the range-for keeps
        // alive for the whole loop; the match is returned as a copy.
        for (const DedicatedMachineInfo &machine : list.value_or(QList<DedicatedMachineInfo>{})) {
            if (machine.id == id) {
                return machine;
            }
        }
        return std::nullopt;
    }
    void watchBecomeActive(qint64 machineId) override { becomeActive.append(machineId); }
    void watchProvisioning(const QList<DedicatedMachineInfo> &machines) override { provisioning.append(machines); }
    void watchForNewMachine(const QSet<qint64> &knownIds) override { expectedNew.append(knownIds); }

    // Nullopt means that nothing has been loaded yet, which is different from a loaded list
    // without machines.
    std::optional<QList<DedicatedMachineInfo>> list;
    std::optional<QList<DedicatedMachineInfo>> afterRefresh;
    std::vector<bool> refreshes;
    QList<qint64> becomeActive;
    QList<QList<DedicatedMachineInfo>> provisioning;
    QList<QSet<qint64>> expectedNew;
};

// Varies the two values that the sync tests change, the plan id and the token; the other fields
// stay the same, so a difference between two subscriptions comes from those two.
UserSubscribe subscription(qint64 planId, const QString &token = u"sub-token"_s)
{
    return UserSubscribe{.planId = planId, .token = token, .expiredAt = 1798761600, .transferEnable = 1000};
}

class PaymentCompletionTest : public pannel_testing::PanelTest
{
protected:
    PaymentCompletionTest() : startMs(time->nowMs())
    {
        // The handlers are assigned before the effects are installed below. The replacement
        // records the plan id, so a test sees both how often the profile was replaced and with
        // which plan.
        effects.onReplaceProfileFromSubscription = [this](UserSubscribe replacedWith) -> QCoro::Task<bool> {
            replaced.push_back(replacedWith.planId);
            co_return true;
        };
        effects.onToPage = [this](PageLabel label) { pages.push_back(label); };
        effectsInstalled.emplace(effects, state);
        state.setNotifierSink([this](const QString &text) { messages.append(text); });
        state.login(u"access-1"_s);
        // The baseline that a sync starts from: plan 6 with the token sub-token. A fetch that
        // leaves this state as it is counts as no change.
        subscriptions()->setValue(pannel::UserSubscribeState{false, subscription(6)});
    }

    static std::shared_ptr<pannel::UserSubscribeNotifier> subscriptions()
    {
        return providers::notifier(pannel::userSubscribeProvider);
    }

    // Seconds of virtual time since the fixture was built. Whole milliseconds divided by 1000.0
    // give the double nearest to the decimal value, so 400 ms equals the literal 0.4 and the tests
    // can compare times exactly.
    double secondsSinceStart() { return double(time->nowMs() - startMs) / 1000.0; }

    // A completion whose subscription fetches are recorded and give what
    // `nextSubscription` says (nothing: the state stays as it is).
    std::unique_ptr<PaymentCompletion> completion(PaymentOrderKind kind, std::optional<qint64> machineId = {})
    {
        pannel::PaymentCompletionOptions options;
        options.tradeNo = u"T1"_s;
        options.kind = kind;
        options.machineId = machineId;
        options.page = page;
        options.navigator = navigator;
        options.dialogs = dialogs;
        options.dedicated = dedicated;
        options.watcher = watcher;
        options.selectPurchaseSegment = [this](pannel::PurchaseSegment segment) { segments.push_back(segment); };
        // The attempt is recorded before the answer is asked for, so attempts count from 1. The
        // checks use EXPECT because the plain return inside ASSERT is not allowed in a coroutine.
        options.machineIdAttempt = [this](QString tradeNo, QString token) -> QCoro::Task<std::optional<qint64>> {
            EXPECT_EQ(tradeNo, u"T1"_s);
            EXPECT_EQ(token, u"access-1"_s);
            machineAttempts.push_back(secondsSinceStart());
            co_return machineIdAnswer(int(machineAttempts.size()));
        };
        // Reads nextSubscription when the fetch runs, not when the completion is built, so a test
        // may set it in between. The new value goes into the notifier first and the result is then
        // read back from there, which keeps the two equal.
        options.fetchSubscription = [this]() -> QCoro::Task<pannel::UserSubscribeNotifier::Result> {
            subscriptionFetches.push_back(secondsSinceStart());
            if (nextSubscription) {
                subscriptions()->setValue(pannel::UserSubscribeState{false, *nextSubscription});
            }
            co_return common::FetchResultOk<UserSubscribe>{subscriptions()->state().subscription.value()};
        };
        return std::make_unique<PaymentCompletion>(std::move(options));
    }

    // Declared first, so it is built before the fixture's other members and destroyed after them.
    providers::ScopedContainer container;
    qint64 startMs;
    pannel::PageLifetime page;
    std::shared_ptr<FakeNavigator> navigator = std::make_shared<FakeNavigator>();
    std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
    std::shared_ptr<FakeDedicated> dedicated = std::make_shared<FakeDedicated>();
    std::shared_ptr<pannel::OrderPaymentWatcher> watcher = std::make_shared<pannel::OrderPaymentWatcher>();
    std::optional<UserSubscribe> nextSubscription;
    // By default no attempt finds a machine; a test replaces this to answer by attempt number.
    std::function<std::optional<qint64>(int attempt)> machineIdAnswer = [](int) { return std::nullopt; };
    std::vector<double> subscriptionFetches;
    std::vector<double> machineAttempts;
    std::vector<qint64> replaced;
    pannel_testing::ScriptedAccountEffects effects;
    // Declared after the effects it is given, so it is destroyed before them.
    std::optional<pannel::AccountEffectsInstalled> effectsInstalled;
    std::vector<PageLabel> pages;
    std::vector<pannel::PurchaseSegment> segments;
    QStringList messages;
};

} // namespace

// The shortest successful sync: one wait of 0.4 s, one fetch that brings plan 7 in place of 6,
// then the dialog closes, the profile is replaced and the stack returns to its first page.
TEST_F(PaymentCompletionTest, aNewPlanOnTheFirstFetchReplacesTheProfileOnce)
{
    auto paid = completion(PaymentOrderKind::plan);
    nextSubscription = subscription(7);
    common::detach(paid->onPaymentSuccess());
    ASSERT_EQ(dialogs->opened.size(), 1u);
    // The completion itself is the dialog's model, and the progress already stands at 1 before the
    // first fetch has run.
    EXPECT_EQ(dialogs->models.value(0), paid.get());
    EXPECT_EQ(paid->syncProgress(), 1);

    time->advance(1s);
    EXPECT_EQ(subscriptionFetches, std::vector<double>{0.4});
    EXPECT_TRUE(dialogs->opened[0]->done.isCompleted());
    EXPECT_EQ(replaced, std::vector<qint64>{7});
    EXPECT_EQ(navigator->stack, QStringList{u"home"_s});
    EXPECT_EQ(messages, QStringList{u"Plan activated"_s});
    // Long enough to pass the times at which a timed-out sync makes its late fetches, so a success
    // must schedule none.
    time->advance(200s);
    EXPECT_EQ(subscriptionFetches.size(), 1u);
}

// Six passes with waits that double: 0.4, 0.8, 1.6, 3.2, 6.4 and 12.8 s, which add up to 25.2 s.
// The time-out message comes after the sixth fetch, and the profile is left alone.
TEST_F(PaymentCompletionTest, anUnchangedPlanEndsWithTheTimeOutAndTwoLateFetches)
{
    auto paid = completion(PaymentOrderKind::plan);
    common::detach(paid->onPaymentSuccess());
    time->advance(26s);
    EXPECT_EQ(subscriptionFetches, (std::vector<double>{0.4, 1.2, 2.8, 6.0, 12.4, 25.2}));
    EXPECT_EQ(paid->syncProgress(), 6);
    EXPECT_EQ(messages, QStringList{u"Sync timed out — pull down on the dashboard to refresh manually"_s});
    EXPECT_TRUE(replaced.empty());

    // The late fetches come 30 s and 90 s after the last pass, at 55.2 s and 115.2 s. They are
    // silent: the message count stays at one.
    time->advance(100s);
    EXPECT_EQ(subscriptionFetches, (std::vector<double>{0.4, 1.2, 2.8, 6.0, 12.4, 25.2, 55.2, 115.2}));
    time->advance(300s);
    EXPECT_EQ(subscriptionFetches.size(), 8u);
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(PaymentCompletionTest, aChangedTokenCountsAsAChange)
{
    auto paid = completion(PaymentOrderKind::plan);
    time->advance(1s);
    // The plan id stays 6, so the token is the only difference from the baseline. A comparison by
    // plan id alone would run into the time-out here.
    nextSubscription = subscription(6, u"sub-token-rotated"_s);
    common::detach(paid->onPaymentSuccess());
    time->advance(1s);
    EXPECT_EQ(replaced, std::vector<qint64>{6});
    EXPECT_EQ(messages, QStringList{u"Plan activated"_s});
}

// The second wait runs from 0.4 s to 1.2 s, so a cancel at 0.8 s falls inside it. The pending pass
// must not fetch when its wait would have ended, and unlike a time-out, a cancel leaves no late
// fetches behind.
TEST_F(PaymentCompletionTest, cancellingDuringTheSecondWaitEndsTheSync)
{
    auto paid = completion(PaymentOrderKind::plan);
    common::detach(paid->onPaymentSuccess());
    time->advance(800ms); // the first fetch at 0.4 s; the second wait runs
    ASSERT_EQ(subscriptionFetches.size(), 1u);
    paid->cancelSync();
    time->advance(300s);
    EXPECT_EQ(subscriptionFetches.size(), 1u);
    EXPECT_EQ(messages, QStringList{u"Sync cancelled — pull down on the dashboard to refresh manually"_s});
    EXPECT_TRUE(replaced.empty());
}

TEST_F(PaymentCompletionTest, everyReportOfOnePaymentCompletesOnce)
{
    QString detailStatus = u"0"_s;
    // Replaces the watcher's request for the order. detailStatus is captured by reference, so
    // assigning to it changes the next reply. The watcher is replaced before completion() is
    // called, because the options copy the pointer.
    watcher = std::make_shared<pannel::OrderPaymentWatcher>([&](QString, QString) -> QCoro::Task<pannel::Json> {
        co_return pannel::Json::parse(
            u"{\"status\": \"success\", \"data\": {\"status\": %1}}"_s.arg(detailStatus).toStdString());
    });
    auto paid = completion(PaymentOrderKind::plan);
    // The second callback is the one that reports a paid order, so the watcher's own outcome leads
    // to the same completion as the direct calls below.
    watcher->start(
        u"access-1"_s, [] {}, [&] { paid->onOrderPaid(); }, [] {}, u"T1"_s);

    // The success address alone completes nothing while the order is pending.
    paid->onSuccessAddress();
    EXPECT_FALSE(paid->isHandled());
    EXPECT_TRUE(watcher->isWatching());
    EXPECT_TRUE(dialogs->opened.empty());

    // The hint confirmed by the panel, a balance checkout's reply and the
    // watcher's own outcome, all at once.
    detailStatus = u"3"_s;
    nextSubscription = subscription(7);
    paid->onSuccessAddress();
    common::detach(paid->onPaymentSuccess());
    paid->onOrderPaid();
    EXPECT_FALSE(watcher->isWatching());
    // A second sync started by a later report would have fetched within this minute; one dialog,
    // one fetch and one message show that the later reports were dropped.
    time->advance(60s);
    EXPECT_EQ(dialogs->opened.size(), 1u);
    EXPECT_EQ(subscriptionFetches.size(), 1u);
    EXPECT_EQ(replaced, std::vector<qint64>{7});
    EXPECT_EQ(messages, QStringList{u"Plan activated"_s});
    EXPECT_EQ(navigator->stack, QStringList{u"home"_s});
}

// A deposit changes the balance and not the plan, so it opens no sync dialog and never asks for
// the subscription. Reporting it twice must still give one message, one return to the first page
// and one account request.
TEST_F(PaymentCompletionTest, aTopUpRefreshesTheAccountWithoutASync)
{
    // The account request goes to the loopback panel, so the token is put in the preference store
    // as well as in the account state.
    store(keys::accessToken, u"access-1"_s);
    auto paid = completion(PaymentOrderKind::deposit);
    common::detach(paid->onPaymentSuccess());
    common::detach(paid->onPaymentSuccess());
    // The balance changed at the panel: the account record is fetched again.
    EXPECT_TRUE(waitUntil([&] { return panel.requestsTo("/api/v1/user/info").size() == 1; }));
    EXPECT_EQ(navigator->poppedToFirst, 1);
    EXPECT_EQ(messages, QStringList{u"Top-up successful"_s});

    // Gives a wrongly started sync time to show itself before the absence of dialogs and fetches
    // is checked.
    time->advance(60s);
    EXPECT_TRUE(dialogs->opened.empty());
    EXPECT_TRUE(subscriptionFetches.empty());
    EXPECT_TRUE(panel.requestsTo("/api/v1/user/getSubscribe").isEmpty());
    EXPECT_EQ(panel.requestsTo("/api/v1/user/info").size(), 1);
    EXPECT_EQ(messages.size(), 1);
}

// The order carries no machine id, so the id is looked up after the payment. Attempts at 0, 2 and
// 4 s give nothing, nothing and 42; the machine list is then refreshed with force, and machine 42
// is both watched and opened.
TEST_F(PaymentCompletionTest, aNewMachineFoundOnTheThirdTryIsWatchedAndOpened)
{
    dedicated->list = QList<DedicatedMachineInfo>{{.id = 3}};
    auto paid = completion(PaymentOrderKind::dedicatedNew);
    paid->captureKnownMachineIds();
    EXPECT_EQ(paid->knownMachineIds(), QSet<qint64>{3});
    machineIdAnswer = [](int attempt) { return attempt == 3 ? std::optional<qint64>(42) : std::nullopt; };
    common::detach(paid->onPaymentSuccess());
    // The first attempt runs at once and finds nothing, so the call returns while the lookup waits
    // for its second try. By then the gateway page is already gone, but the payment page is still
    // there.
    EXPECT_TRUE(paid->isFinishing());
    EXPECT_EQ(navigator->topRouteName(), u"PurchasePaymentPage"_s); // the gateway page went first
    time->advance(10s);

    EXPECT_EQ(machineAttempts, (std::vector<double>{0.0, 2.0, 4.0}));
    EXPECT_EQ(dedicated->refreshes, std::vector<bool>{true});
    EXPECT_EQ(navigator->poppedToFirst, 1);
    EXPECT_EQ(pages, std::vector<PageLabel>{PageLabel::purchase});
    EXPECT_EQ(segments, std::vector<pannel::PurchaseSegment>{pannel::PurchaseSegment::dedicated});
    EXPECT_EQ(dedicated->becomeActive, QList<qint64>{42});
    ASSERT_EQ(navigator->pushed.size(), 1);
    EXPECT_EQ(navigator->pushed[0].first, u"DedicatedMachinePage"_s);
    EXPECT_EQ(navigator->pushed[0].second.value(u"machineId"_s).toLongLong(), 42);
    EXPECT_TRUE(messages.isEmpty());
}

// A renewal already knows its machine, so no lookup runs and the machine page opens in each case.
// The watch for becoming active starts only when the list shows the machine blocked and the expiry
// is the reason.
TEST_F(PaymentCompletionTest, aRenewalWatchesOnlyAMachineBlockedForItsExpiry)
{
    const struct
    {
        const char *name;
        DedicatedMachineInfo machine;
        QList<qint64> watched;
    } rows[] = {
        {"active", {.id = 5}, {}},
        {"blocked for its expiry", {.id = 5, .blocked = true, .blockedForExpiry = true}, {5}},
        {"blocked for another reason", {.id = 5, .blocked = true}, {}},
    };
    for (const auto &row : rows) {
        dedicated = std::make_shared<FakeDedicated>();
        dedicated->list = QList<DedicatedMachineInfo>{row.machine};
        navigator = std::make_shared<FakeNavigator>();
        auto paid = completion(PaymentOrderKind::dedicatedRenew, 5);
        common::detach(paid->onPaymentSuccess());
        time->advance(1s);
        EXPECT_TRUE(machineAttempts.empty()) << row.name;
        EXPECT_EQ(dedicated->becomeActive, row.watched) << row.name;
        ASSERT_EQ(navigator->pushed.size(), 1) << row.name;
        EXPECT_EQ(navigator->pushed[0].second.value(u"machineId"_s).toLongLong(), 5) << row.name;
    }
}

// All five lookups, at 0, 2, 4, 6 and 8 s, find nothing, so there is no machine to open. Instead
// the refreshed list is watched for provisioning, and the ids known before the payment are passed
// on so that a new machine can be told from them.
TEST_F(PaymentCompletionTest, anUnresolvedMachineWatchesProvisioningAndANewOne)
{
    auto paid = completion(PaymentOrderKind::dedicatedNew);
    dedicated->afterRefresh = QList<DedicatedMachineInfo>{{.id = 3}, {.id = 4}};
    paid->captureKnownMachineIds(); // nothing loaded yet: known after the refresh
    EXPECT_EQ(paid->knownMachineIds(), (QSet<qint64>{3, 4}));
    common::detach(paid->onPaymentSuccess());
    time->advance(20s);
    EXPECT_EQ(machineAttempts.size(), 5u);
    // The unforced refresh comes from capturing the known ids while no list was loaded, the forced
    // one from the end of the lookup.
    EXPECT_EQ(dedicated->refreshes, (std::vector<bool>{false, true}));
    EXPECT_EQ(dedicated->provisioning, (QList<QList<DedicatedMachineInfo>>{{{.id = 3}, {.id = 4}}}));
    EXPECT_EQ(dedicated->expectedNew, (QList<QSet<qint64>>{{3, 4}}));
    EXPECT_TRUE(dedicated->becomeActive.isEmpty());
    EXPECT_TRUE(navigator->pushed.isEmpty());
}

// At 3 s two attempts have been made and the third is pending. The page then ends and the
// completion is destroyed, yet the running work must go on without it: the machines are still
// refreshed, but nothing is navigated or watched.
TEST_F(PaymentCompletionTest, aPageClosedWhileTheMachineIsResolvedOpensNothing)
{
    auto paid = completion(PaymentOrderKind::dedicatedNew);
    common::detach(paid->onPaymentSuccess());
    time->advance(3s);
    page.end();
    paid.reset();
    time->advance(20s);
    EXPECT_EQ(dedicated->refreshes, std::vector<bool>{true});
    EXPECT_EQ(navigator->poppedToFirst, 0);
    EXPECT_TRUE(pages.empty());
    EXPECT_TRUE(dedicated->provisioning.isEmpty());
    EXPECT_TRUE(navigator->pushed.isEmpty());
}

// Uses the real payment service, and leaves the subscription fetch and the order request to their
// defaults, which reach the loopback panel. The time is virtual but the replies are not, so the
// test waits for them after each step.
TEST_F(PaymentCompletionTest, aCheckoutPaidAtTheGatewayBringsTheNewPlan)
{
    store(keys::accessToken, u"access-1"_s);
    panel.putOrder(R"({"trade_no": "2026010100009", "status": 0, "type": 1, "period": "year_price"})");
    const pannel::PaymentService payments;
    const pannel::Json checkout =
        run(payments.submitOrder(u"2026010100009"_s, u"1"_s, u"access-1"_s, false)).value.value();
    ASSERT_EQ(checkout["type"], 1);
    ASSERT_TRUE(checkout["data"].is_string());

    pannel::PaymentCompletionOptions options;
    options.tradeNo = u"2026010100009"_s;
    options.kind = PaymentOrderKind::plan;
    options.page = page;
    options.navigator = navigator;
    options.dialogs = dialogs;
    options.watcher = watcher;
    PaymentCompletion paid(options);
    watcher->start(
        u"access-1"_s, [] {}, [&] { paid.onOrderPaid(); }, [] {}, u"2026010100009"_s);
    // Polls come every 5 s: the seventh at 35 s still sees the order pending, and the eighth at 40
    // s is the first to see status 3.
    panel.setOrderStatusAfter(u"2026010100009"_s, 3, 37s);

    for (qsizetype poll = 1; poll <= 8; ++poll) {
        time->advance(5s);
        // Waits until the reply has been handled and not just until the request has arrived;
        // otherwise the next advance could overtake a poll still in flight.
        ASSERT_TRUE(waitUntil([&] {
            return panel.requestsTo("/api/v1/user/order/detail").size() == poll && !watcher->isInFlight();
        })) << poll;
        EXPECT_EQ(paid.isHandled(), poll == 8) << poll;
    }
    EXPECT_EQ(navigator->topRouteName(), u"PurchasePaymentPage"_s);
    // The sync's first wait is 400 ms, so this step triggers its one fetch, and the panel answers
    // with plan 7.
    time->advance(400ms);
    ASSERT_TRUE(waitUntil([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(panel.requestsTo("/api/v1/user/getSubscribe").size(), 1);
    EXPECT_EQ(replaced, std::vector<qint64>{7});
    EXPECT_EQ(messages, QStringList{u"Plan activated"_s});
    EXPECT_EQ(navigator->stack, QStringList{u"home"_s});
    // A minute would hold twelve more polls, so the unchanged count shows that the watch ended
    // with the payment.
    time->advance(60s);
    EXPECT_EQ(panel.requestsTo("/api/v1/user/order/detail").size(), 8);
}
