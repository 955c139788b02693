// The recharge and gift card clients: the code rules, the face value
// parser, the records' fall-backs and the calls against the loopback panel,
// where a refusal never reads as success.
#include "common/api_exception.h"
#include "pannel/gift_card_service.h"
#include "pannel/recharge_card_service.h"
#include "pannel/recharge_card_texts.h"
#include "pannel_fixture.h"

using namespace Qt::StringLiterals;
using pannel::Json;

TEST(CardCodeTest, rechargeCardCodesAreRcAndSixteenUnambiguousCharacters)
{
    EXPECT_EQ(pannel::normalizeCardCode(u"  rcabcdefgh23456789 \n"_s), u"RCABCDEFGH23456789"_s);
    // Typed or pasted in groups.
    EXPECT_EQ(pannel::normalizeCardCode(u"rc6u dues bqmz sar7ak"_s), u"RC6UDUESBQMZSAR7AK"_s);
    const struct
    {
        QString code;
        bool recharge;
    } rows[] = {
        {u"  rcabcdefgh23456789 "_s, true}, {u"RCJKMNPQRSTUVWXYZ2"_s, true},          {u"RCABCDEFGH2345678I"_s, false},
        {u"RCABCDEFGH2345678L"_s, false},   {u"RCABCDEFGH2345678O"_s, false},         {u"RCABCDEFGH23456780"_s, false},
        {u"RCABCDEFGH23456781"_s, false},   {u"RCABCDEFGH2345678"_s, false},          {u"RCABCDEFGH234567899"_s, false},
        {u"GCABCDEFGH23456789"_s, false},   {u"RC ABCDEFGH2345678"_s, false},         {QString(), false},
        {u"rc6u dues bqmz sar7ak"_s, true}, {u"RC6U\tDUES\u00a0BQMZ SAR7AK"_s, true},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(pannel::isRechargeCardCode(row.code), row.recharge) << row.code.toStdString();
    }
}

TEST(CardCodeTest, faceValuesInYuanBecomeCents)
{
    const struct
    {
        QString text;
        std::optional<qint64> cents;
    } rows[] = {
        {u"12"_s, 1200},
        {u"12.5"_s, 1250},
        {u"12.05"_s, 1205},
        {u" 3.1 "_s, 310},
        {u"0.01"_s, 1},
        {u"007"_s, 700},
        {u"999999999999"_s, 99999999999900},
        {u"999999999999.99"_s, 99999999999999},
        {u"0000000000001"_s, 100},
        {u"1000000000000"_s, std::nullopt},
        {u"12345678901234567890"_s, std::nullopt},
        {u"0"_s, std::nullopt},
        {u"0.00"_s, std::nullopt},
        {u"1.234"_s, std::nullopt},
        {u"-1"_s, std::nullopt},
        {u"+1"_s, std::nullopt},
        {u"12."_s, std::nullopt},
        {u".5"_s, std::nullopt},
        {u"12,5"_s, std::nullopt},
        {u"1,000"_s, std::nullopt},
        {u"١٢"_s, std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(pannel::parseYuanToCents(row.text), row.cents) << row.text.toStdString();
    }
}

TEST(CardRecordTest, recordsFallBackFieldByField)
{
    const auto config = [](const char *json) { return pannel::RechargeCardConfig::fromJson(Json::parse(json)); };
    EXPECT_EQ(config("{}"), pannel::RechargeCardConfig{});
    EXPECT_EQ(config("[]"), pannel::RechargeCardConfig{});
    EXPECT_FALSE(config(R"({"enable":false})").enabled);
    EXPECT_TRUE(config(R"({"enable":0})").enabled);
    EXPECT_TRUE(config(R"({"enable":"false"})").enabled);
    EXPECT_EQ(config(R"({"min":"200","max":150.7,"daily_limit":"x","expire_days":null})"),
              (pannel::RechargeCardConfig{true, 200, 150, 20, 30}));

    const auto item = [](const char *json) { return pannel::RechargeCardItem::fromJson(Json::parse(json)); };
    EXPECT_EQ(item(R"({"status":"USED"})").status, pannel::RechargeCardStatus::unknown);
    EXPECT_EQ(item("{}"), (pannel::RechargeCardItem{QString(), 0, pannel::RechargeCardStatus::unknown, 0}));
    EXPECT_EQ(item(R"({"code":"RC1","amount":"500","status":"refunded","expires_at":1.9e9})"),
              (pannel::RechargeCardItem{u"RC1"_s, 500, pannel::RechargeCardStatus::refunded, 1900000000}));
    EXPECT_THROW((void)item(R"({"code":5})"), pannel::TypeError);
    EXPECT_EQ(pannel::toString(pannel::RechargeCardStatus::redeemed), u"RechargeCardStatus.redeemed"_s);

    const auto rewards = [](const char *json) { return pannel::GiftCardRewards::fromJson(Json::parse(json)); };
    EXPECT_TRUE(rewards(R"({"reset_package":1})").resetPackage);
    EXPECT_FALSE(rewards(R"({"reset_package":"1"})").resetPackage);
    EXPECT_EQ(rewards(R"({"plan_id":5.0})").planId, 5);
    EXPECT_EQ(rewards(R"({"plan_id":"5"})").planId, std::nullopt);
    EXPECT_EQ(rewards("null"), pannel::GiftCardRewards{});

    const auto check = [](const char *json) { return pannel::GiftCardCheckResult::fromJson(Json::parse(json)); };
    EXPECT_FALSE(check(R"({"can_redeem":1})").canRedeem);
    EXPECT_EQ(check(R"({"reason":""})").reason, std::nullopt);
    EXPECT_EQ(check(R"({"reason":"used"})").reason, u"used"_s);
    EXPECT_EQ(check(R"({"can_redeem":true})"), (pannel::GiftCardCheckResult{QString(), QString(), true, {}, {}}));
    EXPECT_EQ(check(R"({"code_info":{"template":"gift"}})").name, QString());
    EXPECT_THROW((void)check(R"({"code_info":{"template":{"type_name":3}}})"), pannel::TypeError);
}

namespace {

class CardServiceTest : public pannel_testing::PanelTest
{
protected:
    template<typename T>
    QString failureMessage(QCoro::Task<T> task)
    {
        const auto outcome = run(std::move(task));
        EXPECT_TRUE(outcome.error);
        return common::errorToMessage(outcome.error, u"fallback"_s);
    }

    pannel::RechargeCardService recharge;
    pannel::GiftCardService gift;
};

} // namespace

TEST_F(CardServiceTest, everyCallSendsTheTokenAndTheClientHeaders)
{
    EXPECT_EQ(run(recharge.redeem(u"tok"_s, u" rcabcdefgh23456789 "_s)).value, 5000);
    EXPECT_EQ(run(recharge.create(u"tok"_s, 5000)).value,
              (pannel::RechargeCardCreateResult{u"RCABCDEFGH23456789"_s, 5000}));
    EXPECT_EQ(run(recharge.fetchConfig(u"tok"_s)).value, pannel::RechargeCardConfig{});
    const auto cards = run(recharge.fetchMyCards(u"tok"_s)).value.value_or(QList<pannel::RechargeCardItem>{});
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards.at(1).amount, 2000);
    EXPECT_EQ(cards.at(2).status, pannel::RechargeCardStatus::unknown);
    const auto checked = run(gift.check(u"tok"_s, u"GIFT-1"_s)).value;
    ASSERT_TRUE(checked);
    EXPECT_EQ(checked->name, u"Spring gift"_s);
    EXPECT_EQ(checked->rewardPreview.planId, 7);
    const auto redeemed = run(gift.redeem(u"tok"_s, u"gift-1"_s)).value;
    ASSERT_TRUE(redeemed);
    EXPECT_TRUE(redeemed->rewards.resetPackage);
    EXPECT_EQ(redeemed->rewards.planId, 5);

    EXPECT_EQ(panel.requestsTo("/api/v1/user/recharge-card/redeem").value(0).body, R"({"code":"RCABCDEFGH23456789"})");
    EXPECT_EQ(panel.requestsTo("/api/v1/user/recharge-card/create").value(0).body, R"({"amount":5000})");
    EXPECT_EQ(panel.requestsTo("/api/v1/user/gift-card/redeem").value(0).body, R"({"code":"gift-1"})");
    for (const auto &request : panel.server().requests()) {
        SCOPED_TRACE(request.target.toStdString());
        EXPECT_EQ(request.header("Authorization"), "tok");
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        EXPECT_EQ(request.header("app"), "client");
    }
}

TEST_F(CardServiceTest, aRefusalShowsThePanelsMessageAndNeverReadsAsSuccess)
{
    panel.refuse("POST", "/api/v1/user/recharge-card/redeem", "This card has already been used");
    EXPECT_EQ(failureMessage(recharge.redeem(u"tok"_s, u"RCABCDEFGH23456789"_s)), u"This card has already been used"_s);
    panel.refuse("POST", "/api/v1/user/gift-card/redeem", "Gift card expired");
    EXPECT_EQ(failureMessage(gift.redeem(u"tok"_s, u"G"_s)), u"Gift card expired"_s);
    panel.refuse("GET", "/api/v1/user/recharge-card/list", "Cards are closed");
    EXPECT_EQ(failureMessage(recharge.fetchMyCards(u"tok"_s)), u"Cards are closed"_s);
    panel.answer("POST", "/api/v1/user/recharge-card/create",
                 testing_support::FakeResponse::json(R"({"data":{"code":"RC1","amount":100}})"));
    EXPECT_EQ(failureMessage(recharge.create(u"tok"_s, 100)), u"fallback"_s);
    panel.answer("POST", "/api/v1/user/recharge-card/create",
                 testing_support::FakeResponse::json(R"({"status":"success","data":[1]})", 422));
    EXPECT_EQ(failureMessage(recharge.create(u"tok"_s, 100)), u"fallback"_s);
    EXPECT_EQ(signOuts, 0);
}

TEST_F(CardServiceTest, unexpectedDataFailsExceptForTheList)
{
    panel.serveData("GET", "/api/v1/user/recharge-card/config", "[]");
    const auto config = run(recharge.fetchConfig(u"tok"_s));
    ASSERT_TRUE(config.error);
    EXPECT_TRUE(config.errorText().startsWith(u"Unexpected recharge card response: {"_s));
    panel.serveData("POST", "/api/v1/user/gift-card/check", "null");
    EXPECT_TRUE(run(gift.check(u"tok"_s, u"G"_s)).errorText().startsWith(u"Unexpected gift card response: "_s));
    panel.serveData("POST", "/api/v1/user/recharge-card/redeem", R"({"amount":"5000"})");
    EXPECT_EQ(run(recharge.redeem(u"tok"_s, u"RCABCDEFGH23456789"_s)).value, 0);

    for (const QByteArray &data : {QByteArray("null"), QByteArray(R"({"code":"RC1"})")}) {
        panel.serveData("GET", "/api/v1/user/recharge-card/list", data);
        EXPECT_EQ(run(recharge.fetchMyCards(u"tok"_s)).value, QList<pannel::RechargeCardItem>{}) << data.toStdString();
    }
    panel.serveData("GET", "/api/v1/user/recharge-card/list", R"([{"code":5}])");
    EXPECT_THROW(pannel_testing::rethrow(run(recharge.fetchMyCards(u"tok"_s))), pannel::TypeError);

    panel.rejectSignIn("GET", "/api/v1/user/recharge-card/list", 401);
    EXPECT_THROW(pannel_testing::rethrow(run(recharge.fetchMyCards(u"tok"_s))), common::ApiException);
    EXPECT_TRUE(testing_support::waitUntil([&] { return signOuts == 1; }));
}

namespace {

using namespace Qt::StringLiterals;

TEST(RechargeCardTexts, rewardsShareLinksAndTimes)
{
    pannel::GiftCardRewards rewards;
    EXPECT_TRUE(pannel::describeRewards(rewards).isEmpty()) << "no reward: the template name is shown instead";
    rewards.balance = 1050;
    rewards.expireDays = 30;
    EXPECT_EQ(pannel::describeRewards(rewards).join(u" · "_s), u"Balance +¥10.5 · Subscription +30 days"_s);

    const std::pair<qint64, QString> traffic[] = {
        {1610612736, u"Traffic +2 GB"_s}, {429496730, u"Traffic +0 GB"_s}, {1073741824, u"Traffic +1 GB"_s}};
    for (const auto &[bytes, expected] : traffic) {
        EXPECT_EQ(pannel::describeRewards({.transferEnable = bytes}), QStringList{expected}) << bytes;
    }
    EXPECT_EQ(pannel::describeRewards({.planId = 3, .planValidityDays = 0}), QStringList{u"New plan"_s});
    EXPECT_EQ(pannel::describeRewards({.deviceLimit = 2, .resetPackage = true, .planId = 3, .planValidityDays = 30}),
              (QStringList{u"Device limit +2"_s, u"Monthly traffic reset"_s, u"New plan (30 days)"_s}));

    EXPECT_EQ(pannel::rechargeShareLink(u"https://p.example"_s, u"RC AB/é!~*'()-_."_s),
              u"https://p.example/#/recharge-card?redeem=RC%20AB%2F%C3%A9!~*'()-_."_s);
    EXPECT_EQ(pannel::formatCardTime(0), u"-"_s);
    EXPECT_EQ(pannel::formatCardTime(-1), u"-"_s);
}

} // namespace
