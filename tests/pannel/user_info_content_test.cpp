// The signed-in account page's model: the values it shows, a setting's
// update, the top-up's amount rule and order, and the sign-out question.
#include <QtCore/QDateTime>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include "common/constants.h"
#include "core/global_state.h"
#include "page_seams_fakes.h"
#include "pannel/account_content_model.h"
#include "pannel/choice_model.h"
#include "pannel/traffic_text.h"
#include "pannel_fixture.h"
#include "providers/container.h"

using namespace Qt::StringLiterals;

namespace {

using pannel::AccountContentModel;
using pannel::Json;

// Bytes in one of the units the page labels GB; traffic is counted in powers of 1024.
constexpr qint64 gib = 1073741824;
// Built in local time, as the expiry text is, so the expected strings hold in whatever zone the
// test runs.
const qint64 nowMs = QDateTime(QDate(2026, 6, 1), QTime(12, 0)).toMSecsSinceEpoch();

pannel::UserInfo userInfo(const QString &email, std::optional<qint64> expiredAt)
{
    pannel::UserInfo info;
    info.email = email;
    info.expiredAt = expiredAt;
    // Balances are held in hundredths: 1050 is shown as 10.5, with the trailing zero dropped.
    info.balance = 1050;
    info.commissionBalance = 0;
    return info;
}

TEST(AccountValues, readTheHeldAccountAndSubscription)
{
    // Expiries are in seconds while accountValuesOf takes its clock in milliseconds, hence the
    // division.
    const qint64 now = nowMs / 1000;
    // No subscription: unknown plan, traffic loading, the account's expiry.
    pannel::AccountValues values = pannel::accountValuesOf(userInfo(u""_s, 0), std::nullopt, nowMs);
    EXPECT_EQ(values.avatarLetter, u"U"_s);
    EXPECT_EQ(values.planTag, u"Plan: Unknown"_s);
    EXPECT_EQ(values.expiryTag, u"Validity: No expiry"_s);
    EXPECT_EQ(values.balance, u"¥10.5 / 0"_s);
    EXPECT_EQ(values.traffic, u"Loading..."_s);

    // An absent expiry reads the same as 0: both mean the account does not expire.
    EXPECT_EQ(pannel::accountValuesOf(userInfo(u"bo@x.example"_s, std::nullopt), std::nullopt, nowMs).expiryTag,
              u"Validity: No expiry"_s);
    values = pannel::accountValuesOf(userInfo(u"bo@x.example"_s, now - 60), std::nullopt, nowMs);
    EXPECT_EQ(values.avatarLetter, u"B"_s);
    EXPECT_EQ(values.expiryTag, u"Expires: Plan expired, please purchase a plan"_s);

    pannel::UserSubscribe subscription;
    subscription.plan.name = u"Standard"_s;
    // The account below is built with expiry 0, so seeing this date proves that the subscription's
    // expiry takes precedence over the account's.
    subscription.expiredAt = now + 3600;
    subscription.u = gib;
    subscription.d = gib / 2;
    subscription.transferEnable = 100 * gib;
    values = pannel::accountValuesOf(userInfo(u"a@x.example"_s, 0), subscription, nowMs);
    EXPECT_EQ(values.planTag, u"Plan: Standard"_s);
    EXPECT_EQ(values.expiryTag,
              u"Expires: "_s + QDateTime::fromSecsSinceEpoch(now + 3600).toString(u"yyyy-MM-dd HH:mm"_s));
    EXPECT_EQ(values.traffic, u"1.5 GB / 100 GB"_s);
    // The cast drops the fraction of a byte, leaving slightly less than 0.4 GB; rounding to tenths
    // brings it back to 0.4. The call below also shows that traffic needs no account record.
    subscription.u = qint64(0.4 * gib);
    subscription.d = 0;
    EXPECT_EQ(pannel::accountValuesOf(std::nullopt, subscription, nowMs).traffic, u"0.4 GB / 100 GB"_s);
}

// One rule for every page's traffic figures: tenths, without a whole
// number's ".0".
TEST(TrafficText, figuresReadTheSameOnEveryPage)
{
    const qint64 gib = 1073741824;
    // Used bytes are rounded to the nearest tenth before the ".0" is dropped: 12.46 becomes 12.5,
    // 0.04 becomes 0, and 1023.97 becomes 1024, which stays in GB and does not move to a larger
    // unit. An allowance of 0 reads as Unlimited.
    const struct
    {
        qint64 used;
        qint64 allowance;
        QString text;
    } rows[] = {
        {qint64(0.3 * gib), 5 * gib, u"0.3 GB / 5 GB"_s},
        {qint64(12.5 * gib), 110 * gib, u"12.5 GB / 110 GB"_s},
        {qint64(12.46 * gib), 110 * gib, u"12.5 GB / 110 GB"_s},
        {qint64(0.04 * gib), 5 * gib, u"0 GB / 5 GB"_s},
        {qint64(1023.97 * gib), 2048 * gib, u"1024 GB / 2048 GB"_s},
        {gib, 0, u"1 GB / Unlimited"_s},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(pannel::trafficUsageText(row.used, row.allowance), row.text) << row.text.toStdString();
    }
    EXPECT_EQ(pannel::gigabyteText(100), u"100 GB"_s);
    EXPECT_EQ(pannel::gigabyteText(0.5), u"0.5 GB"_s);
}

// Starts each test signed in, with the token both in the preferences and in the global state, and
// with recording fakes behind the model's seams. The model is the last member, so it is destroyed
// first, while the fakes and the counter its callback uses still exist.
class UserInfoContentTest : public pannel_testing::PanelTest
{
protected:
    UserInfoContentTest()
    {
        store(common::preference_keys::accessToken, u"access-1"_s);
        state.login(u"access-1"_s);
        // The callback stands for deleting the subscription profile. It only counts, which lets
        // the sign-out test tell a confirmed answer from a declined one.
        model.attach({.navigator = navigator, .dialogs = dialogs, .messages = messages}, [this]() -> QCoro::Task<void> {
            ++profileDeletions;
            co_return;
        });
    }

    QStringList messageTexts() const
    {
        QStringList texts;
        for (const auto &[text, tone] : messages->shown) {
            texts.append(text);
        }
        return texts;
    }

    providers::ScopedContainer container;
    std::shared_ptr<testing_support::RecordingNavigator> navigator =
        std::make_shared<testing_support::RecordingNavigator>();
    std::shared_ptr<testing_support::ScriptedDialogs> dialogs = std::make_shared<testing_support::ScriptedDialogs>();
    std::shared_ptr<testing_support::RecordingMessages> messages =
        std::make_shared<testing_support::RecordingMessages>();
    int profileDeletions = 0;
    AccountContentModel model;
};

// The task begins running when it is created, so the busy flag can be seen between the call and
// run(). It covers the refetch too and must also drop when the panel refuses, or the switches
// would stay disabled.
TEST_F(UserInfoContentTest, aSwitchPostsItsKeyAndDisablesAllUntilTheRefetch)
{
    auto update = model.updateSetting(u"remind_expire"_s, true);
    EXPECT_TRUE(model.settingsBusy());
    run(std::move(update));
    EXPECT_FALSE(model.settingsBusy());
    const auto posts = panel.requestsTo("/api/v1/user/update");
    ASSERT_EQ(posts.size(), 1);
    // The panel is sent the number 1 for true, not a JSON boolean.
    EXPECT_EQ(Json::parse(posts.first().body.toStdString()), Json::parse(R"({"remind_expire":1})"));
    EXPECT_GE(panel.requestsTo("/api/v1/user/info").size(), 1) << "the account is fetched again";

    // On a refusal the user sees the panel's own message, unchanged.
    panel.refuse("POST", "/api/v1/user/update", "not now");
    run(model.updateSetting(u"auto_renewal"_s, false));
    EXPECT_EQ(messageTexts().last(), u"not now"_s);
    EXPECT_FALSE(model.settingsBusy());
}

TEST_F(UserInfoContentTest, theTopUpNeedsTenYuanReadExactly)
{
    // Being above ten is not enough. 10.019 has a third decimal that cents cannot hold, and 1e3,
    // inf and the thirteen-digit number are refused as well. All share one message, and none
    // reaches the panel.
    for (const QString &typed : {u"9.99"_s, u"abc"_s, u""_s, u"10.019"_s, u"1e3"_s, u"1234567890123"_s, u"inf"_s}) {
        run(model.topUp(typed));
        EXPECT_EQ(messageTexts().last(), u"Top-up amount must be at least 10 CNY"_s) << typed.toStdString();
    }
    EXPECT_TRUE(panel.requestsTo("/api/v1/user/order/save").isEmpty());
    EXPECT_TRUE(navigator->pushed.isEmpty());

    // Only a made order clears the amount typed.
    QSignalSpy ordered(&model, &pannel::AccountContentModel::topUpOrdered);
    EXPECT_EQ(ordered.size(), 0);
    // Surrounding blanks are ignored and the amount becomes whole cents: " 19.9 " gives 1990. The
    // order carries the cents, while the payment page gets the amount in yuan, 1990 / 100 = 19.9.
    const std::pair<QString, qint64> accepted[] = {{u"10"_s, 1000}, {u" 19.9 "_s, 1990}};
    for (const auto &[typed, cents] : accepted) {
        // Comparing with the count before the call shows that one accepted amount emits the signal
        // exactly once.
        const qsizetype before = ordered.size();
        run(model.topUp(typed));
        EXPECT_EQ(ordered.size(), before + 1) << typed.toStdString();
        const Json body = Json::parse(panel.requestsTo("/api/v1/user/order/save").last().body.toStdString());
        EXPECT_EQ(body["deposit_amount"], cents) << typed.toStdString();
        EXPECT_EQ(body["period"], "deposit");
        const auto &[route, arguments] = navigator->pushed.last();
        EXPECT_EQ(route, u"PurchasePaymentPage"_s);
        EXPECT_DOUBLE_EQ(arguments.value(u"amount"_s).toDouble(), double(cents) / 100.0);
        EXPECT_EQ(arguments.value(u"name"_s).toString(), u"Account top-up"_s);
        EXPECT_EQ(arguments.value(u"kind"_s).toString(), u"deposit"_s);
        EXPECT_FALSE(model.topUpBusy());
    }
}

TEST_F(UserInfoContentTest, signingOutAsksFirst)
{
    const auto answerWith = [this](const QString &key) {
        // The key is captured by value because this handler outlives the call that installs it. A
        // choice has to be made before the dialog closes; an empty key closes it with no choice,
        // as a dismissal does.
        dialogs->onShow = [key](const QString &, QObject *model, testing_support::FakeDialogHandle &handle) {
            if (!key.isEmpty()) {
                qobject_cast<pannel::ChoiceModel *>(model)->choose(key);
            }
            handle.close();
        };
    };
    // Cancelling and dismissing are treated alike: the token stays and no profile is deleted.
    for (const QString &key : {u"cancel"_s, QString()}) {
        answerWith(key);
        run(model.signOut());
        EXPECT_TRUE(core::globalState().accessToken()) << key.toStdString();
        EXPECT_EQ(profileDeletions, 0);
    }
    answerWith(u"logout"_s);
    run(model.signOut());
    EXPECT_FALSE(core::globalState().accessToken());
    EXPECT_FALSE(core::globalState().isLoggedIn());
    EXPECT_EQ(profileDeletions, 1);
    // One dialog for each of the three signOut calls, so the question was asked every time.
    ASSERT_EQ(dialogs->shown.size(), 3);
    EXPECT_EQ(dialogs->shown.last(), u"ChoiceDialog"_s);

    // Signed out, the sync timer stops at its next tick and sends nothing.
    const qsizetype fetches = panel.requestsTo("/api/v1/user/info").size();
    // Two intervals cover the tick that notices the sign-out and the one that would follow it.
    time->advance(AccountContentModel::syncInterval * 2);
    EXPECT_EQ(panel.requestsTo("/api/v1/user/info").size(), fetches);
}

} // namespace
