// Profiles, their usage header and their stored form.
#include "models/profile.h"

#include <gtest/gtest.h>

#include "virtual_scheduler.h"

using namespace Qt::StringLiterals;
using models::Json;
using models::Profile;
using models::SubscriptionInfo;

namespace {

TEST(SubscriptionUserinfo, ReadsTheFourFiguresAndSkipsWhatItCannotRead)
{
    struct Case
    {
        const char *name;
        std::optional<QString> header;
        qint64 upload, download, total, expire;
    };
    // The header is split at semicolons and each entry at its signs. For upload=7=8 the value ends
    // at the second sign, giving 7. Spaces around a value and before a key are dropped, but the
    // space in "upload =5" stays part of the key, which then matches nothing. Keys are also
    // matched with their case. A value that cannot be read counts as 0 and replaces an earlier
    // one, so 5 followed by abc gives 0. The twenty-digit total exceeds 64 bits and becomes 0 too.
    const Case cases[] = {
        {"no header", std::nullopt, 0, 0, 0, 0},
        {"all four", u"upload=1; download=2; total=10; expire=100"_s, 1, 2, 10, 100},
        {"closing semicolon", u"upload=1; download=2; total=10; expire=100;"_s, 1, 2, 10, 100},
        {"letters as value", u"upload=abc; download=2"_s, 0, 2, 0, 0},
        {"later bad value replaces", u"upload=5; upload=abc; total=3"_s, 0, 0, 3, 0},
        {"capital key", u"Upload=5; total=3"_s, 0, 0, 3, 0},
        {"space before the sign", u"upload =5; total=3"_s, 0, 0, 3, 0},
        {"value up to the next sign", u"upload=7=8; expire= -4 "_s, 7, 0, 0, -4},
        {"beyond 64 bits", u"total=99999999999999999999; expire=+9"_s, 0, 0, 0, 9},
        {"entries without a sign", u"garbage;;download=1"_s, 0, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SubscriptionInfo::formHString(c.header),
                  SubscriptionInfo({.upload = c.upload, .download = c.download, .total = c.total, .expire = c.expire}));
    }
}

TEST(Profiles, StoredFormDefaultsAndRoundTripToTheMicrosecond)
{
    // The duration is stored in microseconds: 60000000.9 is cut to 60000000, which is 60 seconds.
    const Profile minimal = Profile::fromJson(Json::parse(R"({"id": "1", "autoUpdateDuration": 60000000.9})"));
    EXPECT_TRUE(minimal.autoUpdate());
    EXPECT_EQ(minimal.overwrite(), models::Overwrite());
    EXPECT_EQ(minimal.overwrite().type(), OverwriteType::standard);
    EXPECT_EQ(minimal.autoUpdateDuration(), std::chrono::seconds(60));
    EXPECT_EQ(minimal.url(), QString());

    // The date carries no zone and must come back without one, with its six digits of fraction
    // unchanged.
    const Profile profile = minimal.copyWith({
        .lastUpdateDate = models::DateTime::parse(u"2024-05-01T10:20:30.123456"),
        .selectedMap = models::ImmutableMap<QString, QString>{{u"Proxy"_s, u"HK"_s}},
        .unfoldSet = models::ImmutableSet<QString>{u"Proxy"_s},
    });
    const Json written = profile.toJson();
    EXPECT_EQ(written["lastUpdateDate"], "2024-05-01T10:20:30.123456");
    EXPECT_EQ(written["autoUpdateDuration"], 60000000);
    EXPECT_EQ(written["unfoldSet"], Json::parse(R"(["Proxy"])"));
    // The updating flag is a passing state and is not stored.
    EXPECT_FALSE(written.contains("isUpdating"));
    EXPECT_EQ(Profile::fromJson(written), profile);

    // Both the id and the duration are required. The 30th of February is refused instead of
    // rolling over into March, and an unknown type name fails the profile even when it sits deep
    // inside overrideData.
    for (const char *bad : {R"({"autoUpdateDuration": 1})", R"({"id": "1"})",
                            R"({"id": "1", "autoUpdateDuration": 1, "lastUpdateDate": "2024-02-30T00:00:00"})",
                            R"({"id": "1", "autoUpdateDuration": 1, "overwrite": {"type": "merge"}})",
                            R"({"id": "1", "autoUpdateDuration": 1, "overrideData": {"rule": {"type": "Added"}}})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW((void)Profile::fromJson(Json::parse(bad)), models::JsonReadError);
    }
}

TEST(Profiles, UpdatingFlagTakesNoPartInEquality)
{
    const Profile profile(u"1"_s, std::chrono::seconds(1));
    const Profile updating = profile.copyWith({.isUpdating = true});
    // Code that compares profiles to detect a change will not notice the flag being switched. The
    // hash leaves it out too, as equal profiles must hash alike; the text form still shows it.
    EXPECT_EQ(updating, profile);
    EXPECT_EQ(updating.hash(), profile.hash());
    EXPECT_TRUE(updating.toString().endsWith(u"isUpdating: true)"_s));
}

TEST(Profiles, NormalProfileTakesItsIdFromTheClock)
{
    testing_support::ScopedVirtualTime time;
    const Profile profile = Profile::normal(u"https://example.com/sub"_s);
    // Virtual time stands still between the two calls, so the clock read here gives the same
    // milliseconds as the one used for the id.
    EXPECT_EQ(profile.id(), QString::number(common::scheduler().nowMs()));
    EXPECT_EQ(profile.autoUpdateDuration(), std::chrono::seconds(3600));
    // An hour is 3600 seconds, or 3600000000 microseconds, which is too large for a signed 32-bit
    // integer.
    EXPECT_EQ(profile.toJson()["autoUpdateDuration"], 3600000000LL);
    EXPECT_TRUE(profile.autoUpdate());
    EXPECT_FALSE(profile.label());

    const models::ImmutableList<Profile> profiles{profile, Profile(u"2"_s, std::chrono::seconds(1))};
    // The profile is found by its id, not by its position. An unknown id gives an empty result,
    // which must be checked before it is dereferenced.
    EXPECT_EQ(models::ProfilesExt::getProfile(profiles, u"2"_s)->id(), u"2"_s);
    EXPECT_FALSE(models::ProfilesExt::getProfile(profiles, u"3"_s));
}

} // namespace
