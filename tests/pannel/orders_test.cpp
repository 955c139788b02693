// The orders page's logic against the panel on loopback: the cards, paying
// and cancelling an order, and the process-wide order list.
#include <ctime>

#include <QtTest/QAbstractItemModelTester>

#include <gtest/gtest.h>

#include "network_quiet.h"
#include "page_seams_fakes.h"
#include "pannel/order_list_model.h"
#include "pannel/orders_provider.h"
#include "pannel/pay_order.h"
#include "pannel_fixture.h"
#include "providers/container.h"

using namespace Qt::StringLiterals;

namespace {

using pannel::OrderCard;
using pannel::OrderListModel;
using pannel::store::Order;

Order orderFrom(const char *json)
{
    return Order::fromJson(pannel::Json::parse(json));
}

// Runs the page logic against the fake panel, signed in from the start. The navigator, dialogs and
// messages are recording fakes that tests read back afterwards.
class OrdersTest : public pannel_testing::PanelTest
{
protected:
    OrdersTest()
    {
        // Cards print local time, so the zone is fixed to make the expected texts hold on any
        // machine. tzset() makes the C library read the changed variable.
        qputenv("TZ", "UTC");
        ::tzset();
        state.login(u"access-1"_s);
    }

    // Every call hands out the same fakes, so models and direct payOrder() calls in one test write
    // to the same records.
    pannel::PageSeams seams() { return {navigator, dialogs, page, messages}; }

    QStringList messageTexts() const
    {
        QStringList texts;
        for (const auto &[text, tone] : messages->shown) {
            texts.append(text);
        }
        return texts;
    }

    // Nothing resets this count within a test, so tests compare it with an earlier value or with
    // the total expected so far.
    qsizetype orderFetches() const { return panel.requestsTo("/api/v1/user/order/fetch").size(); }

    // A page on the held list, once its first fetch has ended.
    std::unique_ptr<OrderListModel> openPage()
    {
        auto model = std::make_unique<OrderListModel>();
        model->attach(seams());
        // With a list already held the screen is not Loading, and this returns without waiting.
        settleUntil([&] { return model->screen() != OrderListModel::Screen::Loading; });
        return model;
    }

    // Checks the condition before each round, so one that already holds costs nothing, and gives
    // up after 200 rounds. ASSERT_TRUE needs a void function and leaves only this one: the calling
    // test carries on after the failure.
    template<typename Predicate>
    void settleUntil(Predicate done)
    {
        for (int round = 0; round < 200 && !done(); ++round) {
            ASSERT_TRUE(testing_support::waitForQuiet()) << "requests still in flight";
        }
        EXPECT_TRUE(done());
    }

    // Declared before the fakes, so it is created ahead of them and destroyed after them. It also
    // exists by the time the constructor body signs in.
    providers::ScopedContainer container;
    std::shared_ptr<testing_support::RecordingNavigator> navigator =
        std::make_shared<testing_support::RecordingNavigator>();
    std::shared_ptr<testing_support::ScriptedDialogs> dialogs = std::make_shared<testing_support::ScriptedDialogs>();
    pannel::PageLifetime page;
    std::shared_ptr<testing_support::RecordingMessages> messages =
        std::make_shared<testing_support::RecordingMessages>();
};

TEST_F(OrdersTest, cardsReadStatusAmountLabelAndTime)
{
    struct Row
    {
        const char *name;
        const char *json;
        OrderCard expected;
    };
    // Amounts are in hundredths and lose trailing zeros: 1990 reads 19.9, 2000 reads 20 and 1905
    // reads 19.05. A missing amount or time reads "--", but a created_at of 0 is a real time, the
    // start of 1970. Only status 0 is pending. The buttons need a trade number that is present and
    // not empty, whatever the status. Type 11 puts "Dedicated node" in front of the number.
    const Row rows[] = {
        {"pending plan",
         R"({"trade_no":"T1","total_amount":1990,"status":0,"created_at":0,"plan":{"name":"Pro"}})",
         {u"Pro"_s, u"Order No.: T1"_s, u"¥19.9"_s, u"Pending payment"_s, OrderCard::Tone::pending,
          u"Created at: 1970-01-01 00:00"_s, true, true}},
        {"provisioning",
         R"({"trade_no":"T2","total_amount":2000,"status":1,"period":"deposit"})",
         {u"Top-up"_s, u"Order No.: T2"_s, u"¥20"_s, u"Provisioning"_s, OrderCard::Tone::provisioning,
          u"Created at: --"_s, false, true}},
        {"cancelled, empty plan name",
         R"({"trade_no":"T3","total_amount":1905,"status":2,"plan":{"name":""}})",
         {u"Unknown plan"_s, u"Order No.: T3"_s, u"¥19.05"_s, u"Cancelled"_s, OrderCard::Tone::cancelled,
          u"Created at: --"_s, false, true}},
        {"completed",
         R"({"status":3,"period":"month_price"})",
         {u"Unknown plan"_s, u"Order No.: --"_s, u"¥--"_s, u"Completed"_s, OrderCard::Tone::done, u"Created at: --"_s,
          false, false}},
        {"credited",
         R"({"status":4})",
         {u"Unknown plan"_s, u"Order No.: --"_s, u"¥--"_s, u"Credited"_s, OrderCard::Tone::done, u"Created at: --"_s,
          false, false}},
        {"status 7",
         R"({"status":7})",
         {u"Unknown plan"_s, u"Order No.: --"_s, u"¥--"_s, u"Unknown status"_s, OrderCard::Tone::unknown,
          u"Created at: --"_s, false, false}},
        {"no status",
         R"({})",
         {u"Unknown plan"_s, u"Order No.: --"_s, u"¥--"_s, u"Unknown status"_s, OrderCard::Tone::unknown,
          u"Created at: --"_s, false, false}},
        {"pending, empty number",
         R"({"trade_no":"","status":0})",
         {u"Unknown plan"_s, u"Order No.: "_s, u"¥--"_s, u"Pending payment"_s, OrderCard::Tone::pending,
          u"Created at: --"_s, true, false}},
        {"dedicated",
         R"({"trade_no":"D1","type":11,"status":0,"created_at":1767225000,"plan":{"name":"Tokyo"}})",
         {u"Tokyo"_s, u"Dedicated node · Order No.: D1"_s, u"¥--"_s, u"Pending payment"_s, OrderCard::Tone::pending,
          u"Created at: 2025-12-31 23:50"_s, true, true}},
    };
    for (const Row &row : rows) {
        // Fields are compared one by one, so a failure names both the row and the field.
        const OrderCard card = pannel::orderCardOf(orderFrom(row.json));
        EXPECT_EQ(card.label, row.expected.label) << row.name;
        EXPECT_EQ(card.numberLine, row.expected.numberLine) << row.name;
        EXPECT_EQ(card.amount, row.expected.amount) << row.name;
        EXPECT_EQ(card.statusText, row.expected.statusText) << row.name;
        EXPECT_EQ(card.tone, row.expected.tone) << row.name;
        EXPECT_EQ(card.time, row.expected.time) << row.name;
        EXPECT_EQ(card.pending, row.expected.pending) << row.name;
        EXPECT_EQ(card.actionsEnabled, row.expected.actionsEnabled) << row.name;
    }
}

TEST_F(OrdersTest, payOpensThePaymentPageWithAmountTitleAndKind)
{
    // Only the panel's copy of D9 has a machine_id; neither order passed to payOrder() below has
    // one. Renewal or new is therefore decided by the fetched detail.
    panel.putOrder(R"({"trade_no":"D9","type":11,"status":0,"machine_id":9})");
    panel.putOrder(R"({"trade_no":"D0","type":11,"status":0})");
    struct Row
    {
        const char *name;
        const char *json;
        QString label;
        QVariantMap arguments;
    };
    // The amount is divided by 100, so 3000 becomes 30.0, and a missing total becomes 0.0. Plans
    // and deposits get the "Buy plan: " title, dedicated orders the bare label. machineId is
    // passed only for a renewal.
    const Row rows[] = {
        {"plan",
         R"({"trade_no":"P1","total_amount":3000,"status":0,"period":"month_price","plan":{"name":"Pro"}})",
         u"Pro"_s,
         {{u"tradeNo"_s, u"P1"_s}, {u"amount"_s, 30.0}, {u"name"_s, u"Buy plan: Pro"_s}, {u"kind"_s, u"plan"_s}}},
        {"deposit",
         R"({"trade_no":"P2","total_amount":1990,"status":0,"period":"deposit"})",
         u"Top-up"_s,
         {{u"tradeNo"_s, u"P2"_s}, {u"amount"_s, 19.9}, {u"name"_s, u"Buy plan: Top-up"_s}, {u"kind"_s, u"deposit"_s}}},
        {"dedicated renewal",
         R"({"trade_no":"D9","type":11,"status":0,"total_amount":500})",
         u"Tokyo"_s,
         {{u"tradeNo"_s, u"D9"_s},
          {u"amount"_s, 5.0},
          {u"name"_s, u"Tokyo"_s},
          {u"kind"_s, u"dedicatedRenew"_s},
          {u"machineId"_s, qint64(9)}}},
        {"new dedicated",
         R"({"trade_no":"D0","type":11,"status":0})",
         u"Tokyo"_s,
         {{u"tradeNo"_s, u"D0"_s}, {u"amount"_s, 0.0}, {u"name"_s, u"Tokyo"_s}, {u"kind"_s, u"dedicatedNew"_s}}},
    };
    for (const Row &row : rows) {
        const Order order = orderFrom(row.json);
        run(pannel::payOrder(seams(), order, row.label, order.tradeNo.value_or(QString())));
        // last() below needs at least one entry.
        ASSERT_FALSE(navigator->pushed.isEmpty()) << row.name;
        EXPECT_EQ(navigator->pushed.last().first, pannel::routes::purchasePaymentPage) << row.name;
        EXPECT_EQ(navigator->pushed.last().second, row.arguments) << row.name;
    }
    // D9 and D0 account for the two requests; the plan and the deposit send none.
    EXPECT_EQ(panel.requestsTo("/api/v1/user/order/detail").size(), 2) << "only dedicated orders read their detail";
    EXPECT_TRUE(messages->shown.isEmpty());
}

TEST_F(OrdersTest, payingADedicatedOrderStopsWithoutItsDetailOrAToken)
{
    const Order order = orderFrom(R"({"trade_no":"D9","type":11,"status":0})");
    // The kind of a dedicated order is unknown without its detail, so a failed read stops the
    // payment with a message.
    panel.failWithHtml("GET", "/api/v1/user/order/detail", 500);
    run(pannel::payOrder(seams(), order, u"Tokyo"_s, u"D9"_s));
    EXPECT_EQ(messageTexts(), QStringList{u"Failed to load orders"_s});

    // Without a token the payment stops with a message of its own. The first message is still in
    // the record, hence last() below.
    state.logout();
    run(pannel::payOrder(seams(), order, u"Tokyo"_s, u"D9"_s));
    EXPECT_EQ(messageTexts().last(), u"Access token not found, please sign in again"_s);
    // Holds for both attempts: neither opened a page.
    EXPECT_TRUE(navigator->pushed.isEmpty());
}

TEST_F(OrdersTest, aRefusedCancelSaysWhyAndKeepsTheList)
{
    auto model = openPage();
    // Watches the model's signals from here on and aborts on a broken model rule. Declared after
    // the model, so it is destroyed first.
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model->screen(), OrderListModel::Screen::List);
    const qsizetype fetches = orderFetches();

    panel.refuse("POST", "/api/v1/user/order/cancel", "order already paid");
    // Row 1 is the pending order that the panel starts with.
    run(model->cancelOrderTask(1));
    EXPECT_EQ(messageTexts(), QStringList{u"order already paid"_s});
    EXPECT_EQ(messages->shown.last().second, pannel::MessageTone::error);
    EXPECT_EQ(orderFetches(), fetches) << "a refusal fetches nothing";

    // An empty reason from the panel is replaced by the general text, so no blank message is
    // shown.
    panel.refuse("POST", "/api/v1/user/order/cancel", "");
    run(model->cancelOrderTask(1));
    EXPECT_EQ(messageTexts().last(), u"Failed to cancel the order, please try again later"_s);
}

TEST_F(OrdersTest, aCancelThatSucceedsRefreshesTheList)
{
    auto model = openPage();
    run(model->cancelOrderTask(1));
    EXPECT_EQ(messageTexts(), QStringList{u"The order has been cancelled"_s});
    // The task can end before the refreshed list has arrived, so the new status is waited for.
    settleUntil([&] { return model->data(model->index(1), OrderListModel::StatusTextRole) == u"Cancelled"_s; });
    // The panel's own record changed too; 2 is the status that the cards show as cancelled.
    EXPECT_EQ(panel.orderStatus(u"2026010100008"_s), 2);
}

TEST_F(OrdersTest, theHeldListServesASecondVisitAndGoesAtSignOut)
{
    {
        // The inner scope destroys the first page before the second opens, so the list has to live
        // in the provider and not in a page.
        auto first = openPage();
        EXPECT_EQ(first->rowCount(), 2);
    }
    EXPECT_EQ(orderFetches(), 1);
    {
        auto second = openPage();
        EXPECT_EQ(second->rowCount(), 2);
        EXPECT_EQ(second->screen(), OrderListModel::Screen::List);
    }
    EXPECT_EQ(orderFetches(), 1) << "the second visit sends nothing";

    state.logout();
    // The held list must go with the account, or the next one to sign in would see these orders.
    EXPECT_FALSE(providers::container().read(pannel::ordersProvider).value.hasValue()) << "dropped at sign-out";
    {
        OrderListModel signedOut;
        // No wait is needed: without a sign-in the screen is settled as soon as the page is
        // attached.
        signedOut.attach(seams());
        EXPECT_EQ(signedOut.screen(), OrderListModel::Screen::SignedOut);
    }
    state.login(u"access-2"_s);
    auto next = openPage();
    // Going from 1 to 2 also shows that the signed-out page sent nothing.
    EXPECT_EQ(orderFetches(), 2) << "the next account fetches its own list";
    EXPECT_EQ(panel.requestsTo("/api/v1/user/order/fetch").last().header("Authorization"), "access-2");
}

TEST_F(OrdersTest, aFailedRefreshReplacesTheListWithTheFailureView)
{
    auto model = openPage();
    // Scripted after the page has opened, so the first fetch succeeds and only the refresh fails.
    panel.scriptOrderList(testing_support::FakeResponse::json(R"({"status":"fail","message":"no"})", 500));
    model->refresh();
    // Read before any event runs, so refresh() must set the flag itself before returning.
    EXPECT_TRUE(model->isRefreshing());
    EXPECT_EQ(model->screen(), OrderListModel::Screen::List) << "the list stays while the refresh runs";
    settleUntil([&] { return model->screen() == OrderListModel::Screen::Failed; });
    EXPECT_EQ(model->errorTitle(), u"Failed to load orders"_s);
    // The two orders loaded earlier are dropped, not kept behind the failure view.
    EXPECT_EQ(model->rowCount(), 0);
}

// A double click, or the other button while one runs, does not run an
// order's action again: one cancel, one payment page, and the card's
// buttons are off meanwhile (those of the other orders stay on).
TEST_F(OrdersTest, anOrdersActionsRunOneAtATime)
{
    using testing_support::FakeResponse;
    using testing_support::RecordedRequest;
    constexpr const char *cancelPath = "/api/v1/user/order/cancel";
    constexpr const char *detailPath = "/api/v1/user/order/detail";
    // These three follow the panel's own two orders and become rows 2, 3 and 4, which the table
    // below relies on.
    panel.putOrder(R"({"trade_no":"P1","total_amount":3000,"status":0,"period":"month_price","plan":{"name":"Pro"}})");
    panel.putOrder(R"({"trade_no":"D1","type":11,"status":0,"total_amount":500,"plan":{"name":"Tokyo"}})");
    panel.putOrder(R"({"trade_no":"D2","type":11,"status":0,"total_amount":500,"plan":{"name":"Osaka"}})");
    // Each answer takes a second; a cancel takes effect.
    panel.server().route("POST", cancelPath, [this](const RecordedRequest &request) {
        const pannel::Json body = pannel::Json::parse(request.body.toStdString());
        // The status changes when the request arrives, before the delayed answer leaves, so the
        // list fetched after the cancel already has it.
        panel.setOrderStatus(QString::fromStdString(body.value("trade_no", "")), 2);
        FakeResponse reply = FakeResponse::json(R"({"status":"success","message":"","data":true})");
        // The delay runs on the test's clock: the answer is held until time is advanced below.
        reply.delay = std::chrono::seconds(1);
        return reply;
    });
    panel.server().route("GET", detailPath, [](const RecordedRequest &) {
        // No machine_id here, so both dedicated orders are paid as new ones.
        FakeResponse reply = FakeResponse::json(R"({"status":"success","message":"","data":{"status":0}})");
        reply.delay = std::chrono::seconds(1);
        return reply;
    });
    auto model = openPage();
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model->rowCount(), 5);
    const auto enabled = [&](int row) {
        return model->data(model->index(row), OrderListModel::ActionsEnabledRole).toBool();
    };
    // Looks for the number in body and query together, so one helper serves the POST and the GET.
    // Counting per order means earlier rows do not disturb later ones. It is a plain text search,
    // so no trade number may be contained in another.
    const auto sentFor = [&](const char *path, const QString &tradeNo) {
        qsizetype count = 0;
        for (const RecordedRequest &request : panel.requestsTo(path)) {
            count += QByteArray(request.body + request.query()).contains(tradeNo.toUtf8()) ? 1 : 0;
        }
        return count;
    };

    struct Row
    {
        const char *name;
        int row;
        QString tradeNo;
        QStringList presses;
        qsizetype cancels;
        qsizetype details;
        qsizetype pages;
    };
    // Whichever button is pressed first wins. A cancel sends one cancel request and no detail; a
    // payment sends one detail request and opens one page. The second press adds nothing to any
    // count.
    const Row rows[] = {
        {"cancel twice", 1, u"2026010100008"_s, {u"cancel"_s, u"cancel"_s}, 1, 0, 0},
        {"pay during a cancel", 2, u"P1"_s, {u"cancel"_s, u"pay"_s}, 1, 0, 0},
        {"pay twice", 3, u"D1"_s, {u"pay"_s, u"pay"_s}, 0, 1, 1},
        {"cancel during a pay", 4, u"D2"_s, {u"pay"_s, u"cancel"_s}, 0, 1, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The fakes are shared by all rows, so the message and page counts must start from empty.
        messages->shown.clear();
        navigator->pushed.clear();
        // Makes sure the row index still means the intended order before anything is pressed.
        ASSERT_EQ(model->data(model->index(row.row), OrderListModel::NumberLineRole).toString(),
                  row.tradeNo.startsWith(u'D') ? u"Dedicated node · Order No.: "_s + row.tradeNo
                                               : u"Order No.: "_s + row.tradeNo);
        ASSERT_TRUE(enabled(row.row));
        // The presses follow each other with no event in between, so the block must be in place as
        // soon as the first call returns.
        for (const QString &press : row.presses) {
            if (press == u"cancel"_s) {
                model->cancelOrder(row.row);
            } else {
                model->payOrder(row.row);
            }
        }
        // Off for the whole time the action runs, not just for the button that was pressed.
        EXPECT_FALSE(enabled(row.row));
        EXPECT_TRUE(enabled(0)) << "the other cards keep their buttons";
        // The request reaches the panel, whose answer is a second away.
        ASSERT_TRUE(testing_support::waitUntil(
            [&] { return sentFor(cancelPath, row.tradeNo) + sentFor(detailPath, row.tradeNo) > 0; }));
        time->advance(std::chrono::seconds(1));
        // The buttons come back once the action has ended. That holds after a cancel as well,
        // because a cancelled order with a trade number keeps its actions enabled.
        settleUntil([&] { return enabled(row.row); });
        // Checked after the action is over, so a second press that was only postponed would be
        // counted.
        EXPECT_EQ(sentFor(cancelPath, row.tradeNo), row.cancels);
        EXPECT_EQ(sentFor(detailPath, row.tradeNo), row.details);
        EXPECT_EQ(navigator->pushed.size(), row.pages);
        if (row.cancels > 0) {
            EXPECT_EQ(messageTexts(), QStringList{u"The order has been cancelled"_s});
            // Read without a further wait, so the refreshed list has to be in by the time the
            // buttons are back.
            EXPECT_EQ(model->data(model->index(row.row), OrderListModel::StatusTextRole).toString(), u"Cancelled"_s);
        } else {
            // A payment that goes through is silent; opening the page is its only visible result.
            EXPECT_TRUE(messages->shown.isEmpty());
        }
    }
}

} // namespace
