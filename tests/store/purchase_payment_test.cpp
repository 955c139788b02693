/*
 * Tests the payment page of one order, from checkout through the gateway's page to an outcome,
 * with a scripted panel and time moved by hand. A page is opened with given funds, a method is
 * chosen and "Pay now" sends the checkout, whose reply completes the order, opens the gateway or
 * is refused. While payment is awaited the model looks at the order at intervals, and the web
 * view's model asks for further looks through the completion object both share. Outcomes are read
 * from the navigation stack, the dialogs, the notices and the request counts. Replies must be
 * scripted before the step that asks for them, and recordings cleared between cases that share a
 * fixture.
 */
#include <gtest/gtest.h>

#include "pannel/payment_seams.h"
#include "pannel/store/order_payment_model.h"
#include "pannel/store/payment_web_view_model.h"
#include "store_fixture.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using pannel::OrderPaymentModel;
using store_testing::Json;
using testing_support::FakeResponse;

constexpr const char *checkoutPath = "/api/v1/user/order/checkout";
constexpr const char *methodsPath = "/api/v1/user/order/getPaymentMethod";
constexpr const char *detailPath = "/api/v1/user/order/detail";
constexpr const char *subscribePath = "/api/v1/user/getSubscribe";
// Has to equal the trade_no of the order put on the panel in the fixture's constructor, or status
// changes would go to another order.
const QString tradeNo = u"2026010100042"_s;
// The same address as in the reply openGateway() scripts; the reopening test compares against it.
const QString gatewayAddress = u"https://gateway.invalid/pay?order=42"_s;
// What makes this a success address is "payment_success"; the host is the same as that of the
// ordinary payment page.
const QUrl successAddress(u"https://gateway.invalid/payment_success?order=42"_s);

// Puts one pending order on the panel and offers steps that take a page to a known point: loaded,
// sent to the gateway, or past the end of its watch.
class PurchasePaymentTest : public store_testing::StoreTest
{
protected:
    PurchasePaymentTest()
    {
        state.setNotifierSink([this](const QString &text) { notices.append(text); });
        // What the account state's fetches sign with.
        store(u"access_token"_s, u"access-1"_s);
        // 3000 cents is the ¥30 that openPayment() passes as amount, and status 0 is pending. The
        // tests later set 2 for cancelled and 3 for paid.
        panel.putOrder(
            R"({"trade_no":"2026010100042","total_amount":3000,"period":"month_price","status":0,"type":1})");
    }

    // The page of a ¥30 order with the account's funds in cents; the
    // methods and the minimum loaded.
    std::unique_ptr<OrderPaymentModel> openPayment(qint64 fundsCents, PaymentOrderKind kind = PaymentOrderKind::plan)
    {
        pannel::UserInfo info;
        // Funds are in cents while the page's amount is in yuan: 2500 here stands against an
        // amount of 30.
        info.balance = static_cast<double>(fundsCents);
        setUserInfo(info);
        auto model = std::make_unique<OrderPaymentModel>(
            pannel::PaymentPageArguments{
                .tradeNo = tradeNo, .amount = 30, .name = u"Plan purchase: Standard"_s, .kind = kind},
            seams());
        // Both loads run to their end before the page is handed out, so a test can select a method
        // at once and the balance rules already know the minimum.
        run(model->fetchPaymentMethods());
        run(model->fetchPaymentMinAmount());
        return model;
    }

    // Takes the whole reply body and replaces the previous one. Tests that don't call it rely on
    // the panel's default checkout reply, which also leads to the gateway.
    void answerCheckout(const QByteArray &reply) { panel.answer("POST", checkoutPath, FakeResponse::json(reply)); }

    // Returns after the checkout and what follows it without waiting have run. A test that needs
    // the request still open calls pay() itself.
    void payNow(OrderPaymentModel &model)
    {
        model.pay();
        settle();
    }

    // The index counts all checkouts since the test began, including those of earlier models.
    [[nodiscard]] Json checkoutBody(int index = 0) const
    {
        return Json::parse(panel.requestsTo(checkoutPath).at(index).body.toStdString());
    }

    // A ¥30 order sent to the gateway, whose page is open.
    std::unique_ptr<OrderPaymentModel> openGateway()
    {
        answerCheckout(R"({"type":1,"data":"https://gateway.invalid/pay?order=42"})");
        // Without funds the balance can't pay, so a method has to be selected before the checkout
        // is sent.
        auto model = openPayment(0);
        model->selectMethod(1);
        payNow(*model);
        // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
        EXPECT_TRUE(model->isAwaitingPayment());
        // The stack must hold this page alone, so a test that calls this repeatedly has to clear
        // the stack first.
        EXPECT_EQ(navigator->stack, (QStringList{pannel::routes::paymentWebView}));
        return model;
    }

    // The order watch runs out (20 minutes) and a little more, with the
    // order pending at every look.
    void outlastTheWatch()
    {
        // 241 steps of 5 s make 1205 s, five more than the 20 minutes. Small steps let the reply
        // to one look arrive before the next is due.
        for (auto passed = 0s; passed < 1205s; passed += 5s) {
            advance(5s);
        }
    }

    // The panel's subscription: the fixture's with another plan and token.
    void serveSubscription(int planId)
    {
        // Everything but the plan and token stays as in the fixture. The token follows from the
        // plan, 7 giving "sub-token-7", so a test can tell which subscription was applied.
        Json reply = Json::parse(testing_support::FakePanel::fixture(u"subscribe.json"_s).toStdString());
        reply["data"]["plan_id"] = planId;
        reply["data"]["token"] = "sub-token-" + std::to_string(planId);
        panel.answer("GET", subscribePath, FakeResponse::json(QByteArray::fromStdString(reply.dump())));
    }

    // Filled by the sink set in the constructor, in the order shown. It grows over the whole test
    // unless cleared.
    QStringList notices;
};

TEST_F(PurchasePaymentTest, CheckoutReplies)
{
    // With both flags false the reply counts as a failed checkout: no page opens and the user gets
    // the notice.
    struct Case
    {
        const char *reply;
        bool opensGateway;
        bool completes;
    };
    const QList<Case> cases = {
        {R"({"type":-1,"data":true})", false, true},
        {R"({"type":1,"data":"https://gateway.invalid/pay?order=42"})", true, false},
        {R"({"type":1,"data":""})", false, false},
        {R"({"type":0,"data":"https://gateway.invalid/pay"})", false, false},
        {R"({"type":1,"data":"file:///x"})", false, false},
        {R"x({"type":1,"data":"javascript:alert(1)"})x", false, false},
        {R"({"type":1,"data":"https:///pay"})", false, false},
        {R"({"type":1})", false, false},
        {R"({"type":-1,"data":false})", false, false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.reply);
        // The recordings belong to the fixture, not to the model, and would otherwise carry over
        // from the previous case.
        notices.clear();
        navigator->pushed.clear();
        navigator->stack.clear();
        dialogs->shown.clear();
        answerCheckout(test.reply);
        const auto model = openPayment(0);
        model->selectMethod(1);
        payNow(*model);
        // The request log isn't cleared between cases, so the latest checkout is the last entry.
        // The method goes out as text although it is selected by number.
        EXPECT_EQ(checkoutBody(panel.requestsTo(checkoutPath).size() - 1)["method"], "1");
        EXPECT_EQ(model->isAwaitingPayment(), test.opensGateway);
        // Only an opened gateway disables the button here; the reply that pays at once leaves it
        // enabled, as the refused ones do.
        EXPECT_EQ(model->payEnabled(), !test.opensGateway);
        if (test.opensGateway) {
            ASSERT_EQ(navigator->pushed.size(), 1);
            EXPECT_EQ(navigator->pushed[0].first, pannel::routes::paymentWebView);
            EXPECT_EQ(navigator->pushed[0].second[pannel::routes::addressArgument].toString(),
                      u"https://gateway.invalid/pay?order=42"_s);
        } else {
            EXPECT_TRUE(navigator->pushed.isEmpty());
        }
        if (test.completes) {
            EXPECT_EQ(dialogs->shown, (QStringList{pannel::planSyncDialog}));
        } else if (!test.opensGateway) {
            EXPECT_EQ(notices, (QStringList{u"Failed to submit order, please try again later"_s}));
        }
    }
}

TEST_F(PurchasePaymentTest, BalanceCases)
{
    // ¥30 with 2900 cents: the remainder would be under the minimum.
    {
        // 3000 - 2900 leaves 100 cents, and the balance isn't offered at all. With 2500 cents
        // below, the remaining 500 are accepted, so the minimum lies above 100 and is at most 500.
        const auto model = openPayment(2900);
        EXPECT_FALSE(model->showBalanceCard());
        EXPECT_TRUE(model->showBalanceBlockedHint());
        EXPECT_TRUE(model->gatewayRequired());
        EXPECT_EQ(model->dueLabel(), u"Amount payable"_s);
        EXPECT_EQ(model->dueText(), u"¥30"_s);
    }
    // 5000 cents cover it: method "0", no method needed.
    {
        answerCheckout(R"({"type":-1,"data":true})");
        const auto model = openPayment(5000);
        ASSERT_TRUE(model->showBalanceCard());
        // The switch starts off, so one toggle turns it on. The due amount then falls from ¥30 to
        // ¥0, not below, although the funds exceed the price.
        model->toggleUseBalance();
        EXPECT_EQ(model->dueLabel(), u"Payable after balance"_s);
        EXPECT_EQ(model->dueText(), u"¥0"_s);
        EXPECT_FALSE(model->gatewayRequired());
        EXPECT_EQ(model->balanceLineText(), u"Your balance covers the full amount, no other payment method needed."_s);
        payNow(*model);
        EXPECT_EQ(checkoutBody(0)["method"], "0");
        EXPECT_EQ(checkoutBody(0)["use_balance"], true);
    }
    // 2500 cents: ¥5 left for a method.
    {
        const auto model = openPayment(2500);
        model->setUseBalance(true);
        EXPECT_EQ(model->dueText(), u"¥5"_s);
        // Drops what the payment in the block before may have reported.
        notices.clear();
        payNow(*model);
        EXPECT_EQ(notices, (QStringList{u"Please choose a payment method"_s}));
        // The one checkout is the previous block's: pressing without a method sends nothing.
        EXPECT_EQ(panel.requestsTo(checkoutPath).size(), 1);
        model->selectMethod(4);
        payNow(*model);
        // Asserted, since the lines below read the second entry of the log.
        ASSERT_EQ(panel.requestsTo(checkoutPath).size(), 2);
        EXPECT_EQ(checkoutBody(1)["method"], "4");
        EXPECT_EQ(checkoutBody(1)["use_balance"], true);
    }
}

TEST_F(PurchasePaymentTest, TopUpNeverUsesTheBalance)
{
    // ¥1000 of funds would cover the ¥30 many times over, so it is the kind of order that hides
    // the balance, not a shortage.
    const auto model = openPayment(100000, PaymentOrderKind::deposit);
    EXPECT_FALSE(model->showBalanceCard());
    EXPECT_FALSE(model->showBalanceBlockedHint());
    // Even when the switch is set directly, the checkout must say false: an account can't be
    // topped up from its own balance.
    model->setUseBalance(true);
    model->selectMethod(1);
    payNow(*model);
    EXPECT_EQ(checkoutBody(0)["use_balance"], false);
    EXPECT_EQ(checkoutBody(0)["method"], "1");
}

TEST_F(PurchasePaymentTest, EachKindOfOrderSpeaksOfWhatItBuys)
{
    const struct
    {
        PaymentOrderKind kind;
        QString firstStep;
        QString hint;
    } rows[] = {
        {PaymentOrderKind::plan, u"Plan"_s,
         u"Your plan activates automatically after payment. Contact support if you have any issues."_s},
        {PaymentOrderKind::deposit, u"Top-up"_s,
         u"Your balance is credited automatically after payment. Contact support if you have any issues."_s},
    };
    // Order and funds are the same for both kinds, so the texts can differ only by the kind.
    for (const auto &row : rows) {
        const auto model = openPayment(5000, row.kind);
        EXPECT_EQ(model->firstStepText(), row.firstStep) << int(row.kind);
        EXPECT_EQ(model->paymentHint(), row.hint) << int(row.kind);
    }
}

TEST_F(PurchasePaymentTest, FallingFundsSwitchTheBalanceOff)
{
    const auto model = openPayment(5000);
    model->setUseBalance(true);
    pannel::UserInfo poorer;
    poorer.balance = 2900;
    // The open page follows the account. 2900 cents would leave 100 to pay, under the minimum, so
    // the switch itself goes off and the card isn't merely hidden.
    setUserInfo(poorer);
    EXPECT_FALSE(model->useBalance());
    EXPECT_FALSE(model->showBalanceCard());
}

// Paying from the balance spends it: the account refreshes with less than
// the order, which must not turn the page into the partial-payment layout
// (methods, "pay the rest") while it closes. A checkout that fails lets
// the account's funds count again.
TEST_F(PurchasePaymentTest, TheBalanceLayoutHoldsAfterTheBalancePaid)
{
    // When held is true, the page keeps the layout it had at payment; otherwise it is worked out
    // again from the new funds.
    struct Case
    {
        const char *name;
        FakeResponse checkout;
        bool held;
    };
    const QList<Case> cases = {
        {"paid", FakeResponse::json(R"({"type":-1,"data":true})"), true},
        {"refused", FakeResponse::json(R"({"status":"fail","message":"order closed","data":null})"), false},
        {"gateway error", FakeResponse::text("<html>Bad Gateway</html>", 502), false},
    };
    Json spent = Json::parse(testing_support::FakePanel::fixture(u"user_info.json"_s).toStdString());
    // 2000 cents leave 1000 of the order, enough for a partial payment. The balance switch
    // therefore stays on in each case, and only the layout shows whether the old funds were held.
    spent["data"]["balance"] = 2000;
    spent["data"]["commission_balance"] = 0;
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // Restores the full account, since the previous case left the reduced one being served.
        panel.serveFixture("GET", "/api/v1/user/info", u"user_info.json"_s);
        panel.answer("POST", checkoutPath, test.checkout);
        const auto model = openPayment(5000);
        model->setUseBalance(true);
        ASSERT_FALSE(model->gatewayRequired());
        // What the panel says of the account once the balance is spent.
        panel.answer("GET", "/api/v1/user/info", FakeResponse::json(QByteArray::fromStdString(spent.dump())));
        payNow(*model);
        // After a paid checkout the account refreshes by itself; after a failed one the test has
        // to fetch it to bring in the lower funds.
        if (!test.held) {
            run(providers::notifier(pannel::userInfoProvider)->fetchUserInfo());
        }
        const std::optional<pannel::UserInfo> account = providers::read(pannel::userInfoProvider).userInfo;
        ASSERT_TRUE(account.has_value());
        // Without this the paid case could pass simply because the page had never seen the lower
        // balance.
        EXPECT_EQ(account->balance, 2000.0) << "the account refreshed";
        EXPECT_TRUE(model->useBalance());
        EXPECT_EQ(model->gatewayRequired(), !test.held);
        // Held: 5000 cents still cover the ¥30. Worked out again: 3000 - 2000 = 1000 cents, shown
        // as ¥10.
        EXPECT_EQ(model->dueText(), test.held ? u"¥0"_s : u"¥10"_s);
        EXPECT_EQ(model->balanceLineText(),
                  test.held ? u"Your balance covers the full amount, no other payment method needed."_s
                            : u"Balance does not cover the full amount, choose a method below to pay the rest: ¥10"_s);
    }
}

TEST_F(PurchasePaymentTest, AVanishedMethodIsDeselected)
{
    const auto model = openPayment(0);
    model->selectMethod(4);
    panel.serveData("GET", methodsPath, R"([{"id":1,"name":"Alipay","payment":"AlipayF2F","icon":null},
                                           {"id":"7","name":"Bad id"},{"id":8,"name":null}])");
    // The new list lacks method 4, and its two malformed entries, one with its id as text and one
    // without a name, are skipped, which leaves one row. Keeping the old selection would send a
    // method the panel no longer offers.
    run(model->fetchPaymentMethods());
    EXPECT_FALSE(model->selectedMethod().has_value());
    EXPECT_EQ(model->methods()->rowCount(), 1);
    payNow(*model);
    EXPECT_EQ(notices, (QStringList{u"Please choose a payment method"_s}));
    EXPECT_EQ(panel.requestsTo(checkoutPath).size(), 0);
}

TEST_F(PurchasePaymentTest, TwoPressesSendOneCheckout)
{
    // Keeps the first checkout unanswered, so the second press falls while it is under way.
    panel.delay("POST", checkoutPath, 1s);
    const auto model = openPayment(0);
    model->selectMethod(1);
    model->pay();
    // No event runs between the two presses, so the busy state must be set within pay() itself and
    // not when the request goes out later.
    model->pay();
    EXPECT_TRUE(model->payBusy());
    advance(1s);
    EXPECT_EQ(panel.requestsTo(checkoutPath).size(), 1);
}

TEST_F(PurchasePaymentTest, CancelledOrderEndsTheWaitWithANotice)
{
    const auto model = openPayment(0);
    model->selectMethod(1);
    payNow(*model);
    ASSERT_TRUE(model->isAwaitingPayment());
    // The order changes on the panel alone; the page learns of it from its own look within the
    // next 5 s.
    panel.setOrderStatus(tradeNo, 2);
    advance(5s);
    EXPECT_FALSE(model->isAwaitingPayment());
    EXPECT_TRUE(model->payEnabled());
    // A cancelled order is an outcome too: the completion is used up and the gateway page closed,
    // just as after a payment.
    EXPECT_TRUE(model->completion()->isHandled());
    EXPECT_TRUE(navigator->stack.isEmpty());
    EXPECT_EQ(notices, (QStringList{u"The order has been cancelled"_s}));
}

TEST_F(PurchasePaymentTest, TimeOutEnablesTheButtonAndFetchesTheSubscriptionOnce)
{
    const auto model = openPayment(0);
    model->selectMethod(1);
    payNow(*model);
    // Counted after the checkout, so requests made on the way to the gateway don't matter.
    const qsizetype before = panel.requestsTo("/api/v1/user/getSubscribe").size();
    for (auto passed = 0s; passed < 1205s; passed += 5s) {
        advance(5s);
    }
    EXPECT_FALSE(model->isAwaitingPayment());
    EXPECT_TRUE(model->payEnabled());
    // Exactly one more over the whole watch: the looks at the order don't fetch the subscription,
    // only its end does, in case the payment came through unseen.
    EXPECT_EQ(panel.requestsTo("/api/v1/user/getSubscribe").size(), before + 1);
    EXPECT_TRUE(notices.isEmpty());
    // The gateway page stays.
    EXPECT_EQ(navigator->stack, (QStringList{pannel::routes::paymentWebView}));
}

// Plain http is only for a panel that is itself reached over http (a
// development or loopback panel): beside an https panel a page without an
// address bar could be replaced in transit unnoticed.
TEST_F(PurchasePaymentTest, TheWebViewGoesOnlyToWebAddresses)
{
    // Expected answers for a page's main frame and for a frame inside it, since a bank's check may
    // run in an inner frame.
    struct Case
    {
        const char *url;
        // Beside an https panel, then an http one.
        bool mainFrame;
        bool frame;
        bool mainFrameBesideHttp;
        bool frameBesideHttp;
    };
    // The scheme is compared without regard to case. Blank and data pages are allowed only in
    // inner frames, addresses that would open other apps or local files nowhere, and plain http
    // depends on the panel.
    const QList<Case> cases = {
        {"https://gateway.invalid/pay?order=42", true, true, true, true},
        {"HTTPS://gateway.invalid/pay", true, true, true, true},
        {"http://127.0.0.1:8080/payment_success", false, false, true, true},
        {"http://gateway.invalid/pay?order=42", false, false, true, true},
        {"file:///etc/passwd", false, false, false, false},
        {"javascript:alert(1)", false, false, false, false},
        {"alipays://platformapi/startapp", false, false, false, false},
        {"qel://install-config?url=https://x.invalid/a.yaml", false, false, false, false},
        {"https:///nohost", false, false, false, false},
        {"about:blank", false, true, false, true},
        {"data:text/html,<p>3-D Secure</p>", false, true, false, true},
    };
    const QString httpPanel = panel.origin();
    for (const bool httpsPanel : {true, false}) {
        // The fallback origin is http in both rounds, so the first one also shows that an http
        // fallback alone doesn't admit plain http pages.
        useOrigin({.primaryOrigin = httpsPanel ? u"https://panel.invalid"_s : httpPanel,
                   .fallbackOrigin = httpPanel,
                   .endpointListUrl = pannel_testing::deadOrigin()});
        for (const Case &test : cases) {
            SCOPED_TRACE(std::string(test.url) + (httpsPanel ? " beside an https panel" : " beside an http panel"));
            const QUrl url(QString::fromUtf8(test.url));
            const bool mainFrame = httpsPanel ? test.mainFrame : test.mainFrameBesideHttp;
            EXPECT_EQ(pannel::PaymentWebViewModel::allowsNavigation(url, true), mainFrame);
            EXPECT_EQ(pannel::PaymentWebViewModel::allowsNavigation(url, false),
                      httpsPanel ? test.frame : test.frameBesideHttp);
            // A checkout's gateway address follows the main frame's rule.
            EXPECT_EQ(pannel::isGatewayAddress(QString::fromUtf8(test.url)), mainFrame);
        }
    }
}

TEST_F(PurchasePaymentTest, SuccessAddressOnlyHasTheWatcherCheck)
{
    const auto model = openPayment(0);
    model->selectMethod(1);
    payNow(*model);
    ASSERT_TRUE(model->isAwaitingPayment());
    pannel::PaymentWebViewModel web;
    // The completion links the web view to the order's page; through it a success address reaches
    // the model that watches the order.
    web.setCompletion(model->completion());
    ASSERT_TRUE(web.isPageLoading());

    // The gateway's own page: the spinner goes, nothing is checked.
    qsizetype checks = panel.requestsTo(detailPath).size();
    // An ordinary gateway address only ends the loading state. Looking at the order after each
    // page would load the panel for nothing.
    web.loadFinished(QUrl(u"https://gateway.invalid/pay?order=42"_s));
    settle();
    EXPECT_FALSE(web.isPageLoading());
    EXPECT_EQ(panel.requestsTo(detailPath).size(), checks);

    // The success address while the panel still says pending (a failed load
    // counts too): one check, no completion, the watch goes on.
    web.loadFinished(QUrl(u"https://panel.invalid/#/payment_success?trade_no=2026010100042"_s));
    settle();
    // The address above carries "payment_success" in its fragment and has another host than the
    // gateway, and it still counts. It only prompts a look: the panel's status decides, so the
    // address alone never completes an order.
    EXPECT_EQ(panel.requestsTo(detailPath).size(), checks + 1);
    EXPECT_TRUE(dialogs->shown.isEmpty());
    EXPECT_TRUE(model->isAwaitingPayment());
    EXPECT_EQ(navigator->stack, (QStringList{pannel::routes::paymentWebView}));

    // Paid: the next success address completes, once; the watcher's own
    // poll afterwards finds nothing left to do.
    panel.setOrderStatus(tradeNo, 3);
    // This address names no order at all; which one to look at is known from the completion.
    web.loadFinished(QUrl(u"https://panel.invalid/payment_success"_s));
    settle();
    EXPECT_EQ(dialogs->shown, (QStringList{pannel::planSyncDialog}));
    EXPECT_TRUE(navigator->stack.isEmpty());
    // A further success address and the next regular look both come after the outcome and must not
    // open a second dialog.
    web.loadFinished(QUrl(u"https://panel.invalid/payment_success"_s));
    advance(5s);
    EXPECT_EQ(dialogs->shown, (QStringList{pannel::planSyncDialog}));
}

// A code paid on a phone after the 20 minutes of the watch: the gateway's
// success address has the order looked at, and the paid order completes as
// any other: the gateway page goes, the plan is synced, nothing is paid twice.
TEST_F(PurchasePaymentTest, APaymentAfterTheWatchCompletesOnTheSuccessAddress)
{
    pannel_testing::ControllerFake controller;
    // A named object, so that the fake controller stays installed until the test ends.
    const pannel::AccountEffectsInstalled controllerInstalled{controller, state};
    // Plan 6 is the state before payment. Switching to 7 together with the paid status gives the
    // sync a change to find.
    serveSubscription(6);
    const auto model = openGateway();
    pannel::PaymentWebViewModel web;
    web.setCompletion(model->completion());
    outlastTheWatch();
    // Makes sure the watch is really over, so that the completion below can come only from the
    // success address.
    ASSERT_FALSE(model->isAwaitingPayment());
    ASSERT_EQ(navigator->stack, (QStringList{pannel::routes::paymentWebView}));

    panel.setOrderStatus(tradeNo, 3);
    serveSubscription(7);
    const qsizetype looks = requestsTo(detailPath);
    web.loadFinished(successAddress);
    settle();
    EXPECT_EQ(requestsTo(detailPath), looks + 1);
    EXPECT_TRUE(navigator->stack.isEmpty()) << "the gateway page is closed";
    EXPECT_EQ(dialogs->shown, (QStringList{pannel::planSyncDialog}));
    // Once paid, the button stays off, unlike after a watch that ran out.
    EXPECT_FALSE(model->payEnabled());
    EXPECT_FALSE(model->isAwaitingPayment());

    // Gives the plan sync time to notice the new subscription; the controller must then hold the
    // token of plan 7, not that of 6.
    advance(400ms);
    EXPECT_EQ(controller.replaced, std::vector<QString>{u"sub-token-7"_s});
    EXPECT_EQ(notices, (QStringList{u"Plan activated"_s}));
    // Nothing is left to report it again.
    web.loadFinished(successAddress);
    // As long as the renewed watch would last, so a watch wrongly started again would have shown
    // itself by then.
    advance(60s);
    EXPECT_EQ(dialogs->shown, (QStringList{pannel::planSyncDialog}));
    EXPECT_EQ(requestsTo(checkoutPath), 1);
    EXPECT_EQ(navigator->pushed.size(), 1);
}

// The success address can come before the panel has the payment: after
// the watch it is watched again for a minute, from a look at once.
TEST_F(PurchasePaymentTest, ALateSuccessAddressWatchesTheOrderAgainForAMinute)
{
    const auto model = openGateway();
    pannel::PaymentWebViewModel web;
    web.setCompletion(model->completion());
    outlastTheWatch();
    const qsizetype looks = requestsTo(detailPath);

    web.loadFinished(successAddress);
    settle();
    // The first look comes at once, before time moves.
    EXPECT_EQ(requestsTo(detailPath), looks + 1);
    EXPECT_TRUE(model->isAwaitingPayment());
    EXPECT_FALSE(model->payEnabled());
    // Paid 12 s from now: the looks at 5 and 10 s still find the order pending, the one at 15 s
    // finds it paid, hence three steps.
    panel.setOrderStatusAfter(tradeNo, 3, 12s);
    for (int step = 0; step < 3; ++step) {
        advance(5s);
    }
    EXPECT_EQ(dialogs->shown, (QStringList{pannel::planSyncDialog}));
    EXPECT_TRUE(navigator->stack.isEmpty());
}

TEST_F(PurchasePaymentTest, ALateSuccessAddressOfAnUnpaidOrderGivesPayNowBackAfterAMinute)
{
    const auto model = openGateway();
    pannel::PaymentWebViewModel web;
    web.setCompletion(model->completion());
    outlastTheWatch();
    web.loadFinished(successAddress);
    settle();
    EXPECT_TRUE(model->isAwaitingPayment());
    // Eleven steps reach 55 s with the watch still on; the next 5 s complete the minute and end
    // it.
    for (auto passed = 0s; passed < 55s; passed += 5s) {
        advance(5s);
    }
    EXPECT_TRUE(model->isAwaitingPayment());
    advance(5s);
    EXPECT_FALSE(model->isAwaitingPayment());
    EXPECT_TRUE(model->payEnabled());
    EXPECT_TRUE(dialogs->shown.isEmpty());
    // Without an outcome the gateway page stays open, so the user can still pay there.
    EXPECT_EQ(navigator->stack, (QStringList{pannel::routes::paymentWebView}));
}

// "Pay now" after a watch that ended without an outcome asks the panel
// first: a paid order completes, a cancelled one says so, neither is
// checked out again; a pending one is; a failed look checks out nothing.
TEST_F(PurchasePaymentTest, PayNowAfterTheWatchLooksAtTheOrderFirst)
{
    // The checkouts include the one openGateway() sends, so 1 means that the order wasn't checked
    // out again and 2 that it was.
    struct Case
    {
        const char *name;
        int status;
        bool lookFails;
        qsizetype checkouts;
        bool completes;
        QStringList notices;
    };
    const QList<Case> cases = {
        {"paid meanwhile", 3, false, 1, true, {}},
        {"cancelled meanwhile", 2, false, 1, false, {u"The order has been cancelled"_s}},
        {"still pending", 0, false, 2, false, {}},
        // Last: the panel's detail fails from here on.
        {"the look fails", 0, true, 1, false, {}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // An earlier case left the order paid or cancelled; openGateway() needs it pending to
        // reach the end of the watch.
        panel.setOrderStatus(tradeNo, 0);
        navigator->pushed.clear();
        navigator->stack.clear();
        dialogs->shown.clear();
        const qsizetype checkouts = requestsTo(checkoutPath);
        const auto model = openGateway();
        outlastTheWatch();
        ASSERT_TRUE(model->payEnabled());
        panel.setOrderStatus(tradeNo, test.status);
        if (test.lookFails) {
            panel.failWithHtml("GET", detailPath, 502);
        }
        // Cleared after the watch, so that what remains was said by the press alone.
        notices.clear();
        const qsizetype looks = requestsTo(detailPath);
        payNow(*model);
        // One look in each case, also when it fails: the press doesn't repeat it.
        EXPECT_EQ(requestsTo(detailPath), looks + 1);
        EXPECT_EQ(requestsTo(checkoutPath) - checkouts, test.checkouts);
        EXPECT_EQ(dialogs->shown, test.completes ? QStringList{pannel::planSyncDialog} : QStringList{});
        if (test.lookFails) {
            EXPECT_EQ(notices.size(), 1);
            // The button stays usable after a failed look, so the user can try again.
            EXPECT_TRUE(model->payEnabled());
        } else {
            EXPECT_EQ(notices, test.notices);
        }
        if (test.checkouts == 2) {
            // The new checkout's gateway page, watched again.
            EXPECT_EQ(navigator->pushed.size(), 2);
            EXPECT_TRUE(model->isAwaitingPayment());
        } else {
            EXPECT_EQ(navigator->pushed.size(), 1);
            // After the failed look the outcome is unknown, so the gateway page may remain; a paid
            // or cancelled order must close it.
            EXPECT_TRUE(navigator->stack.isEmpty() || test.lookFails) << "the gateway page goes with an outcome";
        }
    }
}

// A user who left the gateway page unpaid can open it again or have the
// order looked at while the payment is awaited.
TEST_F(PurchasePaymentTest, TheAwaitedPaymentOffersItsPageAgainAndACheck)
{
    const auto model = openGateway();
    model->reopenGateway();
    EXPECT_EQ(navigator->pushed.size(), 1) << "the gateway page is shown already";

    // Stands for the user going back. Leaving the page doesn't end the wait, so the button stays
    // off.
    navigator->pop();
    EXPECT_TRUE(model->isAwaitingPayment());
    EXPECT_FALSE(model->payEnabled());
    model->reopenGateway();
    ASSERT_EQ(navigator->pushed.size(), 2);
    EXPECT_EQ(navigator->pushed[1].first, pannel::routes::paymentWebView);
    EXPECT_EQ(navigator->pushed[1].second[pannel::routes::addressArgument].toString(), gatewayAddress);
    // The reopened page gets the same completion object; with another one its success address
    // wouldn't reach this order.
    EXPECT_EQ(navigator->pushed[1].second[pannel::routes::completionArgument].value<QObject *>(), model->completion());

    navigator->pop();
    const qsizetype looks = requestsTo(detailPath);
    model->checkPayment();
    // Set before any reply can arrive, so the page can show the check as soon as it is asked for.
    EXPECT_TRUE(model->isChecking());
    settle();
    EXPECT_FALSE(model->isChecking());
    EXPECT_EQ(requestsTo(detailPath), looks + 1);
    // A check the user asked for answers even when nothing has changed, and the wait goes on.
    EXPECT_EQ(notices, (QStringList{u"Payment not received yet. If you have paid, check again in a moment."_s}));
    EXPECT_TRUE(model->isAwaitingPayment());
    EXPECT_TRUE(dialogs->shown.isEmpty());

    panel.setOrderStatus(tradeNo, 3);
    model->checkPayment();
    settle();
    EXPECT_EQ(dialogs->shown, (QStringList{pannel::planSyncDialog}));
    EXPECT_FALSE(model->isAwaitingPayment());
    EXPECT_FALSE(model->payEnabled());
    // After the outcome the address is of no more use; opening it again could lead the user to pay
    // twice.
    model->reopenGateway();
    EXPECT_EQ(navigator->pushed.size(), 2) << "nothing to pay any more";
}

} // namespace
