/*
 * Drives a plan purchase from the coupon check to the payment page against a fake panel, and
 * checks what is shown, sent and opened. A test builds a model from plan JSON, prepares the
 * panel's answers and the dialog reply, starts the purchase, then reads the recorded requests,
 * messages and page pushes. Answers have to be in place before the action that needs them, since
 * the model asks for them while it runs. Panel, navigator, dialogs and messages are shared by all
 * models in one test, so loops clear what they compare or count on from the previous round. Prices
 * go in as hundredths: 12000 is shown as ¥120 and handed to the payment page as 120.0.
 */
#include <gtest/gtest.h>

#include "common/json_variant.h"
#include "pannel/choice_model.h"
#include "pannel/dedicated/dedicated_constants.h"
#include "pannel/store/plan_checkout_model.h"
#include "store_fixture.h"

using namespace Qt::StringLiterals;

namespace {

using pannel::PlanCheckoutModel;
using store_testing::Json;
using testing_support::FakeResponse;

// The paths serve two ends: they select which request gets a prepared answer, and they filter the
// recorded requests afterwards. A path that differs from the one the client uses would make the
// "nothing was sent" checks pass for the wrong reason.
constexpr const char *savePath = "/api/v1/user/order/save";
constexpr const char *cancelPath = "/api/v1/user/order/cancel";
constexpr const char *couponPath = "/api/v1/user/coupon/check";

// Adds plan, coupon and order helpers to the store fixture. The helpers that start work also let
// it finish, so a test can check results right after calling them.
class PurchaseDetailTest : public store_testing::StoreTest
{
protected:
    // Builds the model from a partial plan, so a test names only the fields it is about. The
    // caller owns the model.
    std::unique_ptr<PlanCheckoutModel> openDetail(Json plan)
    {
        // What the plan does not say itself.
        const Json defaults{{"id", 7}, {"name", "Standard"}, {"transfer_enable", 100}};
        for (const auto &[key, value] : defaults.items()) {
            // Only absent keys are filled. A test that passes transfer_enable 0 keeps its 0, which
            // is how the unlimited case is reached.
            if (!plan.contains(key)) {
                plan[key] = value;
            }
        }
        return std::make_unique<PlanCheckoutModel>(common::jsonToVariant(plan).toMap(), seams());
    }

    // Has a yearly price, so the year is already chosen when it opens and a purchase can start
    // without selectPeriod().
    std::unique_ptr<PlanCheckoutModel> standardPlan()
    {
        return openDetail(Json{{"month_price", 1500}, {"year_price", 12000}});
    }

    // Serves the coupon as the check's answer, types the code and runs the check. The code plays
    // no part in the answer, and the answer stays in place for later checks until another one
    // replaces it.
    void applyCoupon(PlanCheckoutModel &model, const Json &coupon, const QString &code = u"NEWYEAR"_s)
    {
        panel.serveData("POST", couponPath, QByteArray::fromStdString(coupon.dump()));
        model.setCouponText(code);
        run(model.verifyCouponTask());
        settle();
    }

    // purchase() is not waited on through a task as the coupon check is; settle() drives the work
    // it starts. When a page is being waited for, this returns with the purchase still running.
    void buy(PlanCheckoutModel &model)
    {
        model.purchase();
        settle();
        settle();
    }

    // Every dialog is answered with `key`.
    void answerDialogs(const QString &key)
    {
        // The handler outlives this call, so the key is captured by value. The cast is valid only
        // while the dialogs shown carry a ChoiceModel. The choice is made before the close, so it
        // is already set when the dialog ends.
        dialogs->onShow = [key](const QString &, QObject *model, testing_support::FakeDialogHandle &handle) {
            static_cast<pannel::ChoiceModel *>(model)->choose(key);
            handle.close();
        };
    }

    // Trade numbers in the order the cancel requests were sent. It reads the requests rather than
    // the order states, which is what lets a test check the sequence.
    [[nodiscard]] QStringList cancelled() const
    {
        QStringList numbers;
        for (const auto &request : panel.requestsTo(cancelPath)) {
            numbers.append(QString::fromStdString(Json::parse(request.body.toStdString())["trade_no"]));
        }
        return numbers;
    }

    // Requests add up over a test, so a loop has to pass the index of its own order. Check the
    // request count first; the index must exist.
    [[nodiscard]] Json savedBody(int index = 0) const
    {
        return Json::parse(panel.requestsTo(savePath).at(index).body.toStdString());
    }

    // Puts an unpaid dedicated order on the panel: type 11 with status 0, total 3000, which
    // reaches the payment page as 30.0.
    void putDedicatedOrder(const char *tradeNo, Json extra = Json::object())
    {
        Json order = {{"plan_id", 0},
                      {"trade_no", tradeNo},
                      {"total_amount", 3000},
                      {"period", "month_price"},
                      {"status", 0},
                      {"type", 11},
                      {"created_at", 1767225200},
                      {"plan", {{"id", 0}, {"name", "Tokyo node"}}}};
        // Keys in extra replace the defaults whole, so passing a "plan" would drop both its id and
        // its name.
        order.update(extra);
        panel.putOrder(QByteArray::fromStdString(order.dump()));
    }
};

// The amounts for a yearly price of 12000. 20 percent takes off 2400, leaving 9600, shown as ¥96.
// A fixed 15000 is cut to 12000, leaving 0, and the plan can still be bought. A coupon with an
// unknown type or a text value still shows as applied but takes nothing off.
TEST_F(PurchaseDetailTest, PaymentSummary)
{
    struct Case
    {
        const char *name;
        // Null means that no coupon is checked in this case.
        Json coupon;
        QString discount;
        QString payable;
        QString saved;
    };
    const QList<Case> cases = {
        {"no coupon", Json(), u"¥0"_s, u"¥120"_s, QString()},
        {"percent", Json{{"name", "Twenty"}, {"type", 2}, {"value", 20}}, u"¥24"_s, u"¥96"_s, u"Saved ¥24"_s},
        // The discount never exceeds the price.
        {"fixed above the price", Json{{"name", "Big"}, {"type", 1}, {"value", 15000}}, u"¥120"_s, u"¥0"_s,
         u"Saved ¥120"_s},
        {"unknown type", Json{{"name", "Odd"}, {"type", 3}, {"value", 50}}, u"¥0"_s, u"¥120"_s, QString()},
        {"value not a number", Json{{"name", "Text"}, {"type", 1}, {"value", "50"}}, u"¥0"_s, u"¥120"_s, QString()},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const auto model = standardPlan();
        // Nothing has selected a period yet: the year is preferred although a monthly price exists
        // too.
        EXPECT_EQ(model->selectedPeriod(), u"year_price"_s);
        if (!test.coupon.is_null()) {
            applyCoupon(*model, test.coupon);
            EXPECT_EQ(model->couponAppliedText(),
                      u"Discount: "_s + QString::fromStdString(test.coupon["name"].get<std::string>()))
                << messageTexts().join(u'|').toStdString();
        }
        EXPECT_EQ(model->orderAmountText(), u"¥120"_s);
        EXPECT_EQ(model->discountText(), test.discount);
        EXPECT_EQ(model->payableText(), test.payable);
        EXPECT_EQ(model->savedText(), test.saved);
        EXPECT_EQ(model->bottomCaption(), u"Amount payable"_s);
        EXPECT_TRUE(model->canBuy());
    }
}

// A sole period is chosen on opening. With several and no year, the amounts stay "--" and buying
// is off until one is picked.
TEST_F(PurchaseDetailTest, APlanWithOnePeriodOpensWithItChosen)
{
    const auto model = openDetail(Json{{"onetime_price", 5000}, {"transfer_enable", 0}});
    EXPECT_TRUE(model->canBuy());
    EXPECT_EQ(model->payableText(), u"¥50"_s);
    EXPECT_EQ(model->orderAmountText(), u"¥50"_s);
    // No transfer limit reads as the plan list reads it.
    EXPECT_EQ(model->trafficDeviceText(), u"Traffic: Unlimited  |  Devices: Unlimited"_s);

    // Two periods without a year: the user chooses.
    const auto two = openDetail(Json{{"onetime_price", 5000}, {"month_price", 800}});
    EXPECT_EQ(two->orderAmountText(), u"--"_s);
    EXPECT_EQ(two->discountText(), u"--"_s);
    EXPECT_EQ(two->payableText(), u"--"_s);
    EXPECT_EQ(two->bottomCaption(), u"Choose a billing period"_s);
    EXPECT_FALSE(two->canBuy());
    EXPECT_EQ(two->trafficDeviceText(), u"Traffic: 100 GB  |  Devices: Unlimited"_s);
    two->selectPeriod(u"onetime_price"_s);
    EXPECT_TRUE(two->canBuy());
    EXPECT_EQ(two->payableText(), u"¥50"_s);
}

// One model passes the checks in turn, each step removing the obstacle before it. The first
// attempt lacks both a code and a period and reports only the code, which fixes the order of the
// checks.
TEST_F(PurchaseDetailTest, CouponChecksThatSendNothing)
{
    const auto model = openDetail(Json{{"onetime_price", 5000}, {"month_price", 800}});
    model->setCouponText(u"   "_s);
    run(model->verifyCouponTask());
    model->setCouponText(u"CODE"_s);
    run(model->verifyCouponTask());
    // By now a code is typed and the next line picks a period, so the missing token is the only
    // thing left to stop the check.
    state.logout();
    model->selectPeriod(u"onetime_price"_s);
    run(model->verifyCouponTask());
    EXPECT_EQ(messageTexts(), (QStringList{u"Please enter a coupon code"_s, u"Please choose a billing period first"_s,
                                           u"Access token not available"_s}));
    EXPECT_EQ(panel.requestsTo(couponPath).size(), 0);
}

TEST_F(PurchaseDetailTest, CouponCheckAnswersThatApplyNothing)
{
    // Each check starts from an applied coupon: an answer other than a
    // success drops it ("Invalid coupon"); a failed call keeps it and says
    // why, the panel's own text first.
    FakeResponse dropped;
    dropped.drop = true;
    struct Case
    {
        const char *name;
        FakeResponse answer;
        QString message;
        bool keepsCoupon;
    };
    const QList<Case> cases = {
        {"success without data", FakeResponse::json(R"({"status":"success","message":"","data":null})"),
         u"Invalid coupon"_s, false},
        {"refused", FakeResponse::json(R"({"status":"fail","message":"Coupon has expired","data":null})"),
         u"Invalid coupon"_s, false},
        {"data not an object", FakeResponse::json(R"({"status":"success","message":"","data":20})"),
         u"Coupon verification failed, please try again later"_s, true},
        {"rejected with a text", FakeResponse::json(R"({"message":"Too many attempts"})", 429), u"Too many attempts"_s,
         true},
        {"connection lost", dropped, u"Coupon verification failed, please try again later"_s, true},
        {"server error page", FakeResponse::text("<html>bad gateway</html>", 502),
         u"Coupon verification failed, please try again later"_s, true},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const auto model = standardPlan();
        applyCoupon(*model, Json{{"name", "Twenty"}, {"type", 2}, {"value", 20}});
        ASSERT_TRUE(model->hasAppliedCoupon());
        // Leaves only the messages of the second check to compare.
        messages->shown.clear();
        // Every request alike: the client sends a lost one a second time.
        panel.answer("POST", couponPath, test.answer);
        run(model->verifyCouponTask());
        settle();
        EXPECT_EQ(messageTexts(), QStringList{test.message});
        EXPECT_EQ(model->hasAppliedCoupon(), test.keepsCoupon);
        EXPECT_EQ(model->discountText(), test.keepsCoupon ? u"¥24"_s : u"¥0"_s);
        EXPECT_EQ(model->couponAppliedText().isEmpty(), !test.keepsCoupon);
        EXPECT_FALSE(model->isVerifying());
        // The typed code stays in the field even when the applied coupon is dropped, so it can be
        // corrected.
        EXPECT_EQ(model->couponText(), u"NEWYEAR"_s);
    }
}

// The code sent with the order comes from the field at purchase time, trimmed, and does not depend
// on a check. The summary discount comes only from a check, so the two can differ: a code typed
// but not checked shows ¥0 off, yet the order costs 96.0.
TEST_F(PurchaseDetailTest, OrderCarriesTheCodeInTheFieldCheckedOrNot)
{
    // The coupon fixture takes 20 % off whatever code it is given; the
    // payment page shows the total the panel made.
    struct Case
    {
        const char *name;
        bool check;
        // Empty keeps the year. With the month, 1500 less 20 percent is 1200, so 12.0 is paid.
        QString periodAfter;
        QString fieldAtPurchase;
        Json sentCode;
        QString summaryDiscount;
        double paid;
    };
    const QList<Case> cases = {
        {"checked", true, {}, u" NEWYEAR "_s, "NEWYEAR", u"¥24"_s, 96.0},
        {"typed and never checked", false, {}, u"NEWYEAR"_s, "NEWYEAR", u"¥0"_s, 96.0},
        {"checked, then another period", true, u"month_price"_s, u" NEWYEAR "_s, "NEWYEAR", u"¥0"_s, 12.0},
        {"edited after the check", true, {}, u"EDITED"_s, "EDITED", u"¥24"_s, 96.0},
        {"blank", false, {}, u"   "_s, Json(), u"¥0"_s, 120.0},
    };
    // The save requests are not cleared between rounds, so the running count gives both the
    // expected size and the index of the latest body.
    int orders = 0;
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        navigator->pushed.clear();
        const auto model = standardPlan();
        model->setCouponText(u" NEWYEAR "_s);
        if (test.check) {
            applyCoupon(*model, Json{{"name", "Twenty"}, {"type", 2}, {"value", 20}}, u" NEWYEAR "_s);
        }
        // A new period drops the applied coupon but not the typed code, which is why the order
        // still carries it.
        if (!test.periodAfter.isEmpty()) {
            model->selectPeriod(test.periodAfter);
            EXPECT_TRUE(model->couponAppliedText().isEmpty());
        }
        // Editing the field after a check leaves the checked discount in the summary, as the
        // "edited after the check" case expects.
        model->setCouponText(test.fieldAtPurchase);
        EXPECT_EQ(model->discountText(), test.summaryDiscount);
        buy(*model);
        ASSERT_EQ(panel.requestsTo(savePath).size(), ++orders);
        const Json body = savedBody(orders - 1);
        // The null default makes an absent coupon_code and a null one compare alike, so the blank
        // case accepts either.
        EXPECT_EQ(body.value("coupon_code", Json()), test.sentCode);
        EXPECT_EQ(body["period"], test.periodAfter.isEmpty() ? "year_price" : test.periodAfter.toStdString());
        EXPECT_EQ(body["defer_balance"], true);
        EXPECT_EQ(model->couponText(), test.fieldAtPurchase) << "the field keeps what was typed";
        ASSERT_EQ(navigator->pushed.size(), 1);
        EXPECT_DOUBLE_EQ(navigator->pushed[0].second[u"amount"_s].toDouble(), test.paid);
    }
}

// The summary computes 12000 less 1000, shown as ¥110, while the payment page is handed 96.0. The
// difference proves that the created order's own total wins.
TEST_F(PurchaseDetailTest, PaymentPageGetsTheCreatedOrdersTotal)
{
    // The panel's total (after its own coupon rules) is what is paid.
    const auto model = standardPlan();
    applyCoupon(*model, Json{{"name", "Ten off"}, {"type", 1}, {"value", 1000}});
    EXPECT_EQ(model->payableText(), u"¥110"_s);
    buy(*model);
    ASSERT_EQ(navigator->pushed.size(), 1);
    const auto &[route, arguments] = navigator->pushed[0];
    EXPECT_EQ(route, u"PurchasePaymentPage"_s);
    EXPECT_EQ(arguments[u"tradeNo"_s].toString(), u"2026010100009"_s);
    EXPECT_DOUBLE_EQ(arguments[u"amount"_s].toDouble(), 96.0);
    EXPECT_EQ(arguments[u"name"_s].toString(), u"Plan purchase: Standard"_s);
    EXPECT_EQ(arguments[u"kind"_s].toString(), u"plan"_s);
    EXPECT_FALSE(arguments.contains(u"machineId"_s));
    EXPECT_FALSE(model->isPurchasing());
    // The unpaid top-up of the fixture was not cancelled.
    EXPECT_TRUE(cancelled().isEmpty());
}

// The save reply names an order the test did not put on the panel, so no total can be read for it.
// The purchase goes on with the computed 12000, handed over as 120.0.
TEST_F(PurchaseDetailTest, UnreadableOrderTotalFallsBackToTheComputedAmount)
{
    panel.serveData("POST", savePath, R"("X1")");
    const auto model = standardPlan();
    buy(*model);
    ASSERT_EQ(navigator->pushed.size(), 1);
    EXPECT_DOUBLE_EQ(navigator->pushed[0].second[u"amount"_s].toDouble(), 120.0);
}

// A reply without a usable trade number, be it a number, an empty string or null, ends the
// purchase with a single message and opens no page.
TEST_F(PurchaseDetailTest, CreationRepliesThatFail)
{
    const QList<QByteArray> replies = {R"(42)", R"("")", R"(null)"};
    for (const QByteArray &data : replies) {
        SCOPED_TRACE(data.toStdString());
        messages->shown.clear();
        panel.serveData("POST", savePath, data);
        const auto model = standardPlan();
        buy(*model);
        EXPECT_EQ(messageTexts(), (QStringList{u"Failed to create order, please try again later"_s}))
            << navigator->routes().join(u'|').toStdString();
        EXPECT_TRUE(navigator->pushed.isEmpty());
        EXPECT_FALSE(model->isPurchasing());
    }
}

// Status 1 on a plan order outranks the pending dedicated order: only one dialog appears, and D1
// is neither offered for payment nor cancelled.
TEST_F(PurchaseDetailTest, AnOrderBeingProcessedBlocksThePurchase)
{
    panel.putOrder(R"({"trade_no":"P1","total_amount":100,"period":"month_price","status":1,"type":1})");
    putDedicatedOrder("D1");
    answerDialogs(u"ok"_s);
    const auto model = standardPlan();
    buy(*model);
    EXPECT_EQ(dialogs->shown, (QStringList{pannel::choiceDialog}));
    EXPECT_TRUE(cancelled().isEmpty());
    EXPECT_EQ(panel.requestsTo(savePath).size(), 0);
    EXPECT_FALSE(model->isPurchasing());
}

// The machine id decides the kind: 42 gives a renewal and is handed on, while null and 0 both
// count as a new order and leave machineId out of the arguments.
TEST_F(PurchaseDetailTest, PayNowForOnePendingDedicatedOrder)
{
    struct Case
    {
        const char *name;
        Json machineId;
        QString kind;
        std::optional<qint64> handedMachine;
    };
    const QList<Case> cases = {
        {"machine 42", 42, u"dedicatedRenew"_s, 42},
        {"no machine", Json(), u"dedicatedNew"_s, std::nullopt},
        {"machine 0", 0, u"dedicatedNew"_s, std::nullopt},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        navigator->pushed.clear();
        // The same trade number is used in each round, so one dedicated order is pending at a
        // time; two would open the orders page instead.
        putDedicatedOrder("D1", Json{{"machine_id", test.machineId}});
        answerDialogs(u"goPay"_s);
        const auto model = standardPlan();
        buy(*model);
        ASSERT_EQ(navigator->pushed.size(), 1);
        const auto &[route, arguments] = navigator->pushed[0];
        EXPECT_EQ(route, u"PurchasePaymentPage"_s);
        EXPECT_EQ(arguments[u"kind"_s].toString(), test.kind);
        EXPECT_DOUBLE_EQ(arguments[u"amount"_s].toDouble(), 30.0);
        EXPECT_EQ(arguments[u"name"_s].toString(), u"Tokyo node"_s);
        EXPECT_EQ(arguments.contains(u"machineId"_s), test.handedMachine.has_value());
        if (test.handedMachine) {
            EXPECT_EQ(arguments[u"machineId"_s].toLongLong(), *test.handedMachine);
        }
        // Waited for: running until the payment page goes, then no order.
        EXPECT_TRUE(model->isPurchasing());
        // Closing the page ends the wait. The new plan order is not created afterwards, even
        // though the page has gone.
        navigator->pop();
        settle();
        EXPECT_FALSE(model->isPurchasing());
        EXPECT_EQ(panel.requestsTo(savePath).size(), 0);
    }
}

// With more than one pending order there is no single one to pay, so the choice opens the order
// list. The purchase again waits for that page and then ends without creating an order.
TEST_F(PurchaseDetailTest, TwoPendingDedicatedOrdersOpenTheOrdersPage)
{
    putDedicatedOrder("D1");
    putDedicatedOrder("D2");
    answerDialogs(u"goPay"_s);
    const auto model = standardPlan();
    buy(*model);
    EXPECT_EQ(navigator->routes(), (QStringList{u"OrderRecordPage"_s}));
    EXPECT_TRUE(model->isPurchasing());
    navigator->pop();
    settle();
    EXPECT_FALSE(model->isPurchasing());
    EXPECT_EQ(panel.requestsTo(savePath).size(), 0);
}

// The plan order is put between the two dedicated ones, so the expected D1, D2, P1 shows that
// dedicated orders are cancelled first, then plan orders. One order is created after that.
TEST_F(PurchaseDetailTest, CancelAndContinueCancelsInOrderThenCreates)
{
    putDedicatedOrder("D1");
    panel.putOrder(R"({"trade_no":"P1","total_amount":100,"period":"month_price","status":0,"type":1})");
    putDedicatedOrder("D2");
    answerDialogs(u"cancelContinue"_s);
    const auto model = standardPlan();
    buy(*model);
    // The unpaid top-up of the fixture stays.
    EXPECT_EQ(cancelled(), (QStringList{u"D1"_s, u"D2"_s, u"P1"_s}));
    EXPECT_EQ(panel.orderStatus(u"2026010100008"_s), 0);
    EXPECT_EQ(panel.requestsTo(savePath).size(), 1);
    EXPECT_EQ(navigator->routes(), (QStringList{u"PurchasePaymentPage"_s}));
}

// A refusal that carries a text shows that text; a malformed reply shows the general message.
// Either way no order is created.
TEST_F(PurchaseDetailTest, ARefusedCancellationStopsThePurchase)
{
    putDedicatedOrder("D1");
    panel.refuse("POST", cancelPath, "Order is locked");
    answerDialogs(u"cancelContinue"_s);
    const auto model = standardPlan();
    buy(*model);
    EXPECT_EQ(messageTexts(), (QStringList{u"Order is locked"_s}));
    EXPECT_EQ(panel.requestsTo(savePath).size(), 0);
    EXPECT_FALSE(model->isPurchasing());

    // A refused cancellation of an unpaid plan order stops it as well.
    messages->shown.clear();
    // Status 2 takes D1 out of the pending orders, which leaves P1 as the one to cancel in the
    // second attempt.
    panel.putOrder(R"({"trade_no":"D1","status":2,"type":11})");
    panel.putOrder(R"({"trade_no":"P1","total_amount":100,"period":"month_price","status":0,"type":1})");
    panel.answerMalformed("POST", cancelPath);
    buy(*model);
    EXPECT_EQ(messageTexts(), (QStringList{u"Failed to cancel the order, please try again later"_s}));
    EXPECT_EQ(panel.requestsTo(savePath).size(), 0);
}

// The key "cancel" gives up the purchase, unlike "cancelContinue": the pending order stays as it
// is and nothing is created.
TEST_F(PurchaseDetailTest, DismissingTheQuestionStopsThePurchase)
{
    putDedicatedOrder("D1");
    answerDialogs(u"cancel"_s);
    const auto model = standardPlan();
    buy(*model);
    EXPECT_TRUE(cancelled().isEmpty());
    EXPECT_EQ(panel.requestsTo(savePath).size(), 0);
    EXPECT_FALSE(model->isPurchasing());
}

} // namespace
