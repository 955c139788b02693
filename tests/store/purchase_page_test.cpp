/*
 * Tests the plan list page and the saved choice between plan segments against a scripted panel. A
 * test prepares the panel's reply, the stored offline copy or the account state, then opens the
 * page, which starts the model and lets its work settle. Checks then compare the ids shown, the
 * ids kept in storage, the number of requests and the messages. Replies and stored text have to be
 * in place before the page opens, because starting the model already reads them.
 */
#include <gtest/gtest.h>

#include "pannel/store/purchase_segment.h"
#include "pannel/store/store_front_model.h"
#include "store_fixture.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using pannel::StoreFrontModel;
using store_testing::Json;

constexpr const char *planPath = "/api/v1/user/plan/fetch";

// Compares plans by id alone, so the tests of filtering, order and caching don't depend on the
// other fields.
class PurchasePageTest : public store_testing::StoreTest
{
protected:
    // Settling finishes what can finish without moving time. A reply delayed by a second is still
    // outstanding on return, so isFetching() can be true. The caller owns the model and may
    // destroy it early.
    std::unique_ptr<StoreFrontModel> openPage()
    {
        auto model = std::make_unique<StoreFrontModel>(seams());
        model->start();
        settle();
        return model;
    }

    // A later call replaces the reply for the next fetch; a model already open has to refresh to
    // see it.
    void servePlans(const Json &plans) { panel.serveData("GET", planPath, QByteArray::fromStdString(plans.dump())); }

    // Keeps the model's order, so it also proves sorting. No list and an empty list both give no
    // ids.
    [[nodiscard]] QList<qint64> shownIds(const StoreFrontModel &model) const
    {
        QList<qint64> ids;
        for (const auto &plan : model.planList().value_or(QList<pannel::store::Plan>())) {
            ids.append(plan.id);
        }
        return ids;
    }

    // Reads storage directly, past the model. A missing copy and a stored empty array look the
    // same here.
    [[nodiscard]] QList<qint64> cachedIds()
    {
        QList<qint64> ids;
        const auto text = stored(StoreFrontModel::cacheKey);
        if (!text) {
            return ids;
        }
        for (const Json &plan : Json::parse(text->toStdString())) {
            ids.append(plan["id"].get<qint64>());
        }
        return ids;
    }

    // Keys in extra replace the defaults or are added to them: {"sort", 5} overrides the 1, while
    // "sell" and the prices are absent unless given.
    static Json plan(qint64 id, Json extra = Json::object())
    {
        Json plan = {
            {"id", id},         {"group_id", 1}, {"transfer_enable", 100}, {"name", "Plan " + std::to_string(id)},
            {"speed_limit", 0}, {"sort", 1}};
        plan.update(extra);
        return plan;
    }
};

TEST_F(PurchasePageTest, SellsOnlyPlansForSaleSortedStablyAndKeepsThemOffline)
{
    // Plan 2 would lead with sort 1 but isn't for sale. Plans 1 and 3 tie at 5, so the reply's
    // order decides. Plan 3 has no "sell" at all and still counts as for sale.
    servePlans(Json::array(
        {plan(1, {{"sort", 5}, {"sell", true}}), plan(2, {{"sort", 1}, {"sell", false}}), plan(3, {{"sort", 5}})}));
    const auto model = openPage();

    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(shownIds(*model), (QList<qint64>{1, 3}));
    EXPECT_EQ(model->plans()->rowCount(), 2);
    EXPECT_EQ(cachedIds(), (QList<qint64>{1, 3}));

    // A reply with nothing for sale: the empty view, the copy stays.
    servePlans(Json::array({plan(4, {{"sell", 0}})}));
    // The reply above says "sell" with the number 0, where the first one used false; both take a
    // plan off sale.
    model->refresh();
    settle();
    EXPECT_FALSE(model->hasPlans());
    EXPECT_EQ(cachedIds(), (QList<qint64>{1, 3}));
    EXPECT_TRUE(messages->shown.isEmpty());
}

TEST_F(PurchasePageTest, OfflineCopyStaysWhenTheNetworkFails)
{
    // The offline copy is a bare array of plans, the same form cachedIds() reads back.
    store(StoreFrontModel::cacheKey, QString::fromStdString(Json::array({plan(8)}).dump()));
    panel.failWithHtml("GET", planPath);
    const auto model = openPage();

    EXPECT_EQ(shownIds(*model), (QList<qint64>{8}));
    EXPECT_FALSE(model->isLoading());
    // Showing the copy doesn't silence the failure: the user still learns that the list may be
    // old.
    EXPECT_EQ(messageTexts(), (QStringList{u"Failed to load plans, please try again later"_s}));
}

TEST_F(PurchasePageTest, DamagedOfflineCopyIsIgnoredSilently)
{
    store(StoreFrontModel::cacheKey, u"{not json"_s);
    panel.failWithHtml("GET", planPath);
    const auto model = openPage();
    EXPECT_FALSE(model->hasPlans());
    EXPECT_FALSE(model->isLoading());
    // The one message belongs to the failed fetch; the unreadable copy adds none of its own.
    EXPECT_EQ(messages->shown.size(), 1);
}

TEST_F(PurchasePageTest, SignedOutShowsTheSignedOutViewWithoutRequestOrMessage)
{
    // With plan 8 stored, an empty page proves that signing out hides even a kept list, not merely
    // that there was nothing to show.
    store(StoreFrontModel::cacheKey, QString::fromStdString(Json::array({plan(8)}).dump()));
    state.logout();
    const auto model = openPage();
    EXPECT_FALSE(model->hasPlans());
    EXPECT_FALSE(model->isLoading());
    EXPECT_FALSE(model->isSignedIn());
    EXPECT_EQ(requestsTo(planPath), 0);
    EXPECT_TRUE(messages->shown.isEmpty());
}

TEST_F(PurchasePageTest, CardTexts)
{
    // Prices are in cents and traffic in GB. Each sort equals its id, so the rows come in the
    // order of the expected table.
    servePlans(Json::array({
        plan(1, {{"month_price", 1990}, {"sort", 1}}),
        plan(2, {{"month_price", 1500}, {"year_price", 12000}, {"sort", 2}, {"device_limit", 3}, {"speed_limit", 200}}),
        plan(3, {{"transfer_enable", 0}, {"sort", 3}}),
        plan(4, {{"transfer_enable", 99.6}, {"sort", 4}}),
    }));
    const auto model = openPage();
    const auto *rows = model->plans();
    ASSERT_EQ(rows->rowCount(), 4);

    struct Card
    {
        bool recommended;
        QString lowest;
        QStringList priceChips;
        QString traffic;
        QString speed;
        QString devices;
    };
    // The lowest price is the smallest amount charged, not the cheapest per month: 12000 a year is
    // 1000 a month, yet plan 2 shows 1500 cents as ¥15. A plan without prices has an empty lowest
    // price and no price chips.
    const QList<Card> expected = {
        {false, u"¥19.9"_s, {u"Monthly: ¥19.9"_s}, u"Traffic 100 GB"_s, u"No speed limit"_s, u"Devices Unlimited"_s},
        {true,
         u"¥15"_s,
         {u"Monthly: ¥15"_s, u"Yearly: ¥120"_s},
         u"Traffic 100 GB"_s,
         u"Speed 200 Mbps"_s,
         u"Devices 3 devices"_s},
        {false, QString(), {}, u"Unlimited traffic"_s, u"No speed limit"_s, u"Devices Unlimited"_s},
        // Tenths, as the plan's detail and the account show them.
        {false, QString(), {}, u"Traffic 99.6 GB"_s, u"No speed limit"_s, u"Devices Unlimited"_s},
    };
    for (int row = 0; row < expected.size(); ++row) {
        SCOPED_TRACE(row);
        const Card &card = expected[row];
        EXPECT_EQ(rows->value(row, "recommended").toBool(), card.recommended);
        EXPECT_EQ(rows->value(row, "lowestPrice").toString(), card.lowest);
        EXPECT_EQ(rows->value(row, "priceChips").toStringList(), card.priceChips);
        EXPECT_EQ(rows->value(row, "trafficChip").toString(), card.traffic);
        EXPECT_EQ(rows->value(row, "speedChip").toString(), card.speed);
        EXPECT_EQ(rows->value(row, "deviceChip").toString(), card.devices);
    }

    // The argument is a row, not an id: row 1 holds the plan with id 2, which is what the detail
    // page receives.
    model->openPlan(1);
    ASSERT_EQ(navigator->pushed.size(), 1);
    EXPECT_EQ(navigator->pushed[0].first, pannel::routes::purchaseDetailPage);
    EXPECT_EQ(navigator->pushed[0].second[u"plan"_s].toMap()[u"id"_s].toLongLong(), 2);
}

TEST_F(PurchasePageTest, SubscriptionExpiryOfZeroBeatsTheUserInformation)
{
    pannel::UserInfo info;
    info.expiredAt = 1900000000;
    setUserInfo(info);
    // The model is never started: the header texts come from the account providers, so no plan
    // reply is needed.
    const auto model = std::make_unique<StoreFrontModel>(seams());
    // The expected date is built in local time from the same seconds, so the check holds in any
    // time zone.
    EXPECT_EQ(model->headerExpiryText(),
              u"Expires "_s + QDateTime::fromSecsSinceEpoch(1900000000).toString(u"yyyy-MM-dd"_s));
    EXPECT_EQ(model->headerTrafficText(), u"Traffic —"_s);

    pannel::UserSubscribe subscription;
    // Zero is a value of its own, "no expiry". Taking it for a missing one would fall back to the
    // date in the user information set above.
    subscription.expiredAt = 0;
    // The two counts are added: 1073741824 + 536870912 = 1610612736 bytes, which is 1.5 GB at
    // 1073741824 bytes each, out of 10.
    subscription.u = 1073741824;
    subscription.d = 536870912;
    subscription.transferEnable = 10737418240;
    providers::notifier(pannel::userSubscribeProvider)
        ->setValue(pannel::UserSubscribeState{.subscription = subscription});
    EXPECT_EQ(model->headerExpiryText(), u"No expiry"_s);
    EXPECT_EQ(model->headerTrafficText(), u"Traffic 1.5 GB / 10 GB"_s);
    EXPECT_EQ(model->currentPlanName(), u"No active plan"_s);
}

TEST_F(PurchasePageTest, SignInDuringAFetchMakesNoSecondRequest)
{
    servePlans(Json::array({plan(1)}));
    // The delay keeps the first request unanswered while the user information changes below.
    panel.delay("GET", planPath, 1s);
    const auto model = openPage();
    EXPECT_TRUE(model->isFetching());

    // A change of account information would normally be a reason to fetch; with a fetch under way
    // it must not start another.
    setUserInfo(pannel::UserInfo{});
    advance(1s);
    EXPECT_EQ(requestsTo(planPath), 1);
    EXPECT_EQ(shownIds(*model), (QList<qint64>{1}));
    EXPECT_FALSE(model->isFetching());

    // The daily refresh fetches again.
    advance(StoreFrontModel::refreshInterval);
    advance(1s);
    EXPECT_EQ(requestsTo(planPath), 2);
}

TEST_F(PurchasePageTest, SignOutEmptiesTheListWithoutRequest)
{
    setUserInfo(pannel::UserInfo{});
    servePlans(Json::array({plan(1)}));
    const auto model = openPage();
    ASSERT_TRUE(model->hasPlans());
    // Compared with a count taken here, so the test doesn't depend on how many requests opening
    // the page took.
    const qsizetype before = requestsTo(planPath);

    setUserInfo(std::nullopt);
    EXPECT_FALSE(model->hasPlans());
    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(requestsTo(planPath), before);
    // Losing the user information empties the page but leaves the stored copy. The next test goes
    // through logout and a new login, after which the copy is gone.
    EXPECT_EQ(cachedIds(), (QList<qint64>{1}));
}

TEST_F(PurchasePageTest, TheNextAccountNeverSeesThePlansOfTheLastOne)
{
    servePlans(Json::array({plan(1), plan(2)}));
    // The first page is destroyed at once, so only the stored copy could carry its plans over to
    // the next account.
    openPage().reset();
    ASSERT_EQ(cachedIds(), (QList<qint64>{1, 2}));

    state.logout();
    settle();
    state.login(u"access-2"_s);
    // A failing fetch leaves the new page nothing but storage to show, which would expose a
    // leftover copy.
    panel.failWithHtml("GET", planPath);
    const auto model = openPage();
    EXPECT_EQ(requestsTo(planPath), 2);
    EXPECT_FALSE(model->hasPlans());
    EXPECT_TRUE(cachedIds().isEmpty());
    EXPECT_EQ(messageTexts(), (QStringList{u"Failed to load plans, please try again later"_s}));
}

TEST_F(PurchasePageTest, ResultsAfterThePageWentAreDropped)
{
    servePlans(Json::array({plan(1)}));
    panel.delay("GET", planPath, 1s);
    auto model = openPage();
    // The request is still in flight here; its reply arrives during the next second, when there is
    // no model left to take it or to report on it.
    model.reset();
    advance(1s);
    EXPECT_TRUE(messages->shown.isEmpty());
}

class PurchaseSegmentTest : public store_testing::StoreTest
{ };

// The second case selects shared, which is also the default. The choice must count although the
// state doesn't change, so comparing the state with the default couldn't tell that the user chose.
TEST_F(PurchaseSegmentTest, RestoreAppliesOnlyAKnownNameTheUserHasNotOverruled)
{
    struct Case
    {
        QString stored;
        bool userChoosesShared;
        pannel::PurchaseSegment expected;
    };
    // Only the bare member name is accepted; the form with the type's name before it is as unknown
    // as "elsewhere" and leaves the default, shared.
    const QList<Case> cases = {
        {u"dedicated"_s, false, pannel::PurchaseSegment::dedicated},
        {u"dedicated"_s, true, pannel::PurchaseSegment::shared},
        {u"PurchaseSegment.dedicated"_s, false, pannel::PurchaseSegment::shared},
        {u"elsewhere"_s, false, pannel::PurchaseSegment::shared},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.stored.toStdString());
        store(pannel::PurchaseSegmentNotifier::preferenceKey, test.stored);
        // A fresh notifier for each case, so that no earlier choice counts as the user's.
        auto notifier = std::make_shared<pannel::PurchaseSegmentNotifier>();
        auto restoring = notifier->restore();
        // The choice falls between calling restore() and running it to its end, as when a user is
        // quicker than storage.
        if (test.userChoosesShared) {
            notifier->select(pannel::PurchaseSegment::shared);
        }
        run(std::move(restoring));
        EXPECT_EQ(notifier->state(), test.expected);
    }
}

TEST_F(PurchaseSegmentTest, SelectStoresTheMemberName)
{
    pannel::selectPurchaseSegment(pannel::PurchaseSegment::dedicated);
    // Storing finishes only once pending work has run. The stored text is the bare name that
    // restore() accepts.
    settle();
    EXPECT_EQ(providers::read(pannel::purchaseSegmentProvider), pannel::PurchaseSegment::dedicated);
    EXPECT_EQ(stored(pannel::PurchaseSegmentNotifier::preferenceKey), u"dedicated"_s);
}

} // namespace
