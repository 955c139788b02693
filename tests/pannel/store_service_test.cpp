// The store's clients against the loopback panel: what the order, plan and
// payment calls send, how they read the replies, and which of them sign
// the user out on a rejected sign-in.
#include "common/constants.h"
#include "pannel/order_service.h"
#include "pannel/payment_service.h"
#include "pannel_fixture.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pannel::Json;
using testing_support::waitUntil;

namespace {

// `error` must hold an exception, because std::rethrow_exception requires a non-null pointer; pass
// the error of a call that failed. An exception not derived from std::exception passes through to
// the caller.
QString errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    }
}

class StoreServiceTest : public pannel_testing::PanelTest
{
protected:
    // Runs the call to its end and throws its failure again here, so that a test can use
    // EXPECT_THROW on it. The empty list is returned only when the outcome holds neither an error
    // nor a value.
    QList<pannel::store::Order> fetchOrders()
    {
        const auto outcome = run(orders.fetchUserOrders(u"access-1"_s));
        pannel_testing::rethrow(outcome);
        return outcome.value.value_or(QList<pannel::store::Order>{});
    }

    const pannel::OrderService orders;
    const pannel::PaymentService payments;
};

} // namespace

TEST_F(StoreServiceTest, orderCallsSendEveryKeyAndTheTokenAsStored)
{
    const pannel::PurchaseService purchase;
    pannel_testing::rethrow(
        run(purchase.createOrder(7, u"year_price"_s, u"access-1"_s, std::nullopt, std::nullopt, true)));
    // The last argument is left out here, and the body below shows that it is then sent as false.
    pannel_testing::rethrow(run(purchase.createOrder(0, u"deposit"_s, u"access-1"_s, std::nullopt, 5000)));
    pannel_testing::rethrow(run(purchase.couponCheck(u"access-1"_s, 7, u"year_price"_s, u"NEW"_s)));
    pannel_testing::rethrow(run(orders.cancelOrder(u"2026010100008"_s, u"access-1"_s)));
    const auto detail = run(orders.getOrderDetails(u"a b&c"_s, u"access-1"_s));

    const auto saves = panel.requestsTo("/api/v1/user/order/save");
    // An assertion that stops the test, since the next lines index both entries.
    ASSERT_EQ(saves.size(), 2);
    // Bodies are compared as exact text, which fixes the order of the keys and shows that options
    // without a value are sent as null, not left out.
    EXPECT_EQ(saves[0].body,
              R"({"plan_id":7,"period":"year_price","coupon_code":null,"deposit_amount":null,"defer_balance":true})");
    EXPECT_EQ(saves[1].body,
              R"({"plan_id":0,"period":"deposit","coupon_code":null,"deposit_amount":5000,"defer_balance":false})");
    EXPECT_EQ(panel.requestsTo("/api/v1/user/coupon/check").value(0).body,
              R"({"plan_id":7,"period":"year_price","code":"NEW"})");
    EXPECT_EQ(panel.requestsTo("/api/v1/user/order/cancel").value(0).body, R"({"trade_no":"2026010100008"})");
    EXPECT_EQ(panel.orderStatus(u"2026010100008"_s), 2);
    // The "&" has to be encoded, or it would end the value and begin a second query parameter.
    EXPECT_EQ(panel.requestsTo("/api/v1/user/order/detail").value(0).target,
              "/api/v1/user/order/detail?trade_no=a%20b%26c");
    EXPECT_FALSE(pannel::isSuccess(detail.value.value_or(Json())));

    // Covers every request recorded so far, GET and POST alike: the token goes out without a
    // prefix such as "Bearer", and the "app" header, which the plan list does send, is absent.
    for (const auto &request : panel.server().requests()) {
        EXPECT_EQ(request.header("Authorization"), "access-1") << request.target.toStdString();
        if (request.method == "POST") {
            EXPECT_EQ(request.header("Content-Type"), "application/json");
        }
        EXPECT_TRUE(request.header("app").isEmpty());
    }
}

TEST_F(StoreServiceTest, theOrderListIsReadWholeOrFails)
{
    const auto list = fetchOrders();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].tradeNo, u"2026010100007"_s);
    EXPECT_EQ(list[0].plan.value_or(pannel::store::OrderPlan{}).name, u"Standard"_s);
    EXPECT_EQ(list[1].period, u"deposit"_s);
    // A deposit buys no plan, so its order carries none.
    EXPECT_FALSE(list[1].plan);

    panel.refuse("GET", "/api/v1/user/order/fetch", "maintenance");
    EXPECT_EQ(errorText(run(orders.fetchUserOrders(u"access-1"_s)).error),
              u"Failed to fetch user orders: maintenance"_s);
    panel.answer("GET", "/api/v1/user/order/fetch", testing_support::FakeResponse::json(R"({"status":"fail"})"));
    // A failed reply without a message still gives an error, with the word "null" in the message's
    // place.
    EXPECT_EQ(errorText(run(orders.fetchUserOrders(u"access-1"_s)).error), u"Failed to fetch user orders: null"_s);

    // In the first list one good order precedes one whose status is text. The whole call must
    // fail, not return the good order alone. The others are an object, a list of numbers and null
    // where a list of orders belongs.
    for (const QByteArray &data :
         {QByteArray(R"([{"trade_no": "T1", "status": 0}, {"trade_no": "T2", "status": "1"}])"),
          QByteArray(R"({"trade_no": "T1"})"), QByteArray("[1]"), QByteArray("null")}) {
        panel.serveData("GET", "/api/v1/user/order/fetch", data);
        EXPECT_THROW(fetchOrders(), pannel::TypeError) << data.toStdString();
    }
    EXPECT_EQ(signOuts, 0);
}

TEST_F(StoreServiceTest, thePlanListReadsDataWhateverTheStatus)
{
    // Signed out: nothing is sent.
    EXPECT_TRUE(run(pannel::purchaseServiceProvider().fetchPlanData()).value.value().isEmpty());
    EXPECT_TRUE(panel.requestsTo("/api/v1/user/plan/fetch").isEmpty());
    // The empty result alone does not tell a signed-out user from a panel without plans; the log
    // line does.
    EXPECT_TRUE(logs.contains(u"No access token found."_s));

    // From here the same call finds a token in the shared state, with no argument passed, and the
    // request goes out.
    state.login(u"access-1"_s);
    const auto plans = run(pannel::purchaseServiceProvider().fetchPlanData()).value.value();
    ASSERT_EQ(plans.size(), 2);
    EXPECT_EQ(plans[0].content, u"Fast & stable"_s);
    EXPECT_EQ(plans[0].yearPrice, 12000.0);
    EXPECT_FALSE(plans[1].sell);
    const auto request = panel.requestsTo("/api/v1/user/plan/fetch").value(0);
    EXPECT_EQ(request.header("Authorization"), "access-1");
    EXPECT_EQ(request.header("app"), "client");

    // One price given as text fails the entire list, although the second plan is readable.
    panel.serveData("GET", "/api/v1/user/plan/fetch", R"([{"id": 1, "month_price": "1000"}, {"id": 2}])");
    EXPECT_THROW(pannel_testing::rethrow(run(pannel::PlanService().fetchPlanData(u"access-1"_s))), pannel::TypeError);
    // The refusal surfaces as a type error and not with the panel's message, as it does for
    // orders, because the plan list never looks at the status. The next reply shows the other
    // side: marked "fail", it is still read, since its data is a list.
    panel.refuse("GET", "/api/v1/user/plan/fetch", "closed");
    EXPECT_THROW(pannel_testing::rethrow(run(pannel::PlanService().fetchPlanData(u"access-1"_s))), pannel::TypeError);
    panel.answer("GET", "/api/v1/user/plan/fetch",
                 testing_support::FakeResponse::json(R"({"status":"fail","data":[{"id":3}]})"));
    EXPECT_EQ(run(pannel::PlanService().fetchPlanData(u"access-1"_s)).value.value().value(0).id, 3);
}

TEST_F(StoreServiceTest, aRejectedSignInSignsOutOnlyThroughTheOrderClient)
{
    panel.rejectSignIn("GET", "/api/v1/user/order/fetch");
    // Checkout is rejected with 403 to show that this code, too, ends in an ApiException without a
    // sign-out through the payment client.
    panel.rejectSignIn("POST", "/api/v1/user/order/checkout", 403);
    panel.rejectSignIn("GET", "/api/v1/user/order/getPaymentMethod");

    EXPECT_THROW(pannel_testing::rethrow(run(payments.submitOrder(u"T1"_s, u"1"_s, u"access-1"_s, false))),
                 common::ApiException);
    EXPECT_THROW(pannel_testing::rethrow(run(payments.getPaymentMethods(u"access-1"_s))), common::ApiException);
    // A sign-out starts before the failure reaches the caller, or not at all.
    EXPECT_EQ(authHandler.invalidationCount(), 0);

    EXPECT_THROW(fetchOrders(), common::ApiException);
    // The count can be checked at once because the sign-out starts before the failure arrives. Its
    // completion comes later, so the next line waits for it.
    EXPECT_EQ(authHandler.invalidationCount(), 1);
    EXPECT_TRUE(waitUntil([&] { return signOuts == 1; }));
}

TEST_F(StoreServiceTest, paymentCallsSendTheirBodyAndReadTheirReply)
{
    const auto reply = run(payments.submitOrder(u"2026010100009"_s, u"0"_s, u"access-1"_s, true));
    EXPECT_EQ(reply.value.value()["type"], 1);
    const auto checkout = panel.requestsTo("/api/v1/user/order/checkout").value(0);
    // The method stays a string, "0", and is not turned into a number.
    EXPECT_EQ(checkout.body, R"({"trade_no":"2026010100009","method":"0","use_balance":true})");
    EXPECT_EQ(checkout.header("Authorization"), "access-1");
    EXPECT_EQ(checkout.header("Content-Type"), "application/json");

    const auto methods = run(payments.getPaymentMethods(u"access-1"_s)).value.value();
    EXPECT_EQ(methods.size(), 2u);
    EXPECT_EQ(methods[1]["name"], "Card");
    // An object where the list belongs and, below, a reply without any data fail in the same way,
    // so a caller never mistakes either for an empty list of methods.
    panel.serveData("GET", "/api/v1/user/order/getPaymentMethod", R"({"id": 1})");
    EXPECT_THROW(pannel_testing::rethrow(run(payments.getPaymentMethods(u"access-1"_s))), pannel::TypeError);
    panel.answer("GET", "/api/v1/user/order/getPaymentMethod", testing_support::FakeResponse::json("{}"));
    EXPECT_THROW(pannel_testing::rethrow(run(payments.getPaymentMethods(u"access-1"_s))), pannel::TypeError);
}

TEST_F(StoreServiceTest, theGatewayMinimumFallsBackTo200)
{
    // The panel's standard answer is 300, which differs from the fallback, so this shows that the
    // value was really read.
    EXPECT_EQ(run(payments.getPaymentMinAmount(u"access-1"_s)).value, 300);
    EXPECT_EQ(panel.requestsTo("/api/v1/user/comm/config").value(0).header("Authorization"), "access-1");

    const struct
    {
        const char *name;
        // Run just before the call, each script replaces the answer set by the row before it.
        std::function<void()> script;
        qint64 minimum;
    } rows[] = {
        {"a real", [&] { panel.serveData("GET", "/api/v1/user/comm/config", R"({"payment_min_amount": 150.9})"); },
         150},
        {"an integer", [&] { panel.serveData("GET", "/api/v1/user/comm/config", R"({"payment_min_amount": 500})"); },
         500},
        {"a text", [&] { panel.serveData("GET", "/api/v1/user/comm/config", R"({"payment_min_amount": "300"})"); },
         200},
        {"null", [&] { panel.serveData("GET", "/api/v1/user/comm/config", R"({"payment_min_amount": null})"); }, 200},
        {"data a list", [&] { panel.serveData("GET", "/api/v1/user/comm/config", "[300]"); }, 200},
        {"not JSON", [&] { panel.answerMalformed("GET", "/api/v1/user/comm/config"); }, 200},
        {"a 500 page", [&] { panel.failWithHtml("GET", "/api/v1/user/comm/config"); }, 200},
        {"a rejected sign-in", [&] { panel.rejectSignIn("GET", "/api/v1/user/comm/config"); }, 200},
    };
    // A real loses its fraction, 150.9 giving 150, but text is not parsed, so "300" gives 200.
    // Broken replies and even a rejected sign-in also end in 200, with no error for the caller.
    for (const auto &row : rows) {
        row.script();
        EXPECT_EQ(run(payments.getPaymentMinAmount(u"access-1"_s)).value, row.minimum) << row.name;
    }
    EXPECT_EQ(signOuts, 0);

    panel.stall("GET", "/api/v1/user/comm/config");
    // Watched and not run to its end, because the call cannot finish until the clock is moved
    // below.
    const auto stalled = testing_support::watch(payments.getPaymentMinAmount(u"access-1"_s));
    // The first call, one per row, and the stalled one.
    ASSERT_TRUE(waitUntil([&] { return panel.requestsTo("/api/v1/user/comm/config").size() == 10; }));
    // The request must have reached the panel before the clock moves, so that its time limit is
    // already running. The 20 seconds pass on the test's clock, without a real wait.
    time->advance(20s);
    ASSERT_TRUE(waitUntil([&] { return stalled.done(); }));
    EXPECT_EQ(stalled.outcome().value, 200);
}
