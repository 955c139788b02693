// Messages between the application and the proxy core.
#include "models/core.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using models::Json;

namespace {

TEST(CoreReplies, CodeIsZeroOrMinusOneAndMethodMustBeKnown)
{
    struct Case
    {
        const char *json;
        std::optional<ResultType> code; // none: the read fails
    };
    // A missing code, null and 0 all mean success, and -1 means an error. Other numbers are
    // refused, and the text 0 is not converted to a number. Method names are matched with their
    // case, so GetConfig is unknown.
    const Case cases[] = {
        {R"({"method": "getConfig", "id": "1"})", ResultType::success},
        {R"({"method": "getConfig", "id": "1", "code": null})", ResultType::success},
        {R"({"method": "getConfig", "id": "1", "code": 0})", ResultType::success},
        {R"({"method": "getConfig", "id": "1", "code": -1})", ResultType::error},
        {R"({"method": "getConfig", "id": "1", "code": 1})", std::nullopt},
        {R"({"method": "getConfig", "id": "1", "code": "0"})", std::nullopt},
        {R"({"id": "1", "code": 0})", std::nullopt},
        {R"({"method": "GetConfig", "id": "1"})", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        if (!c.code) {
            EXPECT_THROW((void)models::ActionResult::fromJson(Json::parse(c.json)), models::JsonReadError);
            // A case without an expected code ends here, since the optional below must hold a
            // value before it is dereferenced.
            continue;
        }
        EXPECT_EQ(models::ActionResult::fromJson(Json::parse(c.json)).code(), *c.code);
    }
    // An event answers no request and so has no id. Writing fills the gaps: id appears as null and
    // code as 0, although neither was in the input.
    const auto event = models::ActionResult::fromJson(Json::parse(R"({"method": "message", "data": {"a": 1}})"));
    EXPECT_FALSE(event.id());
    EXPECT_EQ(event.toJson().dump(), R"({"method":"message","data":{"a":1},"id":null,"code":0})");
}

TEST(CoreReplies, TurnIntoResults)
{
    const auto read = [](const char *json) { return models::ActionResult::fromJson(Json::parse(json)).toResult(); };
    // For an error the data becomes the message, so bad port is what the user of the result gets
    // to see.
    const auto failed = read(R"({"method": "updateConfig", "data": "bad port", "code": -1})");
    EXPECT_EQ(failed.type(), ResultType::error);
    EXPECT_EQ(failed.message(), u"bad port"_s);
    // An error without data still has a message: the absent value is turned into the text null,
    // not into an empty string.
    EXPECT_EQ(read(R"({"method": "updateConfig", "code": -1})").message(), u"null"_s);
    // On success the data is handed on as it is, nested values included, and the message stays
    // empty.
    const auto done = read(R"({"method": "getProxies", "data": {"x": [1]}})");
    EXPECT_TRUE(done.isSuccess());
    EXPECT_EQ(done.message(), QString());
    EXPECT_EQ(done.data()->json(), Json::parse(R"({"x": [1]})"));
}

TEST(CoreRecords, DelaysAndProvidersReadTheCoreForm)
{
    // A null value means that no delay is known and is kept apart from 0. A fractional delay is
    // cut, so 120.7 gives 120.
    EXPECT_FALSE(models::Delay::fromJson(Json::parse(R"({"name": "a", "url": "u", "value": null})")).value());
    EXPECT_EQ(models::Delay::fromJson(Json::parse(R"({"name": "a", "url": "u", "value": 120.7})")).value(), 120);

    // The closing brace is left out so that each case below can end the object itself, with or
    // without a subscription-info part. The update time has nine digits of fraction, more than
    // microseconds can hold, and must still be accepted.
    const char *provider = R"({"name": "p", "type": "Proxy", "count": 3.5, "vehicle-type": "HTTP",
        "update-at": "2024-05-01T10:20:30.123456789Z")";
    const auto bare = models::ExternalProvider::fromJson(Json::parse(std::string(provider) + "}"));
    EXPECT_FALSE(bare.subscriptionInfo());
    EXPECT_FALSE(bare.isUpdating());
    EXPECT_EQ(bare.count(), 3);
    const auto withInfo = models::ExternalProvider::fromJson(
        Json::parse(std::string(provider) + R"(, "subscription-info": {"Upload": 5}})"));
    // The core sends Upload with a capital letter, while the written form uses small letters. The
    // three figures that are not sent become 0.
    EXPECT_EQ(withInfo.subscriptionInfo(), models::SubscriptionInfo({.upload = 5}));
    EXPECT_EQ(withInfo.toJson()["subscription-info"], Json::parse(R"({"upload":5,"download":0,"total":0,"expire":0})"));
    // One figure given as text fails the whole provider, although the subscription part itself may
    // be missing.
    EXPECT_THROW((void)models::ExternalProvider::fromJson(
                     Json::parse(std::string(provider) + R"(, "subscription-info": {"Total": "1"}})")),
                 models::JsonReadError);

    const auto event = models::CoreEvent::fromJson(Json::parse(R"({"type": "loaded", "data": "p"})"));
    EXPECT_EQ(event.type(), CoreEventType::loaded);
    EXPECT_THROW((void)models::CoreEvent::fromJson(Json::parse(R"({"type": "Log"})")), models::JsonReadError);
}

TEST(CoreRequests, WriteTheirKeysInOrder)
{
    // The written text is compared, not the parsed value, so both the order and the hyphens of the
    // keys are checked.
    EXPECT_EQ(models::InitParams(u"/home/q"_s, 14).toJson().dump(), R"({"home-dir":"/home/q","version":14})");
    EXPECT_EQ(models::ChangeProxyParams(u"G"_s, u"P"_s).toJson().dump(), R"({"group-name":"G","proxy-name":"P"})");
    // An action without data still writes the key, with null as its value.
    EXPECT_EQ(models::Action(ActionMethod::getConfig, u"7"_s).toJson().dump(),
              R"({"method":"getConfig","data":null,"id":"7"})");

    const models::UpdateParams params(models::Tun(), 7890, false, FindProcessMode::off, Mode::global, LogLevel::info,
                                      true, true, ExternalControllerStatus::close, true);
    // A closed controller is written as an empty string, not left out. Opening it writes a
    // loopback address with its port.
    EXPECT_EQ(params.toJson()["external-controller"], "");
    EXPECT_EQ(params.copyWith({.externalController = ExternalControllerStatus::open}).toJson()["external-controller"],
              "127.0.0.1:9090");
    // The shortcut changes fields within the present Tun. It equals replacing the whole record
    // here because the parameters start with a default one.
    EXPECT_EQ(params.copyWithTun({.enable = true}), params.copyWith({.tun = models::Tun({.enable = true})}));
    EXPECT_EQ(params.toJson()["find-process-mode"], "off");
}

} // namespace
