// The page models against the loopback panel: the buy page (selection,
// terms, the order and its recovery), the renew and refund sheets, the
// machine page and the tab. Every list model runs under the model tester.
#include "common/constants.h"
#include "markdown_references.h"
#include "page_fixture.h"
#include "pannel/dedicated/dedicated_card.h"
#include "pannel/dedicated/dedicated_constants.h"
#include "pannel/dedicated/dedicated_machine_detail_model.h"
#include "pannel/dedicated/dedicated_overview_model.h"
#include "pannel/dedicated/dedicated_purchase_model.h"
#include "pannel/dedicated/dedicated_refund_sheet.h"
#include "pannel/dedicated/dedicated_renew_sheet.h"
#include "pannel/dedicated/dedicated_terms_sheet.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace pannel::dedicated;
using dedicated_testing::Json;
using dedicated_testing::machineJson;
using testing_support::FakeResponse;

namespace {

// A reply that breaks the connection instead of answering, which the client sees as a lost
// connection and not as an HTTP status.
FakeResponse dropped()
{
    FakeResponse reply;
    reply.drop = true;
    return reply;
}

// The panel stores the order but the reply is lost. The client's network
// layer sends a request again once when a kept-alive connection closes
// without an answer; that second try is lost too.
void loseOrderReply(testing_support::FakePanel &panel, const QByteArray &route)
{
    // The last argument differs on purpose: the first try stores the order, the repeated one does
    // not. Storing both would leave two new orders, and recovery could no longer name a single
    // one.
    panel.scriptDedicated("POST", route, dropped(), 1, true);
    panel.scriptDedicated("POST", route, dropped(), 1, false);
}

// Builds regions r0, r1 and so on, all in Tokyo. The region at the index given by unavailable is
// marked as such, and the default of -1 matches none. For example, regionsJson(3, 1) gives r0 and
// r2 open and r1 closed; the open ones carry no flag at all, so a missing flag has to count as
// available.
QByteArray regionsJson(int count, int unavailable = -1)
{
    QByteArray json = "[";
    for (int i = 0; i < count; ++i) {
        json += QByteArray(i ? "," : "") + R"({"id":"r)" + QByteArray::number(i)
                + R"(","city":"Tokyo","country_code":"JP")" + (i == unavailable ? R"(,"available":false)" : "") + "}";
    }
    return json + "]";
}

// Goes through the same JSON reading as an offer sent by the panel, so defaults for missing fields
// apply in these tests too.
DedicatedOffer offerOf(const QByteArray &json)
{
    return DedicatedOffer::fromJson(Json::parse(json.toStdString()));
}

// Tests of the buy page against a catalog with terms version 3. The constructor loads it through
// the notifier before a model exists, so each test starts from known terms. Tests that need a
// different catalog set it on the panel afterwards, and the model learns of it only when it
// refreshes.
class BuyPageTest : public dedicated_testing::PageTest
{
protected:
    BuyPageTest()
    {
        // offerJson is declared further down but already has its value here, because member
        // initializers run before the constructor body.
        panel.setDedicatedCatalog(R"({"offers":[)" + offerJson + R"(],"terms_version":3,"setup_fee":1000})");
        run(notifier()->refreshCatalog());
    }

    // Opens a buy page on the given offer, or on offerJson when the argument is empty. The caller
    // owns the model. The testers belong to the fixture, so opening a second page replaces them
    // and the first page's lists are no longer checked.
    std::unique_ptr<DedicatedPurchaseModel> open(const QByteArray &json = {})
    {
        // The model gets a default-built catalog beside the offer, so the terms version 3 that the
        // tests agree to has to come from the catalog the notifier loaded.
        const DedicatedOffer offer = offerOf(json.isEmpty() ? offerJson : json);
        auto model = std::make_unique<DedicatedPurchaseModel>(offer, DedicatedCatalog(), context());
        // The connection has no context object and lasts as long as the model. The lambda uses the
        // fixture, which outlives models held in a test body.
        QObject::connect(model.get(), &DedicatedPurchaseModel::message,
                         [this](const QString &text) { messages.append(text); });
        // Fatal mode ends the whole test program on a broken model signal or index, so such a
        // fault shows up as an abort and not as a failed expectation.
        regionTester = std::make_unique<QAbstractItemModelTester>(
            model->regions(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        periodTester = std::make_unique<QAbstractItemModelTester>(
            model->periods(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        return model;
    }

    // The offer's default region is r1, the very one regionsJson(3, 1) marks unavailable, so a
    // page that just took the default would start on a region that cannot be bought. Prices are in
    // cents: 1990 is ¥19.90.
    QByteArray offerJson = R"({"id":5,"name":"Premium","provider":"lightsail","region":"r1",)"
                           R"("prices":{"monthly":1990,"yearly":19900},"regions":)"
                           + regionsJson(3, 1) + "}";
    std::unique_ptr<QAbstractItemModelTester> regionTester;
    std::unique_ptr<QAbstractItemModelTester> periodTester;
};

// Checks the starting choice and what buying needs: a selected region and an agreement. The first
// offer has both after toggleAgree; the second has no region left to choose, so agreeing alone
// does not enable it.
TEST_F(BuyPageTest, selectionStartsOnAnAvailableRegionAndTheShortestPeriod)
{
    const auto model = open();
    ASSERT_TRUE(model->selectedRegion());
    EXPECT_EQ(model->selectedRegion()->id, u"r0"_s) << "the default region is unavailable";
    EXPECT_EQ(model->selectedPeriod(), DedicatedPeriod::monthly);
    EXPECT_EQ(model->priceText(), u"¥19.90"_s);
    // The period tile drops the trailing zero of the same 1990 cents that the total above prints
    // with two decimals, so the two texts come from different formats.
    EXPECT_EQ(model->periods()->value(0, "priceText"), u"¥19.9"_s);
    EXPECT_FALSE(model->canBuy()) << "not agreed";
    model->toggleAgree(true);
    EXPECT_EQ(model->agreedTermsVersion(), 3);
    EXPECT_TRUE(model->canBuy());
    model->selectRegion(u"r1"_s);
    EXPECT_EQ(model->selectedRegion()->id, u"r0"_s) << "an unavailable tile cannot be chosen";

    // The only region is closed and no default is named, so the selection stays empty. With just a
    // yearly price, yearly is also the shortest period on offer.
    const auto none = open(R"({"id":6,"prices":{"yearly":100},"regions":[{"id":"a","available":false}]})");
    EXPECT_FALSE(none->selectedRegion());
    none->toggleAgree(true);
    EXPECT_FALSE(none->canBuy());
    EXPECT_EQ(none->selectedPeriod(), DedicatedPeriod::yearly);
}

// The cut follows the position of the selection: r2 is the third of nine, so six rows and the
// button text remain; r7 is the eighth and would be hidden, so all nine show and the button text
// goes away.
TEST_F(BuyPageTest, regionsAreCutAtSixUnlessTheSelectionLiesBeyond)
{
    const QByteArray nine = R"({"id":7,"prices":{"monthly":100},"regions":)" + regionsJson(9) + "}";
    const auto model = open(nine);
    model->selectRegion(u"r2"_s);
    EXPECT_EQ(model->regions()->rowCount(), 6);
    EXPECT_EQ(model->showAllText(), u"Show all 9"_s);
    model->selectRegion(u"r7"_s);
    EXPECT_EQ(model->regions()->rowCount(), 9);
    EXPECT_EQ(model->showAllText(), QString());
    // Back on r0 the selection no longer forces the full list, so the nine rows after the next
    // call come from showAllRegions itself.
    model->selectRegion(u"r0"_s);
    model->showAllRegions();
    EXPECT_EQ(model->regions()->rowCount(), 9);
}

// The agreement is tied to a version. It was given for version 3, and the submit refreshes the
// catalog before ordering, finds 4 and stops there.
TEST_F(BuyPageTest, newerTermsClearTheAgreementAndSendNothing)
{
    const auto model = open();
    model->toggleAgree(true);
    // Set after the page is open and not refreshed here, so the model can learn of version 4 only
    // through the refresh inside submitTask.
    panel.setDedicatedCatalog(R"({"offers":[)" + offerJson + R"(],"terms_version":4})");
    finish(model->submitTask());
    EXPECT_EQ(messages,
              QStringList{u"The terms of service have been updated to version 4. Please read and agree again."_s});
    EXPECT_FALSE(model->isAgreed());
    EXPECT_FALSE(model->isSubmitting());
    EXPECT_EQ(requestsOf("/order"), 0);
}

// Follows a terms failure through the page and its sheet: the panel's text appears in both, buying
// is blocked even though the user had agreed, and a successful retry in the sheet clears the
// page's error as well.
TEST_F(BuyPageTest, termsAnsweredWith422DisableBuyingUntilTheyLoad)
{
    const auto model = open();
    model->toggleAgree(true);
    panel.scriptDedicated("GET", "/terms", FakeResponse::json(R"({"message":"Terms are being revised"})", 422));
    // The handler answers nothing, so the sheet stays open and the test can drive its model by
    // hand.
    dialogs->onShow = [](const QString &, QObject *, dedicated_testing::FakeDialogHandle &) {};
    // The task ends only once the sheet is closed, so it is watched instead of run to its end;
    // waiting for it here would leave no chance to press retry or agree.
    testing_support::TaskWatch open(model->openTermsTask());
    settle();
    ASSERT_EQ(dialogs->shown, QStringList{routes::termsSheet});
    auto *sheet = qobject_cast<DedicatedTermsSheetModel *>(dialogs->models.first());
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isFailed());
    EXPECT_EQ(sheet->message(), u"Terms are being revised"_s);
    EXPECT_FALSE(sheet->canAgree());
    EXPECT_EQ(model->termsError(), u"Terms are being revised"_s);
    EXPECT_FALSE(model->canBuy());

    // Replaces the panel's standing terms. The scripted 422 has been used up by the first load, so
    // the retry gets this answer.
    panel.setDedicatedTerms(R"({"version":4,"content":"  # Terms  "})");
    sheet->retry();
    settle();
    EXPECT_EQ(sheet->versionText(), u"Version 4"_s);
    EXPECT_EQ(model->termsError(), QString());
    sheet->agree();
    settle();
    ASSERT_TRUE(open.done());
    // The catalog still says version 3. What counts is the version the user was shown, so agreeing
    // in the sheet records 4.
    EXPECT_EQ(model->agreedTermsVersion(), 4) << "the version shown in the sheet";
    EXPECT_TRUE(model->canBuy());
}

// The payment page gets everything it shows as arguments: the trade number from the panel, the
// amount as 19.9 and not as 1990 cents, and a name put together from country, city and period.
TEST_F(BuyPageTest, anOrderOpensItsPayment)
{
    const auto model = open();
    model->toggleAgree(true);
    finish(model->submitTask());
    ASSERT_EQ(navigator->routes(), QStringList{routes::paymentPage});
    const QVariantMap arguments = navigator->pushed.first().second;
    EXPECT_EQ(arguments.value(routes::tradeNoArgument), panel.createdDedicatedOrders().first());
    EXPECT_DOUBLE_EQ(arguments.value(routes::amountArgument).toDouble(), 19.9);
    EXPECT_EQ(arguments.value(routes::nameArgument), u"Dedicated node · Japan · Tokyo · Monthly"_s);
    EXPECT_EQ(arguments.value(routes::kindArgument), u"dedicatedNew"_s);
    // The request carries the selected region r0, not the offer's default r1.
    EXPECT_EQ(bodyOf(panel.dedicatedRequests("/order").first())["region"], "r0");
}

// The whole recovery path: the orders known before the attempt are read, the reply is lost, and
// the search then finds one new match. The user is asked before the payment opens, and no second
// order is sent.
TEST_F(BuyPageTest, aLostReplyWithOneNewOrderOffersToPayThatOrder)
{
    // Puts 30 s between the two clocks. A strict comparison of the order's creation time with the
    // start of the attempt could miss an order that was just created.
    clockSkew = 30;
    const auto model = open();
    model->toggleAgree(true);
    loseOrderReply(panel, "/order");
    dialogs->onShow = [](const QString &name, QObject *shown, dedicated_testing::FakeDialogHandle &) {
        if (name == routes::foundOrderDialog) {
            // The dialog's model arrives as a plain QObject, so the answer is called by name. A
            // renamed or no longer invokable method would still compile and simply not be called.
            QMetaObject::invokeMethod(shown, "answerFoundOrder", Q_ARG(bool, true));
        }
    };
    finish(model->submitTask());
    settle();
    ASSERT_EQ(panel.createdDedicatedOrders().size(), 1);
    EXPECT_EQ(dialogs->shown, QStringList{routes::foundOrderDialog});
    // The name and line come from the found order and the chosen period, so the user can recognise
    // the purchase before paying for it.
    EXPECT_EQ(model->foundOrderName(), u"Premium"_s);
    EXPECT_EQ(model->foundOrderLine(), u"Monthly · ¥19.90"_s);
    ASSERT_EQ(navigator->routes(), QStringList{routes::paymentPage});
    EXPECT_EQ(navigator->pushed.first().second.value(routes::tradeNoArgument), panel.createdDedicatedOrders().first());
    EXPECT_EQ(panel.createdDedicatedOrders().size(), 1) << "never ordered twice";
    EXPECT_FALSE(model->isSubmitting());
}

// Without the list of orders from before the attempt, a match found afterwards might be an older
// order. So nothing is offered for payment; the user gets a warning and is sent to the order list.
TEST_F(BuyPageTest, aLostReplyWithoutTheEarlierOrdersOpensTheOrderList)
{
    const auto model = open();
    model->toggleAgree(true);
    // This answers the read made before the order is sent. The lost reply scripted below then
    // leaves the outcome open.
    panel.scriptOrderList(FakeResponse::json(R"({"message":"busy"})", 500));
    loseOrderReply(panel, "/order");
    finish(model->submitTask());
    EXPECT_EQ(messages, QStringList{u"Your order may already have been created. Please check below first to avoid "
                                    u"ordering twice."_s});
    EXPECT_EQ(navigator->routes(), QStringList{routes::orderRecordPage});
    EXPECT_TRUE(dialogs->shown.isEmpty());
}

// A 400 is a definite refusal: the panel's own text is shown, and neither a payment page nor the
// order list opens.
TEST_F(BuyPageTest, aRefusedOrderShowsThePanelsMessage)
{
    const auto model = open();
    model->toggleAgree(true);
    panel.scriptDedicated("POST", "/order", FakeResponse::json(R"({"message":"Region sold out"})", 400));
    finish(model->submitTask());
    EXPECT_EQ(messages, QStringList{u"Region sold out"_s});
    EXPECT_TRUE(navigator->pushed.isEmpty());
}

// The page goes away while submitTask is waiting for the catalog. The task must still come to its
// end without touching the destroyed model, and must not order for a page that is closed.
TEST_F(BuyPageTest, aPageClosedDuringTheRefreshSendsNoOrder)
{
    auto model = open();
    model->toggleAgree(true);
    // A scripted reply is sent as it stands, so it needs the full envelope with status and data,
    // while setDedicatedCatalog takes just the inner part. Terms version 3 equals the agreed one,
    // so the closed page is the only reason left to stop.
    FakeResponse slow = FakeResponse::json(R"({"status":"success","message":"","data":{"offers":[)" + offerJson
                                           + R"(],"terms_version":3}})");
    slow.delay = 5s;
    panel.scriptDedicated("GET", "/offers", slow);
    testing_support::TaskWatch submit(model->submitTask());
    settle();
    // The five-second reply is still outstanding here, so the coroutine is suspended inside the
    // model's work when the model is destroyed.
    model.reset();
    advance(5s);
    ASSERT_TRUE(submit.done());
    EXPECT_EQ(requestsOf("/order"), 0);
    EXPECT_TRUE(navigator->pushed.isEmpty());
}

// Tests of the renewal sheet for machine 42, which may be priced for any set of periods.
class RenewSheetTest : public dedicated_testing::PageTest
{
protected:
    // The same machine is given to the sheet and listed on the panel, so a refresh during a submit
    // finds it with the prices the sheet shows. As on the buy page, a later call replaces the
    // tester of the earlier sheet.
    std::unique_ptr<DedicatedRenewSheetModel> open(const QByteArray &prices)
    {
        const DedicatedMachine machine = DedicatedMachine::fromJson(
            Json::parse(machineJson(42, "active", R"("renew_prices":)" + prices).toStdString()));
        panel.setDedicatedMachines("[" + machineJson(42, "active", R"("renew_prices":)" + prices) + "]");
        auto model = std::make_unique<DedicatedRenewSheetModel>(machine, u"Japan"_s, context());
        tester = std::make_unique<QAbstractItemModelTester>(model->periods(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        return model;
    }
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// Without a price there is nothing to pay: the price reads "--", there are no columns, and
// agreeing does not enable payment. One period takes one column and five take two.
TEST_F(RenewSheetTest, periodsPricesAndTheTermsVersion)
{
    const auto yearly = open(R"({"yearly":9900})");
    EXPECT_EQ(yearly->period(), DedicatedPeriod::yearly);
    EXPECT_EQ(yearly->priceText(), u"¥99.00"_s);
    EXPECT_EQ(yearly->periods()->columns(), 1);
    const auto unpriced = open("{}");
    EXPECT_EQ(unpriced->priceText(), u"--"_s);
    EXPECT_EQ(unpriced->periods()->columns(), 0);
    unpriced->toggleAgree(true);
    EXPECT_FALSE(unpriced->canPay());

    yearly->toggleAgree(true);
    // No catalog has been loaded, so the agreement is recorded for version 0. The submit then
    // loads version 2 and treats the difference as new terms, clearing the agreement before a
    // renewal is sent.
    EXPECT_EQ(yearly->agreedTermsVersion(), 0) << "no catalog loaded";
    panel.setDedicatedCatalog(R"({"offers":[],"terms_version":2})");
    finish(yearly->submitTask());
    EXPECT_EQ(yearly->error(), u"The terms of service have been updated to version 2. Please read and agree again."_s);
    EXPECT_FALSE(yearly->isAgreed());
    EXPECT_EQ(requestsOf("/renew"), 0);

    const auto five = open(R"({"monthly":1,"quarterly":2,"yearly":3,"two_yearly":4,"three_yearly":5})");
    EXPECT_EQ(five->periods()->columns(), 2);
}

// Four outcomes of an attempt that may have worked: earlier orders unknown and several matches
// both lead to the order list, one match asks the user, and no match shows the failure. The cases
// share one panel, so orders left by earlier ones stay there, and only the list read before each
// attempt keeps them out of the search.
TEST_F(RenewSheetTest, uncertainFailuresFindTheOrderOrSendToTheList)
{
    panel.setDedicatedCatalog(R"({"offers":[],"terms_version":0})");
    const auto withoutKnown = open(R"({"monthly":990})");
    withoutKnown->toggleAgree(true);
    panel.scriptOrderList(FakeResponse::json("{}", 500));
    loseOrderReply(panel, "/renew");
    finish(withoutKnown->submitTask());
    EXPECT_EQ(withoutKnown->outcome().kind, DedicatedRenewOutcome::Kind::openOrders);

    // A second matching order appears between the attempt and the search.
    const auto two = open(R"({"monthly":990})");
    two->toggleAgree(true);
    int fetches = 0;
    // Keeps the original fetcher for the wrapper to call. Calling environment.pendingOrdersFetcher
    // from inside the wrapper would call the wrapper again.
    const PendingOrdersFetcher fetch = environment.pendingOrdersFetcher;
    environment.pendingOrdersFetcher = [&, fetch](QString token) {
        // Fetch 1 is the list before the attempt and fetch 2 the search after it. Adding X1 only
        // at the second makes it count as new; added earlier it would be known and leave a single
        // match. Its type, status, amount 990, plan and time all fit.
        if (++fetches == 2) {
            panel.putOrder(R"({"trade_no":"X1","type":11,"status":0,"total_amount":990,"created_at":)"
                           + QByteArray::number(panel.panelNow()) + R"(,"plan":{"name":"Premium"}})");
        }
        return fetch(std::move(token));
    };
    loseOrderReply(panel, "/renew");
    finish(two->submitTask());
    EXPECT_EQ(two->outcome().kind, DedicatedRenewOutcome::Kind::openOrders);
    // The wrapper counts on and refers to a local of this test, so it is taken out before the next
    // case runs.
    environment.pendingOrdersFetcher = fetch;

    const auto one = open(R"({"monthly":990})");
    one->toggleAgree(true);
    // Answers false, so the one order found is not paid. That is the user's choice and not a
    // failure, which is why no error text is left behind.
    dialogs->onShow = [](const QString &, QObject *shown, dedicated_testing::FakeDialogHandle &) {
        QMetaObject::invokeMethod(shown, "answerFoundOrder", Q_ARG(bool, false));
    };
    loseOrderReply(panel, "/renew");
    finish(one->submitTask());
    settle();
    EXPECT_EQ(dialogs->shown, QStringList{routes::foundOrderDialog});
    EXPECT_EQ(one->outcome().kind, DedicatedRenewOutcome::Kind::none) << "cancelled: the sheet stays open";
    EXPECT_FALSE(one->isSubmitting());
    EXPECT_EQ(one->error(), QString());

    const auto none = open(R"({"monthly":990})");
    none->toggleAgree(true);
    // A 502 is uncertain, so the search does run, but nothing was stored this time. With no new
    // order the panel's text is what remains to show.
    panel.scriptDedicated("POST", "/renew", FakeResponse::json(R"({"message":"Try later"})", 502));
    finish(none->submitTask());
    EXPECT_EQ(none->error(), u"Try later"_s) << "uncertain, but no new order";
}

// After a definite refusal the sheet stays usable, keeps the agreement and reloads the machine
// list, since the refusal may mean that the machine has changed. A message of blanks counts as no
// message and gives the general text.
TEST_F(RenewSheetTest, definiteFailuresSayWhyAndRefreshTheMachineList)
{
    panel.setDedicatedCatalog(R"({"offers":[],"terms_version":0})");
    const struct
    {
        const char *name;
        FakeResponse answer;
        QString error;
    } cases[] = {
        {"refused with a text", FakeResponse::json(R"({"message":"This node cannot be renewed"})", 400),
         u"This node cannot be renewed"_s},
        {"refused without one", FakeResponse::json(R"({"message":" "})", 422),
         u"Failed to create order, please try again later"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // context() hands out the fixture's page, and the model of the last round is gone by now,
        // so each round gets a page of its own.
        page = pannel::PageLifetime();
        const auto model = open(R"({"monthly":990})");
        model->toggleAgree(true);
        // The panel's list has moved on since the sheet opened.
        panel.setDedicatedMachines("[" + machineJson(42, "blocked", R"("renew_prices":{"monthly":990})") + "]");
        const qsizetype fetches = requestsOf("/fetch");
        // Both lists are fetched from a route ending in /fetch, so the order list is counted by
        // its full path to keep it apart from the machine list above.
        const qsizetype orderLists = panel.requestsTo("/api/v1/user/order/fetch").size();
        panel.scriptDedicated("POST", "/renew", c.answer);
        finish(model->submitTask());
        EXPECT_EQ(model->error(), c.error);
        EXPECT_FALSE(model->isSubmitting());
        EXPECT_TRUE(model->isAgreed());
        EXPECT_TRUE(model->canPay()) << "the user may try again";
        EXPECT_EQ(model->outcome().kind, DedicatedRenewOutcome::Kind::none);
        EXPECT_TRUE(dialogs->shown.isEmpty());
        EXPECT_EQ(requestsOf("/fetch"), fetches + 1) << "the machine list is refreshed";
        // The panel was switched to blocked after the sheet opened, so finding that status in the
        // notifier shows that the refresh took effect and was not merely sent.
        const std::optional<DedicatedMachine> machine = notifier()->state().machine(42);
        ASSERT_TRUE(machine);
        EXPECT_EQ(machine->status, DedicatedStatus::blocked);
        EXPECT_EQ(panel.requestsTo("/api/v1/user/order/fetch").size(), orderLists + 1)
            << "the orders before the attempt only: no search for a new order";
        panel.setDedicatedMachines("[" + machineJson(42, "active", R"("renew_prices":{"monthly":990})") + "]");
    }
}

// Two ways to stop before anything is ordered, each with its own text: a failed catalog gives the
// general one, a missing token the one about creating the order. Both leave the sheet ready for
// another try.
TEST_F(RenewSheetTest, aFailedCatalogOrAMissingTokenStopsBeforeTheRenewal)
{
    panel.setDedicatedCatalog(R"({"offers":[],"terms_version":0})");
    const auto model = open(R"({"monthly":990})");
    model->toggleAgree(true);
    panel.scriptDedicated("GET", "/offers", FakeResponse::json("{}", 500));
    finish(model->submitTask());
    EXPECT_EQ(model->error(), u"Something went wrong. Please try again."_s);
    EXPECT_FALSE(model->isSubmitting());
    EXPECT_TRUE(model->isAgreed());
    EXPECT_EQ(requestsOf("/renew"), 0);

    // Signed out while the catalog loaded: the sheet's own read of the
    // token finds none.
    int reads = 0;
    const TokenSource token = environment.token;
    // The first read serves the catalog request and the second is the sheet's own, so only the
    // latter finds no token. The captures of a coroutine lambda live in the closure and not in the
    // coroutine's frame, so the closure has to outlast the task.
    environment.token = [&reads, token]() -> QCoro::Task<std::optional<QString>> {
        if (++reads > 1) {
            co_return std::nullopt;
        }
        auto read = token();
        co_return co_await std::move(read);
    };
    finish(model->submitTask());
    environment.token = token;
    // Exactly two reads show that the sheet got past the catalog and stopped at its own token, not
    // earlier.
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(model->error(), u"Failed to create order, please try again later"_s);
    EXPECT_FALSE(model->isSubmitting());
    EXPECT_EQ(model->outcome().kind, DedicatedRenewOutcome::Kind::none);
    EXPECT_EQ(requestsOf("/renew"), 0);

    // Changing the agreement clears the line; the next submit goes through.
    model->toggleAgree(false);
    model->toggleAgree(true);
    EXPECT_EQ(model->error(), QString());
    // The token source is back to normal, so this submit proves that the two failures left no
    // state behind that blocks a renewal.
    finish(model->submitTask());
    EXPECT_EQ(requestsOf("/renew"), 1);
    EXPECT_EQ(model->outcome().kind, DedicatedRenewOutcome::Kind::pay);
}

// Tests of the refund sheet for machine 42, from the quote to the confirmed refund.
class RefundSheetTest : public dedicated_testing::PageTest
{
protected:
    // Returns the sheet after its first quote request has finished, whether it succeeded or not.
    // The quote and any environment change must therefore be set up before the call.
    std::unique_ptr<DedicatedRefundSheetModel> open()
    {
        const DedicatedMachine machine =
            DedicatedMachine::fromJson(Json::parse(machineJson(42, "active").toStdString()));
        auto model = std::make_unique<DedicatedRefundSheetModel>(machine, u"Japan · Premium"_s, context());
        model->start();
        settle();
        return model;
    }
};

// The quote has no amount for the time used; it is what remains after the rest. In the first row
// 10000 - 1000 - 6000 = 3000, shown as ¥30.00 with a minus sign. In the others nothing remains and
// that line is empty, while a fee of 0 is still shown.
TEST_F(RefundSheetTest, quoteBreakdownsAndDenials)
{
    const struct
    {
        QByteArray quote;
        QString paid, used, fee, refund;
    } cases[] = {
        {R"({"refundable":true,"paid_amount":10000,"setup_fee":1000,"refund_amount":6000,"used_days":9})", u"¥100.00"_s,
         u"\u2212¥30.00"_s, u"\u2212¥10.00"_s, u"¥60.00"_s},
        {R"({"refundable":true,"paid_amount":10000,"setup_fee":1000,"refund_amount":9000})", u"¥100.00"_s, QString(),
         u"\u2212¥10.00"_s, u"¥90.00"_s},
        {R"({"refundable":true,"paid_amount":5000,"setup_fee":0,"refund_amount":5000})", u"¥50.00"_s, QString(),
         u"\u2212¥0.00"_s, u"¥50.00"_s},
    };
    for (const auto &c : cases) {
        panel.setDedicatedRefundQuote(c.quote);
        const auto model = open();
        ASSERT_TRUE(model->isQuoted()) << c.quote.constData();
        EXPECT_EQ(model->paidText(), c.paid);
        EXPECT_EQ(model->usedText(), c.used);
        EXPECT_EQ(model->feeText(), c.fee);
        EXPECT_EQ(model->refundText(), c.refund);
    }
    // A known reason has its own text; a refusal without a reason falls back to a general one, as
    // the next quote shows.
    panel.setDedicatedRefundQuote(R"({"refundable":false,"deny_reason":"terminated"})");
    const auto denied = open();
    EXPECT_TRUE(denied->isDenied());
    EXPECT_EQ(denied->denyText(), u"This dedicated node is out of service and cannot be refunded"_s);
    panel.setDedicatedRefundQuote(R"({"refundable":false})");
    EXPECT_EQ(open()->denyText(), u"A refund is not available right now"_s);
}

// A failed quote can be asked for again in place. After the confirmed refund the sheet asks to
// close, the balance is reloaded, and the machine is followed until the list drops it.
TEST_F(RefundSheetTest, aFailedQuoteRetriesAndARefundIsWatchedUntilGone)
{
    panel.scriptDedicated("GET", "/refund-quote", FakeResponse::json("{}", 500));
    const auto model = open();
    EXPECT_TRUE(model->isLoadFailed());
    model->retry();
    // Checked before the event loop runs, so retry itself must switch to loading and not wait for
    // the request to start.
    EXPECT_TRUE(model->isLoading());
    settle();
    ASSERT_TRUE(model->isQuoted());

    // The machine has to be in the notifier's list before the refund. Its disappearance can only
    // be reported as a removal if it was known first.
    panel.setDedicatedMachines("[" + machineJson(42, "active") + "]");
    run(notifier()->refreshMachines());
    QSignalSpy closed(model.get(), &DedicatedRefundSheetModel::closeRequested);
    finish(model->confirmTask());
    EXPECT_EQ(closed.size(), 1);
    EXPECT_EQ(model->refundedCents(), 6000);
    EXPECT_EQ(balanceReloads, 1);
    EXPECT_EQ(notices, (QList<Notice>{{DedicatedSyncOutcome::removed, u"Japan"_s}}))
        << "the forced refresh lists it no more";
}

// A refund that fails leaves the quote in place with an error line, so the user can try again. The
// sheet does not ask to close, no refunded amount is set and the balance is not reloaded.
TEST_F(RefundSheetTest, aFailedRefundKeepsTheSheetOnTheQuoteWithWhy)
{
    const struct
    {
        const char *name;
        std::optional<FakeResponse> answer;
        // A lost request is sent twice.
        int tries;
        QString error;
    } cases[] = {
        {"refused with a text", FakeResponse::json(R"({"message":"A refund is already being processed"})", 409), 1,
         u"A refund is already being processed"_s},
        {"connection lost", dropped(), 2, u"Something went wrong. Please try again."_s},
        {"signed out", std::nullopt, 0, u"Something went wrong. Please try again."_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        page = pannel::PageLifetime();
        const auto model = open();
        ASSERT_TRUE(model->isQuoted());
        QSignalSpy closed(model.get(), &DedicatedRefundSheetModel::closeRequested);
        const qsizetype refunds = requestsOf("/refund");
        const TokenSource token = environment.token;
        // The failure is prepared only after open(), because loading the quote needs the token too
        // and must succeed.
        if (c.answer) {
            panel.scriptDedicated("POST", "/refund", *c.answer, c.tries);
        } else {
            environment.token = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        }
        finish(model->confirmTask());
        // Put back only after the task has ended, so that its reads of the token see the
        // replacement and the next row's quote loads normally.
        environment.token = token;
        EXPECT_EQ(model->error(), c.error);
        EXPECT_FALSE(model->isBusy());
        EXPECT_TRUE(model->isQuoted()) << "still on the quote";
        EXPECT_EQ(closed.size(), 0);
        EXPECT_EQ(model->refundedCents(), std::nullopt);
        EXPECT_EQ(balanceReloads, 0);
        // Counts what reached the panel: one request for the refusal, two for the lost connection
        // because of the automatic repeat, and none without a token.
        EXPECT_EQ(requestsOf("/refund"), refunds + c.tries);
    }
}

// Tests of the machine page, whose models look up their machine by id in the notifier's list.
class MachinePageTest : public dedicated_testing::PageTest
{ };

// Machine 7 is not on the panel. That can only be said once a list has loaded, so the page shows a
// spinner first, then gone after a good answer or failed after a bad one.
TEST_F(MachinePageTest, spinnerUntilTheFirstRefreshThenGoneOrError)
{
    DedicatedMachineDetailModel model(7, context());
    // Creating the model is enough to set the refresh interval to 15 s; startTask has not run yet.
    EXPECT_EQ(notifier()->currentInterval(), common::Duration(15s));
    EXPECT_TRUE(model.showsSpinner());
    finish(model.startTask());
    EXPECT_TRUE(model.isGone());
    EXPECT_FALSE(model.showsSpinner());

    // Drops the list loaded by the first half, so that the failing request is again the first one.
    notifier()->reset();
    panel.scriptDedicated("GET", "/fetch", FakeResponse::json("{}", 500));
    DedicatedMachineDetailModel failing(7, context());
    finish(failing.startTask());
    EXPECT_TRUE(failing.isFailed());
}

// What the page shows depends on the status first. Machine 2 has a renewal price like machine 1
// but is blocked, so renewing is hidden. Machine 3 is being destroyed and has no sections. Machine
// 4 is blocked without a stated reason, which gives the text about an administrator.
TEST_F(MachinePageTest, sectionsFollowTheStatus)
{
    panel.setDedicatedMachines(
        "[" + machineJson(1, "active", R"("ipv4":"1.2.3.4","renew_prices":{"monthly":9})") + ","
        + machineJson(2, "blocked", R"("block_reasons":["expired"],"renew_prices":{"monthly":9})") + ","
        + machineJson(3, "destroying") + "," + machineJson(4, "blocked") + "]");
    // The list is loaded before the models are built, so they can be read at once without a start.
    run(notifier()->refreshMachines());
    const struct
    {
        qint64 id;
        QStringList sections;
        bool renew;
    } cases[] = {
        {1, {u"ip"_s, u"usage"_s, u"actions"_s}, true},
        {2, {u"blockReason"_s, u"usage"_s, u"actions"_s}, false},
        {3, {}, false},
        {4, {u"blockReason"_s, u"usage"_s, u"actions"_s}, false},
    };
    for (const auto &c : cases) {
        DedicatedMachineDetailModel model(c.id, context());
        EXPECT_EQ(model.sections(), c.sections) << c.id;
        EXPECT_EQ(model.isRenewVisible(), c.renew) << c.id;
    }
    EXPECT_EQ(DedicatedMachineDetailModel(4, context()).reasonText(),
              u"The node was stopped by an administrator. Please contact support."_s);
}

// A successful request is not yet a changed address. The page stays pending, with the button off,
// until the machine list brings a time of change; from then on the cooldown is what keeps it off.
TEST_F(MachinePageTest, ipChangeStaysPendingUntilTheNewTimeAppears)
{
    panel.setDedicatedMachines("[" + machineJson(1, "active") + "]");
    run(notifier()->refreshMachines());
    DedicatedMachineDetailModel model(1, context());
    EXPECT_TRUE(model.isChangeIpEnabled());
    EXPECT_EQ(model.changeIpSubtitle(), u"3 left this month · Only IPv4 is changed"_s);
    // Nothing has to count down before a change, so no timer should be running.
    EXPECT_FALSE(model.isTicking());

    dialogs->onShow = [](const QString &, QObject *shown, dedicated_testing::FakeDialogHandle &) {
        QMetaObject::invokeMethod(shown, "answerChangeIp", Q_ARG(bool, true));
    };
    finish(model.changeIpTask());
    EXPECT_EQ(requestsOf("/change-ip"), 1);
    EXPECT_TRUE(model.isIpChangePending()) << "the list shows no time of change yet";
    EXPECT_FALSE(model.isChangeIpEnabled());

    // The panel reports the change as made just now, which ends the pending state and starts the
    // cooldown with one and the same refresh.
    panel.putDedicatedMachine(
        machineJson(1, "active", R"("ip_change_count":1,"ip_changed_at":)" + QByteArray::number(panel.panelNow())));
    run(notifier()->refreshMachines(true));
    settle();
    EXPECT_FALSE(model.isIpChangePending());
    EXPECT_TRUE(model.isTicking()) << "the cooldown counts down";
    EXPECT_TRUE(model.changeIpSubtitle().startsWith(u"Available again in "_s));
    EXPECT_EQ(notices, (QList<Notice>{{DedicatedSyncOutcome::ipUpdated, u"Japan"_s}}));
    // After an hour of virtual time the cooldown has run out, and the ticker has to stop by
    // itself; no new list is loaded here on purpose.
    advance(3600s);
    EXPECT_FALSE(model.isTicking()) << "cooldown over";
}

// Elapsed time needs a starting point. Machine 1 is being set up but has no started_at, so there
// is nothing to count; machine 2 started now, and 65 s later it reads 1:05.
TEST_F(MachinePageTest, tickerRunsOnlyWithAKnownSetupClock)
{
    panel.setDedicatedMachines(
        "[" + machineJson(1, "provisioning") + ","
        + machineJson(2, "provisioning",
                      R"("provisioning":{"started_at":)" + QByteArray::number(panel.panelNow()) + "}")
        + "]");
    run(notifier()->refreshMachines());
    EXPECT_FALSE(DedicatedMachineDetailModel(1, context()).isTicking());
    DedicatedMachineDetailModel clock(2, context());
    EXPECT_TRUE(clock.isTicking());
    advance(65s);
    EXPECT_EQ(clock.elapsedText(), u"1:05"_s);
}

// The switch follows the panel's answer and not the user's wish. Turning it off is refused with a
// 400, so it stays on, the refusal is sent as a message and the busy state ends.
TEST_F(MachinePageTest, autoRenewalShowsWhatThePanelAnswered)
{
    panel.setDedicatedMachines("[" + machineJson(1, "active", R"("auto_renewal_available":true)") + "]");
    run(notifier()->refreshMachines());
    DedicatedMachineDetailModel model(1, context());
    EXPECT_TRUE(model.isAutoRenewVisible());
    finish(model.setAutoRenewalTask(true));
    EXPECT_TRUE(model.autoRenew());
    EXPECT_EQ(model.autoRenewHint(), u"Charged from your balance 2 days before expiry"_s);
    panel.scriptDedicated("POST", "/auto-renewal", FakeResponse::json(R"({"message":"Not allowed"})", 400));
    QSignalSpy message(&model, &DedicatedMachineDetailModel::message);
    finish(model.setAutoRenewalTask(false));
    EXPECT_TRUE(model.autoRenew());
    ASSERT_EQ(message.size(), 1);
    EXPECT_EQ(message.first().first().toString(), u"Not allowed"_s);
    EXPECT_FALSE(model.isAutoRenewBusy());
}

// One list covers the texts for many states. Times are relative to the test clock: machine 2
// started 120 s ago with 20 minutes to go by, machine 3 started 3600 s ago and is past its 30, and
// machine 4 has no setup details, so its own 45 minutes are used.
TEST_F(MachinePageTest, machineTextsFollowTheMachine)
{
    const qint64 now = clock().toSecsSinceEpoch();
    const QByteArray tomorrow = QByteArray::number(now + 24 * 3600);
    const QByteArray started = QByteArray::number(now - 120);
    panel.setDedicatedMachines(
        "["
        // Active with a quota, a reset time, an expiry ahead and both addresses.
        + machineJson(1, "active",
                      R"("name":"[JP] Premium #3","ipv4":"1.2.3.4","ipv6":"2001:db8::1","used_bytes":1536,)"
                      R"("quota_bytes":1073741824,"quota_reset_at":)"
                          + tomorrow + R"(,"expired_at":)" + tomorrow + R"(,"created_at":)" + QByteArray::number(now))
        + ","
        // Setting up with a known clock, within its budget.
        + machineJson(2, "provisioning",
                      R"("provisioning":{"started_at":)" + started + R"(,"stage":"installing","budget_minutes":20})")
        + ","
        // Setting up past its budget.
        + machineJson(3, "provisioning",
                      R"("provisioning":{"started_at":)" + QByteArray::number(now - 3600) + R"(,"budget_minutes":30})")
        + ","
        // Setting up, nothing known of it: the machine's own budget.
        + machineJson(4, "pending", R"("provisioning_budget_minutes":45)")
        + ","
        // Blocked for expiry, expired yesterday, no quota.
        + machineJson(5, "blocked",
                      R"("block_reasons":["expired","quota"],"expired_at":)" + QByteArray::number(now - 2 * 24 * 3600))
        + "," + machineJson(6, "blocked", R"("block_reasons":["quota"])") + ","
        + machineJson(7, "blocked", R"("block_reasons":["banned","expired"])") + "," + machineJson(8, "failed") + "]");
    run(notifier()->refreshMachines());
    // Among several reasons one decides the icon: for machine 7 "banned" wins over "expired".
    // Being expired follows from the expiry time and not from the reason, so machine 5, two days
    // past it, is expired while machine 7, with no time given, is not. Rows without a stage or
    // reason list the defaults.
    const struct
    {
        qint64 id;
        QString quota;
        bool expired;
        QStringList hint;
        QString reasonIcon;
        DedicatedTone reasonTone;
        DedicatedStage stage;
    } cases[] = {
        {1, u"/ 1 GB"_s, false, {}, {}, DedicatedTone::danger, DedicatedStage::preparing},
        {2,
         {},
         false,
         {u"Usually done within 20 minutes"_s, u"You can leave this page. We will notify you when it is ready."_s},
         {},
         DedicatedTone::danger,
         DedicatedStage::installing},
        {3,
         {},
         false,
         {u"Taking longer than expected, still working on it. If it times out, you will be refunded in full "
          u"automatically."_s},
         {},
         DedicatedTone::danger,
         DedicatedStage::preparing},
        {4,
         {},
         false,
         {u"Usually done within 45 minutes"_s, u"You can leave this page. We will notify you when it is ready."_s},
         {},
         DedicatedTone::danger,
         DedicatedStage::preparing},
        {5, {}, true, {}, u"event_busy"_s, DedicatedTone::warning, DedicatedStage::preparing},
        {6, {}, false, {}, u"pause_circle"_s, DedicatedTone::danger, DedicatedStage::preparing},
        {7, {}, false, {}, u"block"_s, DedicatedTone::danger, DedicatedStage::preparing},
        {8, {}, false, {}, u"error"_s, DedicatedTone::danger, DedicatedStage::preparing},
    };
    for (const auto &c : cases) {
        DedicatedMachineDetailModel model(c.id, context());
        ASSERT_TRUE(model.isPresent()) << c.id;
        EXPECT_EQ(model.quotaText(), c.quota) << c.id;
        EXPECT_EQ(model.isExpired(), c.expired) << c.id;
        // The hint belongs to the progress section. For a machine without that section it is not
        // compared, so the empty lists in those rows check nothing.
        if (model.sections().contains(u"progress"_s)) {
            EXPECT_EQ(model.progressHint(), c.hint) << c.id;
        }
        EXPECT_EQ(model.reasonIcon(), c.reasonIcon) << c.id;
        EXPECT_EQ(model.reasonTone(), c.reasonTone) << c.id;
        EXPECT_EQ(model.stage(), c.stage) << c.id;
    }

    DedicatedMachineDetailModel active(1, context());
    EXPECT_EQ(active.offerName(), u"Premium"_s);
    EXPECT_EQ(active.countryCode(), u"JP"_s);
    // Sizes step by 1024: 1536 bytes are 1.5 KB, just as the quota of 1073741824 is 1 GB.
    EXPECT_EQ(active.usedText(), u"1.5 KB"_s);
    EXPECT_TRUE(active.resetText().startsWith(u"Resets "_s)) << active.resetText().toStdString();
    EXPECT_TRUE(active.periodLine().endsWith(u" · 1 days left"_s)) << active.periodLine().toStdString();
    // The parts break only between one another.
    const QStringList parts = active.subtitle().split(u" · "_s);
    ASSERT_EQ(parts.size(), 3) << active.subtitle().toStdString();
    EXPECT_EQ(parts.at(0), u"AWS"_s);
    // The number is the machine's id 1, not the #3 that ends its name.
    EXPECT_EQ(parts.at(1), u"#1"_s);
    // U+00A0 is a no-break space. Inside a part it replaces the plain spaces, which keeps the date
    // on the line of its label; the separators keep plain ones, so the split above still works.
    EXPECT_TRUE(parts.at(2).startsWith(u"Opened"_s + QChar(0x00A0)));
    EXPECT_FALSE(parts.at(2).contains(u' '));

    // A machine without a quota or a reset time shows neither.
    DedicatedMachineDetailModel blocked(6, context());
    EXPECT_EQ(blocked.resetText(), QString());
    EXPECT_EQ(blocked.periodLine(), u"Never expires"_s);
}

// The clipboard is replaced by a function that records the text, so the test needs no real one.
// Each copy must hand over the bare address and send one message naming its kind.
TEST_F(MachinePageTest, copyPutsTheAddressOnTheClipboardThenSaysSo)
{
    panel.setDedicatedMachines("[" + machineJson(1, "active", R"("ipv4":"1.2.3.4","ipv6":"2001:db8::1")") + "]");
    run(notifier()->refreshMachines());
    DedicatedMachineDetailModel model(1, context());
    QStringList copied;
    model.setCopyText([&copied](const QString &text) { copied.append(text); });
    QSignalSpy message(&model, &DedicatedMachineDetailModel::message);
    model.copyAddress(u"ipv4"_s);
    model.copyAddress(u"ipv6"_s);
    EXPECT_EQ(copied, (QStringList{u"1.2.3.4"_s, u"2001:db8::1"_s}));
    ASSERT_EQ(message.size(), 2);
    EXPECT_EQ(message.at(0).first().toString(), u"Copied IPv4"_s);
    EXPECT_EQ(message.at(1).first().toString(), u"Copied IPv6"_s);
}

// Tests of the tab with its machine cards, offers and pending orders.
class TabTest : public dedicated_testing::PageTest
{ };

// Offers 2 and 5 are recommended and come first, the second although its flag is the number 1 and
// not true. Within each group the catalog's order is kept, giving 2, 5, 1, 4. Offer 3 has no price
// and is left out.
TEST_F(TabTest, pollsWhileAMachineIsSetUpAndListsRecommendedOffersFirst)
{
    panel.setDedicatedCatalog(R"({"offers":[{"id":1,"prices":{"monthly":100}},{"id":2,"recommended":true,)"
                              R"("prices":{"monthly":100}},{"id":3},{"id":4,"prices":{"yearly":100}},)"
                              R"({"id":5,"recommended":1,"prices":{"monthly":100}}]})");
    panel.setDedicatedMachines("[" + machineJson(1, "provisioning") + "]");
    DedicatedOverviewModel tab(context());
    QAbstractItemModelTester machineTester(tab.machines(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester offerTester(tab.offers(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_TRUE(tab.isLoadingAll());
    finish(tab.refreshTask());
    EXPECT_FALSE(tab.isLoadingAll());
    EXPECT_TRUE(tab.isPolling());
    QList<qint64> ids;
    for (int row = 0; row < tab.offers()->rowCount(); ++row) {
        ids.append(tab.offers()->value(row, "offerId").toLongLong());
    }
    EXPECT_EQ(ids, (QList<qint64>{2, 5, 1, 4}));
    // Row 3 is offer 4, which has only a yearly price, so its suffix names that period.
    EXPECT_EQ(tab.offers()->value(3, "suffix"), u"/Yearly"_s);

    panel.setDedicatedMachines("[" + machineJson(1, "active") + "]");
    // The argument forces the refresh. Once no machine is being set up, the tab has nothing left
    // to poll for.
    run(notifier()->refreshMachines(true));
    EXPECT_FALSE(tab.isPolling()) << "the machine turned active";
    EXPECT_EQ(tab.machinesState(), DedicatedOverviewModel::Section::List);
}

// Country codes are put in upper case, repeated and missing ones are skipped, and the first five
// are kept. So jp and JP count once, region c adds nothing, and gb comes sixth and is dropped.
TEST_F(TabTest, setupRowsTickAloneAndOfferRowsCarryTheirFirstFiveCountries)
{
    panel.setDedicatedCatalog(R"({"offers":[{"id":1,"prices":{"monthly":100},"regions":[)"
                              R"({"id":"a","country_code":"jp"},{"id":"b","country_code":"JP"},{"id":"c"},)"
                              R"({"id":"d","country_code":"sg"},{"id":"e","country_code":"us"},)"
                              R"({"id":"f","country_code":"de"},{"id":"g","country_code":"fr"},)"
                              R"({"id":"h","country_code":"gb"}]}]})");
    panel.setDedicatedMachines(
        "[" + machineJson(1, "active") + "," + machineJson(2, "provisioning") + ","
        + machineJson(3, "provisioning",
                      R"("provisioning":{"started_at":)" + QByteArray::number(panel.panelNow()) + "}")
        + "]");
    DedicatedOverviewModel tab(context());
    QAbstractItemModelTester tester(tab.machines(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    finish(tab.refreshTask());
    ASSERT_EQ(tab.machines()->rowCount(), 3);
    EXPECT_TRUE(tab.isTicking());
    // The card reads the panel's name, its region leading the line under it.
    EXPECT_EQ(tab.machines()->value(1, "title"), u"Premium"_s);
    // Machine 2 is being set up without a known start, so its line has no elapsed part, unlike row
    // 2 further down.
    EXPECT_EQ(tab.machines()->value(1, "subtitle"), u"Japan · Preparing"_s);
    EXPECT_EQ(tab.machines()->value(2, "body").toInt(), int(DedicatedCardBody::setup));
    EXPECT_EQ(tab.offers()->value(0, "countries").toStringList(),
              (QStringList{u"JP"_s, u"SG"_s, u"US"_s, u"DE"_s, u"FR"_s}));

    // The spy is created after loading, so it sees only the changes made by the ticker. Updating
    // all rows each second would redraw cards whose text is the same.
    QSignalSpy changes(tab.machines(), &QAbstractItemModel::dataChanged);
    advance(std::chrono::seconds(1));
    ASSERT_EQ(changes.size(), 1) << "only the row with a setup clock changes";
    EXPECT_EQ(changes.first().at(0).value<QModelIndex>().row(), 2);
    EXPECT_EQ(tab.machines()->value(2, "subtitle"), u"Japan · Preparing · Elapsed 0:01"_s);

    // Machine 2 is gone and machine 3 is active, so no row has a setup clock any more and the
    // ticker must stop.
    panel.setDedicatedMachines("[" + machineJson(1, "active") + "," + machineJson(3, "active") + "]");
    run(notifier()->refreshMachines(true));
    EXPECT_FALSE(tab.isTicking());
}

// The content is 32 narrower than the space given and at most 960: 751 gives 719, 752 gives 720,
// and 1200 would give 1168 but is capped. The wide layout starts at a content width of 720, so 751
// and 752 lie on either side of the switch.
TEST_F(TabTest, widthsAndPendingOrderRouting)
{
    DedicatedOverviewModel tab(context());
    const std::pair<int, std::pair<int, bool>> widths[] = {
        {751, {719, false}}, {752, {720, true}}, {1200, {960, true}}};
    for (const auto &[width, expected] : widths) {
        tab.setAvailableWidth(width);
        EXPECT_EQ(tab.contentWidth(), expected.first) << width;
        EXPECT_EQ(tab.isWide(), expected.second) << width;
    }

    panel.putOrder(R"({"trade_no":"P1","type":11,"status":0,"total_amount":2500,"plan":{"name":"Premium"}})");
    run(notifier()->refreshPendingOrders());
    tab.openPendingOrders();
    // openPendingOrders returns nothing that could be waited for, so the loop settles until a page
    // is pushed. The limit of 50 rounds turns a missing push into a failed check instead of an
    // endless wait.
    for (int round = 0; round < 50 && navigator->pushed.isEmpty(); ++round) {
        settle();
    }
    ASSERT_EQ(navigator->routes(), QStringList{routes::paymentPage}) << "the one pending order is paid at once";
    const QVariantMap expected{{routes::tradeNoArgument, u"P1"_s},
                               {routes::amountArgument, 25.0},
                               {routes::nameArgument, u"Premium"_s},
                               {routes::kindArgument, u"dedicatedNew"_s}};
    EXPECT_EQ(navigator->pushed.last().second, expected);
    // With a second pending order there is no single one to pay, so the tab opens the order list
    // and leaves the choice to the user.
    panel.putOrder(R"({"trade_no":"P2","type":11,"status":0})");
    run(notifier()->refreshPendingOrders());
    tab.openPendingOrders();
    EXPECT_EQ(navigator->routes().last(), routes::orderRecordPage);
}

// The tab must close the sign-in page it opened once the login arrives, wherever that page lies by
// then, and load its data again for the new session.
TEST_F(TabTest, signingInClosesTheSignInPageItOpened)
{
    state.logout();
    DedicatedOverviewModel tab(context());
    EXPECT_FALSE(tab.isSignedIn());
    tab.goLogin();
    // Opens another page after the sign-in page, so the tab cannot rely on its own page being the
    // latest one.
    navigator->push(pannel::routes::registerFragment, {});
    state.login(u"access-2"_s);
    settle();
    EXPECT_TRUE(tab.isSignedIn());
    EXPECT_TRUE(navigator->stack.isEmpty()) << "the sign-in page went from under the registration";
    EXPECT_GE(requestsOf("/offers"), 1) << "everything loaded again";
}

// A start shortly after the list was loaded reuses it; a later one asks again. After 300 ms the
// count stays at 1, after 6 s it is 2, so the age limit lies between the two.
TEST_F(TabTest, aStartRightAfterTheSignInKeepsItsMachineList)
{
    panel.setDedicatedMachines("[" + machineJson(1, "active") + "]");
    struct Case
    {
        std::chrono::milliseconds startAfter;
        qsizetype fetches;
    };
    const Case cases[] = {{std::chrono::milliseconds(300), 1}, {std::chrono::seconds(6), 2}};
    for (const Case &c : cases) {
        // Taken before the refresh that stands for the sign-in, so that request is part of the
        // expected counts.
        const qsizetype before = requestsOf("/fetch");
        // The sign-in loads the machine list; the tab's page is built later.
        run(notifier()->refreshMachines());
        advance(c.startAfter);
        // A page of its own: a tab ends its page when it goes.
        DedicatedOverviewModel tab({navigator, dialogs, pannel::PageLifetime()});
        tab.start();
        // The start loads on the next pass of the event loop.
        QCoreApplication::processEvents();
        settle();
        EXPECT_EQ(requestsOf("/fetch") - before, c.fetches) << c.startAfter.count();
        EXPECT_EQ(tab.machinesState(), DedicatedOverviewModel::Section::List) << c.startAfter.count();

        // Pulling to refresh always asks the panel.
        finish(tab.refreshTask());
        // The list has only just loaded at this point, yet the pull adds exactly one request: the
        // age limit applies to a start and not to the user's own refresh.
        EXPECT_EQ(requestsOf("/fetch") - before, c.fetches + 1) << c.startAfter.count();
        // Puts time between the rounds, so the pull just made is no longer recent when the next
        // round begins.
        advance(std::chrono::seconds(10));
    }
}

} // namespace

namespace {

// Tests of the terms sheet on its own, of the filter for its text, and of the card about dedicated
// nodes.
class TermsAndAboutTest : public dedicated_testing::PageTest
{ };

TEST_F(TermsAndAboutTest, termsSheetStates)
{
    // Turns a plain function into the loader the sheet expects. The function is called inside the
    // coroutine, so an exception it throws reaches the sheet through the awaited task, as a failed
    // request would.
    const auto load = [](std::function<DedicatedTerms()> make) {
        return [make]() -> QCoro::Task<DedicatedTerms> { co_return make(); };
    };
    // Text made of blanks and line breaks counts as no terms. The version is still shown, but
    // there is nothing to agree to, so agree() must not close the sheet.
    DedicatedTermsSheetModel blank(load([] { return DedicatedTerms{7, u"  \n \n"_s}; }));
    blank.start();
    settle();
    EXPECT_TRUE(blank.isEmpty());
    EXPECT_EQ(blank.message(), u"No terms available yet"_s);
    EXPECT_EQ(blank.versionText(), u"Version 7"_s);
    EXPECT_FALSE(blank.canAgree());
    QSignalSpy closed(&blank, &DedicatedTermsSheetModel::closeRequested);
    blank.agree();
    EXPECT_EQ(closed.size(), 0);

    // The return type is written out because a lambda that only throws would be deduced as void
    // and not fit the loader. The error's own text is not meant for this sheet, so the general
    // failure line appears instead.
    DedicatedTermsSheetModel notSignedIn(load([]() -> DedicatedTerms { throw common::Error(u"Not logged in"_s); }));
    notSignedIn.start();
    settle();
    EXPECT_TRUE(notSignedIn.isFailed());
    EXPECT_EQ(notSignedIn.message(), u"Failed to load Dedicated Node Terms of Service"_s);
}

// Images and HTML tags are taken out while Markdown links, autolinks and a lone sign stay. Taking
// one piece out can join its neighbours into a new one: "<<b>b>text" becomes "<b>text" and needs
// another pass to become "text". An opening sign that would still start a tag at the end is
// escaped.
TEST_F(TermsAndAboutTest, termsShowNoImagesNorRawHtml)
{
    // Twenty tags nested so that each pass can remove only the innermost. The expected result
    // still has 12 of the 20 closing halves, so 8 passes were made; of the 12 opening signs left,
    // the last is escaped and the 11 before it open no tag.
    const QString deep = QString(u'<').repeated(20) + u"b>"_s.repeated(20);
    const struct
    {
        const char *name;
        QString markdown;
        QString shown;
    } cases[] = {
        {"inline image", u"Before ![logo](https://t.example/p.png \"t\") after"_s, u"Before  after"_s},
        {"reference image", u"![logo][l]\n\n[l]: https://t.example/p.png"_s, u"\n\n[l]: https://t.example/p.png"_s},
        {"html image", u"A <img src=\"https://t.example/p.png\"> B"_s, u"A  B"_s},
        {"html image closed", u"A <img src=\"https://t.example/p.png\"></img> B"_s, u"A  B"_s},
        {"tags and comments", u"<div class=\"x\">**Bold**</div><!-- note\nmore -->"_s, u"**Bold**"_s},
        {"a background and a style",
         u"<table background=\"https://t.example/b.png\"><tr><td>x</td></tr></table>"
         u"<p style=\"background-image: url(https://t.example/c.png)\">y</p>"_s,
         u"xy"_s},
        {"links, autolinks and a lone sign stay", u"[site](https://example.com) <https://example.com> 1 < 2"_s,
         u"[site](https://example.com) <https://example.com> 1 < 2"_s},
        {"a comment between the sign and the brackets", u"!<!-- -->[x](https://t.example/p.png)"_s, u""_s},
        {"a tag inside a tag", u"<<b>img src=\"https://t.example/p.png\"></b>"_s, u""_s},
        {"a sign inside a tag", u"<img src=\"https://t.example/p.png\" alt=\"<\"></b>"_s,
         u"&lt;img src=\"https://t.example/p.png\" alt=\"<\">"_s},
        {"a closing sign inside an address", u"fb<img src=\"http://t.exam</e/p.png\">"_s,
         u"fb&lt;img src=\"http://t.exam&lt;/e/p.png\">"_s},
        {"a tag rebuilt by taking one out", u"<<b>b>text"_s, u"text"_s},
        {"a later closing sign that completes held markup",
         u"<<b>img src=\"https://t.example/p.png\"> <x title=\"</y\">"_s, u" &lt;x title=\"&lt;/y\">"_s},
        {"an image rebuilt by taking one out", u"!![a](b)[c](https://t.example/p.png)"_s, u""_s},
        {"markup nested past the removals", u"!"_s + deep + u"[x](https://t.example/p.png)"_s,
         u"!"_s + QString(u'<').repeated(11) + u"&lt;"_s + u"b>"_s.repeated(12) + u"[x](https://t.example/p.png)"_s},
        {"brackets inside an image", u"![a [b] c](https://t.example/p.png)"_s, u" c](https://t.example/p.png)"_s},
    };
    for (const auto &c : cases) {
        // Two checks for each row: the exact text, and that Qt finds no references in it. Ordinary
        // links do not count as such, since the row that keeps them also expects an empty list.
        const QString shown = termsMarkdownForDisplay(c.markdown);
        EXPECT_EQ(shown, c.shown) << c.name;
        // Qt's reading of what is shown, as the sheet's text reads it.
        EXPECT_EQ(testing_support::markdownReferences(shown), QStringList()) << c.name;
    }
}

// The card has 4 fixed points. A setup fee adds one and an IP change limit above 0 adds another,
// so the counts go 4, 5, 6. The tester watches the rows being added to a list already in use.
TEST_F(TermsAndAboutTest, aboutCardPointsAndItsStoredFlag)
{
    DedicatedAboutCardModel card;
    QAbstractItemModelTester tester(card.points(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(card.points()->rowCount(), 4);
    card.setCatalog(DedicatedCatalog{.setupFee = 1000, .ipChangeLimit = 0});
    EXPECT_EQ(card.points()->rowCount(), 5);
    card.setCatalog(DedicatedCatalog{.setupFee = 1000, .ipChangeLimit = 3});
    ASSERT_EQ(card.points()->rowCount(), 6);
    EXPECT_EQ(card.points()->value(4, "text"), u"Change your IP with one tap, 3 free changes per billing period."_s);

    run(preferences.saveBoolByKey(common::preference_keys::dedicatedAboutExpanded, true));
    // A second card, so its state can come only from the stored preference. restore() reads it
    // asynchronously, which is why the test settles before looking.
    DedicatedAboutCardModel stored;
    stored.restore();
    settle();
    EXPECT_TRUE(stored.isExpanded());

    stored.toggle();
    settle();
    EXPECT_FALSE(stored.isExpanded());
    // The fallback is true, the opposite of what is expected. A missing value would therefore fail
    // the check, and it passes only if toggle() really stored false.
    EXPECT_FALSE(run(preferences.getBoolByKey(common::preference_keys::dedicatedAboutExpanded)).value.value_or(true));
}

} // namespace
