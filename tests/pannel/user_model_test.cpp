// The account records: each field's reading rule as the panel's replies
// exercise it, and the cache's round trip.
#include "pannel/user_model.h"

#include <gtest/gtest.h>

#include "fake_panel.h"

using namespace Qt::StringLiterals;
using pannel::Json;
using pannel::UserInfo;
using pannel::UserSubscribe;

namespace {

// Replies wrap the record in an envelope; at() throws if "data" is absent, so a broken fixture
// cannot pass as an empty record.
Json dataOf(const QString &fixture)
{
    return Json::parse(testing_support::FakePanel::fixture(fixture).toStdString()).at("data");
}

// Reads `record` with one key replaced; "" when it fails with a type error.
template<typename Record, typename Show>
std::string readWith(Json json, const char *key, const char *value, Show show)
{
    // The record is a copy, so the caller's base stays intact for the next row. The value is JSON
    // text, which keeps 1 and "1" apart: the first is parsed as a number, the second as a string.
    json[key] = Json::parse(value);
    try {
        return show(Record::fromJson(json));
    } catch (const pannel::TypeError &) {
        return "fails";
    }
}

} // namespace

// A flag of an unexpected type reads as false and does not fail the record, unlike the other
// fields. The text "1", the number 2 and the array [1] all give false.
TEST(UserModelTest, userInfoFlagsAreTrueForTrueAndTheNumberOne)
{
    const Json base = dataOf(u"user_info.json"_s);
    const auto banned = [](const UserInfo &info) { return info.banned ? "true" : "false"; };
    const struct
    {
        const char *value;
        const char *read;
    } rows[] = {{"1", "true"},  {R"("1")", "false"}, {"true", "true"}, {"false", "false"},
                {"2", "false"}, {"null", "false"},   {"[1]", "false"}};
    for (const auto &row : rows) {
        EXPECT_EQ(readWith<UserInfo>(base, "banned", row.value, banned), row.read) << row.value;
    }
    // A flag read from the number 1 is written back as a boolean, so a cached record has a single
    // form.
    Json numberOne = base;
    numberOne["banned"] = 1;
    EXPECT_EQ(UserInfo::fromJson(numberOne).toJson().at("banned"), Json(true));
}

// The JSON type decides, not the value: plan_id 7.0 fails although it is whole, because it is
// parsed as a floating-point number, and created_at 1.5 fails likewise. balance accepts a
// fraction, and transfer_enable takes the number 100 but not its text.
TEST(UserModelTest, userInfoFieldsOfAnotherTypeFailTheRecord)
{
    const Json base = dataOf(u"user_info.json"_s);
    // Ignores the record, since these rows ask only whether reading succeeds.
    const auto ok = [](const UserInfo &) { return "reads"; };
    const struct
    {
        const char *key;
        const char *value;
        const char *read;
    } rows[] = {
        {"email", "5", "fails"},
        {"transfer_enable", R"("100")", "fails"},
        {"transfer_enable", "100", "reads"},
        {"created_at", "1.5", "fails"},
        {"created_at", "null", "reads"},
        {"last_login_at", R"("yesterday")", "fails"},
        {"balance", "12.5", "reads"},
        {"plan_id", "7.0", "fails"},
        {"discount", "true", "fails"},
        {"telegram_id", "12345", "reads"},
        {"avatar_url", "{}", "fails"},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(readWith<UserInfo>(base, row.key, row.value, ok), row.read) << row.key << " = " << row.value;
    }
    // The record itself has to be an object; an array is refused as a whole.
    EXPECT_THROW((void)UserInfo::fromJson(Json::array()), pannel::TypeError);
}

// What is written must read back equal, or a cached account would differ from the one the panel
// sent. An empty object is a valid record too, and its defaults have to survive the same trip.
TEST(UserModelTest, userInfoReadsBackEqualFromItsOwnJson)
{
    const UserInfo fromPanel = UserInfo::fromJson(dataOf(u"user_info.json"_s));
    EXPECT_EQ(fromPanel.email, u"user@example.com"_s);
    EXPECT_EQ(fromPanel.balance, 1250.0);
    EXPECT_TRUE(fromPanel.autoRenewal);
    EXPECT_TRUE(fromPanel.remindExpire);
    EXPECT_EQ(fromPanel.commissionRate, 10.0);
    EXPECT_FALSE(fromPanel.discount.has_value());

    const UserInfo sparse = UserInfo::fromJson(Json::object());
    for (const UserInfo &info : {fromPanel, sparse}) {
        const Json written = info.toJson();
        // Amounts are written as floating-point numbers even when whole, flags as booleans, and
        // telegram_id keeps its key in the sparse record as well.
        EXPECT_TRUE(written.at("balance").is_number_float());
        EXPECT_TRUE(written.at("banned").is_boolean());
        EXPECT_TRUE(written.contains("telegram_id"));
        // Goes through text, because the number types are then decided again by the parser: a
        // balance written as 1250.0 must come back as the same value.
        const Json cached = Json::parse(written.dump());
        EXPECT_EQ(UserInfo::fromJson(cached), info);
    }
    // Keys keep the order in which they are written. Sorted by name, balance and banned would come
    // before email.
    EXPECT_EQ(fromPanel.toJson().begin().key(), "email");
}

// Fields of one plan differ in strictness. show refuses the number 1 and takes a boolean, while
// sell takes 1 and reads the text "1" as false. A price of an unusable type becomes 0, but prices
// that are an array fail the whole subscription.
TEST(UserModelTest, planFlagsAndPricesFollowTheirOwnRules)
{
    const Json base = dataOf(u"subscribe.json"_s);
    const auto plan = [](const char *key, const char *value) {
        // Parsed anew on each call, so one row's replacement does not carry over to the next.
        Json subscription = dataOf(u"subscribe.json"_s);
        subscription["plan"][key] = Json::parse(value);
        try {
            const UserSubscribe read = UserSubscribe::fromJson(subscription);
            // Puts the three observed values in one text, so a row also shows that replacing one
            // key left the others alone.
            return std::string("sell=") + (read.plan.sell ? "1" : "0") + " show=" + (read.plan.show ? "1" : "0")
                   + " monthly=" + QString::number(read.plan.prices.monthly).toStdString();
        } catch (const pannel::TypeError &) {
            return std::string("fails");
        }
    };
    const struct
    {
        const char *key;
        const char *value;
        const char *read;
    } rows[] = {
        {"show", "1", "fails"},
        {"show", "false", "sell=1 show=0 monthly=12.5"},
        {"renew", R"("true")", "fails"},
        {"sell", "1", "sell=1 show=1 monthly=12.5"},
        {"sell", R"("1")", "sell=0 show=1 monthly=12.5"},
        {"prices", "null", "sell=1 show=1 monthly=0"},
        {"prices", R"({"monthly":"abc"})", "sell=1 show=1 monthly=0"},
        {"prices", R"({"monthly":[12.5]})", "sell=1 show=1 monthly=0"},
        {"prices", R"({"monthly":9})", "sell=1 show=1 monthly=9"},
        {"prices", "[]", "fails"},
        {"name", "7", "fails"},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(plan(row.key, row.value), row.read) << row.key << " = " << row.value;
    }
    // An absent plan gives a default one, whereas a plan that is present but not an object is an
    // error.
    Json withoutPlan = base;
    withoutPlan.erase("plan");
    EXPECT_EQ(UserSubscribe::fromJson(withoutPlan).plan, pannel::subscribe::SubscriptionPlan{});
    withoutPlan["plan"] = "gold";
    EXPECT_THROW((void)UserSubscribe::fromJson(withoutPlan), pannel::TypeError);
}

// The token must survive the JSON form, since the profile address needs it, yet stay out of the
// text form, which may end up in a log. The plan's name is checked there so that an empty text
// would not pass.
TEST(UserModelTest, aSubscriptionReadsBackEqualAndItsTextFormHidesTheToken)
{
    const UserSubscribe subscription = UserSubscribe::fromJson(dataOf(u"subscribe.json"_s));
    EXPECT_EQ(subscription.token, u"sub-token-7"_s);
    EXPECT_EQ(subscription.plan.prices.monthly, 12.5);
    EXPECT_EQ(subscription.plan.deviceLimit, 3);
    EXPECT_EQ(UserSubscribe::fromJson(Json::parse(subscription.toJson().dump())), subscription);
    EXPECT_FALSE(subscription.toString().contains(u"sub-token-7"_s));
    EXPECT_TRUE(subscription.toString().contains(u"Standard"_s));
}

// The reverse of the account flags for booleans: true reads as 0 here, and only the integer 1
// switches the setting on among these values.
TEST(UserModelTest, guestConfigTakesOnlyIntegersForItsSwitches)
{
    const Json base = dataOf(u"guest_config.json"_s);
    const auto invite = [](const pannel::GuestConfig &config) { return std::to_string(config.isInviteForce); };
    EXPECT_EQ(readWith<pannel::GuestConfig>(base, "is_invite_force", "1", invite), "1");
    EXPECT_EQ(readWith<pannel::GuestConfig>(base, "is_invite_force", "true", invite), "0");
    EXPECT_EQ(readWith<pannel::GuestConfig>(base, "is_invite_force", R"("1")", invite), "0");

    const auto suffixes = [](const pannel::GuestConfig &config) {
        return config.emailWhitelistSuffix.join(u',').toStdString();
    };
    // List entries that are not text are converted, so 5 becomes "5". null gives an empty list,
    // but a bare string is not taken as a list of one and fails.
    EXPECT_EQ(readWith<pannel::GuestConfig>(base, "email_whitelist_suffix", R"(["qq.com", 5])", suffixes), "qq.com,5");
    EXPECT_EQ(readWith<pannel::GuestConfig>(base, "email_whitelist_suffix", "null", suffixes), "");
    EXPECT_EQ(readWith<pannel::GuestConfig>(base, "email_whitelist_suffix", R"("qq.com")", suffixes), "fails");
    EXPECT_EQ(readWith<pannel::GuestConfig>(base, "logo", "3", suffixes), "fails");

    const pannel::GuestConfig config = pannel::GuestConfig::fromJson(base);
    EXPECT_EQ(config.tosUrl, u"https://panel.example/tos"_s);
    EXPECT_FALSE(config.logo.has_value());
    // The absent logo is part of this comparison, so it has to stay absent through the JSON form.
    EXPECT_EQ(pannel::GuestConfig::fromJson(config.toJson()), config);
}
