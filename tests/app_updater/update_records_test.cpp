// The update API's records: the reading rules of each field, which answers
// give no release, and the cache form that parses back to the same answer.
#include <gtest/gtest.h>

#include "updater/update_models.h"

using namespace Qt::StringLiterals;
using nlohmann::json;
using updater::AppUpdateInfo;
using updater::UpdateCheckResponse;

namespace {

// A valid release object with one key replaced (or removed when `value` is
// empty).
json releaseWith(const char *key, const char *value)
{
    // This base is accepted as it stands, so a row's outcome depends on the one key it changes. It
    // has no mandatory key; the rows for that one add it.
    json release = json::parse(R"({"release_id": 7, "version": "2.1", "build": 200, "rollout": 40,
        "release_notes": "notes", "package": {"url": "https://cdn.test/App-2.1.zip", "size": 10,
        "sha256": "AB", "signature": "c2ln"}})");
    if (*value == '\0') {
        release.erase(key);
    } else {
        // The value is JSON source, so a text needs its own quotes: "50" with quotes is a string,
        // without them a number. Malformed source throws here and fails the test.
        release[key] = json::parse(value);
    }
    return release;
}

} // namespace

TEST(UpdateRecords, releaseFieldsFollowTheirReadingRules)
{
    struct Row
    {
        const char *name;
        const char *key;
        const char *value;
        std::function<bool(const std::optional<AppUpdateInfo> &)> expect;
    };
    // Returns a test for one expected value. The inner lambda copies expected, since it is called
    // after this one has returned, and it looks at r first so that a missing release fails the row
    // and isn't dereferenced.
    auto rollout = [](int expected) {
        return [expected](const std::optional<AppUpdateInfo> &r) { return r && r->rollout == expected; };
    };
    auto build = [](qint64 expected) {
        return [expected](const std::optional<AppUpdateInfo> &r) { return r && r->build == expected; };
    };
    // Needs no expected value, so the rows name it directly and don't call it as they do the
    // others.
    auto noRelease = [](const std::optional<AppUpdateInfo> &r) { return !r; };
    auto mandatory = [](bool expected) {
        return [expected](const std::optional<AppUpdateInfo> &r) { return r && r->mandatory == expected; };
    };
    // A readable rollout is brought into 0 to 100: 150 becomes 100 and -5 becomes 0. An absent or
    // fractional one counts as 100, so the release goes to everyone. The build has to be positive,
    // but may be digits in a text. Mandatory takes nothing but a literal true, so 1 and "true"
    // don't force an update. Without a package address there is no release.
    const Row rows[] = {
        {"rollout above 100 is clamped", "rollout", "150", rollout(100)},
        {"negative rollout is clamped", "rollout", "-5", rollout(0)},
        {"rollout as text", "rollout", R"("50")", rollout(50)},
        {"rollout with a fraction is no integer", "rollout", "50.5", rollout(100)},
        {"absent rollout", "rollout", "", rollout(100)},
        {"build as digits in a text", "build", R"("20261122")", build(20261122)},
        {"build 0", "build", "0", noRelease},
        {"negative build", "build", "-3", noRelease},
        {"build text that is no number", "build", R"("next")", noRelease},
        {"build absent", "build", "", noRelease},
        {"mandatory as text", "mandatory", R"("true")", mandatory(false)},
        {"mandatory as 1", "mandatory", "1", mandatory(false)},
        {"mandatory literal", "mandatory", "true", mandatory(true)},
        {"empty package url", "package", R"({"url": "", "size": 3})", noRelease},
        {"package without url", "package", R"({"size": 3})", noRelease},
        {"package not an object", "package", R"("https://x")", noRelease},
    };
    for (const auto &row : rows) {
        EXPECT_TRUE(row.expect(AppUpdateInfo::tryParse(releaseWith(row.key, row.value)))) << row.name;
    }
}

TEST(UpdateRecords, packageFieldsAreNormalised)
{
    // The address keeps its spaces here; trimming is left to the code that uses it. Mirrors lose
    // the empty and the non-text entry, the size is read from digits, and the checksum is lowered
    // so that its letter case makes no difference.
    const auto package = updater::UpdatePackage::tryParse(json::parse(
        R"({"url": " https://a.test/p.zip ", "mirrors": ["", 7, "https://m.test/p.zip"], "size": "12",
            "sha256": "ABCDEF", "signature": 5})"));
    ASSERT_TRUE(package);
    EXPECT_EQ(package->url, u" https://a.test/p.zip "_s);
    EXPECT_EQ(package->mirrors, QList<QString>{u"https://m.test/p.zip"_s});
    EXPECT_EQ(package->size, 12);
    EXPECT_EQ(package->sha256, u"abcdef"_s);
    EXPECT_EQ(package->signature, QString());

    // Only the address is required. A mirror list given as a single text isn't taken as a list of
    // one, and a checksum that is a number becomes empty.
    const auto notAList =
        updater::UpdatePackage::tryParse(json::parse(R"({"url": "u", "mirrors": "https://m.test", "sha256": 3})"));
    ASSERT_TRUE(notAList);
    EXPECT_TRUE(notAList->mirrors.isEmpty());
    EXPECT_TRUE(notAList->sha256.isEmpty());
}

TEST(UpdateRecords, bodiesOfTheWrongShapeGiveAnEmptyAnswer)
{
    // The wrong type appears at different depths: the whole body, the data and the update. Each
    // gives an empty answer, not an exception.
    for (const char *body : {"null", "[1, 2]", R"("text")", R"({"data": 3})", R"({"data": {"update": null}})"}) {
        const auto response = UpdateCheckResponse::parse(json::parse(body));
        EXPECT_FALSE(response.update) << body;
        EXPECT_TRUE(response.fallbackUrl.isEmpty()) << body;
    }
    // The two parts are read independently: build 0 rules out the release, yet the fallback
    // address is kept for a manual download.
    const auto withFallback = UpdateCheckResponse::parse(
        json::parse(R"({"data": {"update": {"build": 0}, "fallback_download": {"url": "https://dl.test/"}}})"));
    EXPECT_FALSE(withFallback.update);
    EXPECT_EQ(withFallback.fallbackUrl, u"https://dl.test/"_s);
}

TEST(UpdateRecords, cacheFormParsesBackToTheSameAnswerInItsKeyOrder)
{
    // The body carries things that parsing has to change or drop: a rollout of 250, two unusable
    // mirrors and the unknown keys extra and other.
    json body = json::object();
    body["data"]["update"] = releaseWith("mandatory", "true");
    body["data"]["update"]["rollout"] = 250;
    body["data"]["update"]["package"]["mirrors"] = json::parse(R"(["", "https://m.test/p.zip", 1])");
    body["data"]["fallback_download"] = json::parse(R"({"url": "https://dl.test/page", "extra": 1})");
    body["data"]["other"] = "ignored";
    const auto response = UpdateCheckResponse::parse(body);
    ASSERT_TRUE(response.update);

    const auto cache = response.toCacheJson();
    // The cache holds values that are already normalised, so reading them again must change
    // nothing. If it did, a decision made from the cache after a 304 could differ from the first
    // one.
    EXPECT_EQ(UpdateCheckResponse::parse(json::parse(cache.dump())), response);
    // Shows the cleaned form: rollout 250 is stored as 100, AB as ab, and the absent minimum build
    // as 0. The order is fixed and not alphabetical, which needs a type that keeps insertion
    // order, as nlohmann::json sorts its keys.
    EXPECT_EQ(
        cache.dump(),
        R"({"data":{"update":{"release_id":7,"version":"2.1","build":200,"min_supported_build":0,)"
        R"("mandatory":true,"rollout":100,"release_notes":"notes","package":{"url":"https://cdn.test/App-2.1.zip",)"
        R"("mirrors":["https://m.test/p.zip"],"size":10,"sha256":"ab","signature":"c2ln"}},)"
        R"("fallback_download":{"url":"https://dl.test/page"}}})");

    const UpdateCheckResponse empty;
    // An empty answer still writes both keys, with null for the release and an empty address, and
    // reads back as empty.
    EXPECT_EQ(empty.toCacheJson().dump(), R"({"data":{"update":null,"fallback_download":{"url":""}}})");
    EXPECT_EQ(UpdateCheckResponse::parse(json::parse(empty.toCacheJson().dump())), empty);
}
