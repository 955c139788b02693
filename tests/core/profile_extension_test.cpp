// Profile files: download from a loopback subscription server, validation by
// the stand-in core, and the stored file that only a valid answer replaces.
#include "core/profile_extension.h"

#include <optional>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include "common/app_path.h"
#include "common/process_instance.h"
#include "common/request.h"
#include "core/core_controller.h"
#include "core_link_fixture.h"
#include "fake_http_server.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using core::ProfileExtension;
using core_testing::CoreLinkTest;
using core_testing::Json;
using testing_support::FakeHttpServer;
using testing_support::FakeResponse;

namespace {

const QByteArray validProfile = "proxies:\n  - {name: a, type: socks5, server: 127.0.0.1, port: 1}\n";
// Differs from validProfile, so that a wrongly replaced file shows in a comparison of contents.
const QByteArray otherValidProfile = "proxies:\n  - {name: b, type: socks5, server: 127.0.0.1, port: 2}\n";
// The bracket is never closed, so this does not parse as YAML.
const QByteArray brokenProfile = "proxies: [\n";

// Gives an empty array for a file that is missing or cannot be opened, so a comparison with a
// non-empty body also proves that the file exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The given headers replace the whole list of the text response; without any, the answer carries
// neither a file name nor usage figures.
FakeResponse subscription(const QByteArray &body, QList<std::pair<QByteArray, QByteArray>> headers = {})
{
    FakeResponse response = FakeResponse::text(body);
    response.headers = std::move(headers);
    return response;
}

} // namespace

class ProfileExtensionTest : public CoreLinkTest
{
protected:
    void SetUp() override
    {
        CoreLinkTest::SetUp();
        // The controller is built on *service, so the connection has to be made first.
        connectedService();
        _controller = std::make_unique<core::CoreController>(*service, _paths);
        _controllerInstalled.emplace(*_controller);
        _pathsInstalled.emplace(_paths);
        _requestInstalled.emplace(_request);
    }

    void TearDown() override
    {
        // Withdrawn in the reverse order of SetUp(), before the base fixture takes down the
        // service the controller uses.
        _requestInstalled.reset();
        _pathsInstalled.reset();
        _controllerInstalled.reset();
        CoreLinkTest::TearDown();
    }

    // The id is fixed, so every profile made here shares one stored file and repeated updates meet
    // what earlier ones left. An address in `fields` is overwritten with the one of the test
    // server; the other fields, such as the label, are kept.
    [[nodiscard]] models::Profile profile(const QString &path = u"/sub"_s, models::ProfileFields fields = {}) const
    {
        fields.url = server.url(path).toString();
        return models::Profile(u"1767225600000"_s, 3600s, std::move(fields));
    }
    [[nodiscard]] QString profileFile() const { return harness.homeDir() + u"/profiles/1767225600000.yaml"_s; }
    // Everything in the profiles directory, hidden files included.
    [[nodiscard]] QStringList profilesDirEntries() const
    {
        // A directory that does not exist gives an empty list as well, so the tests can use this
        // where nothing was ever stored.
        return QDir(harness.homeDir() + u"/profiles"_s).entryList(QDir::Files | QDir::Hidden);
    }

    FakeHttpServer server;
    common::AppPath _paths{common::AppPathOverrides{.homeDir = harness.homeDir()}};
    common::Request _request;
    std::unique_ptr<core::CoreController> _controller;
    // The installed instances are declared after the objects they refer to and are therefore
    // destroyed before them.
    std::optional<common::ScopedInstance<core::CoreController>> _controllerInstalled;
    std::optional<common::ScopedInstance<common::AppPath>> _pathsInstalled;
    std::optional<common::ScopedInstance<common::Request>> _requestInstalled;
};

TEST_F(ProfileExtensionTest, updateStoresTheBodyWithTheLabelAndUsageOfItsHeaders)
{
    // The file name is percent-encoded UTF-8: E6 9C BA and E5 9C BA are the two characters of the
    // expected label, and the extension stays part of it.
    server.route("GET", "/sub",
                 subscription(validProfile,
                              {{"Content-Disposition", "attachment; filename*=UTF-8''%E6%9C%BA%E5%9C%BA.yaml"},
                               {"Subscription-Userinfo", "upload=10; download=20; total=1000; expire=1767225600"}}));
    const auto outcome = run(ProfileExtension::update(profile()));
    ASSERT_FALSE(outcome.error) << outcome.errorText().toStdString();
    const models::Profile &updated = *outcome.value;
    EXPECT_EQ(updated.label(), std::optional<QString>(u"机场.yaml"_s));
    EXPECT_EQ(updated.subscriptionInfo(), std::optional<models::SubscriptionInfo>(models::SubscriptionInfo(
                                              {.upload = 10, .download = 20, .total = 1000, .expire = 1767225600})));
    ASSERT_TRUE(updated.lastUpdateDate());
    // An exact comparison is possible because the virtual clock stands still unless a test
    // advances it.
    EXPECT_EQ(updated.lastUpdateDate()->millisecondsSinceEpoch(), time->nowMs());
    EXPECT_EQ(updated.url(), profile().url());
    EXPECT_EQ(readFile(profileFile()), validProfile);
    // The application's user agent, and only the one profile file afterwards.
    ASSERT_EQ(server.requestsTo("/sub").size(), 1);
    EXPECT_TRUE(server.requestsTo("/sub")[0].header("User-Agent").startsWith("Qel/v"));
    EXPECT_EQ(profilesDirEntries(), QStringList({u"1767225600000.yaml"_s}));
    // The core validated the downloaded file itself, which is gone now.
    const auto validated = harness.requests("validateConfig");
    // The request carries the path of the file to check. That path no longer exists while the
    // stored file does, so the check ran on a separate file and not on the stored one.
    ASSERT_EQ(validated.size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(validated[0]["data"].get<std::string>())));
}

// Each row removes the source that won in the row before, down to a bare id.
TEST_F(ProfileExtensionTest, labelComesFromTheProfileThenTheFileNameThenTheId)
{
    const struct
    {
        const char *name;
        std::optional<QString> label;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QString expected;
    } cases[] = {
        {"own label wins", u"Mine"_s, {{"Content-Disposition", "attachment; filename=server.yaml"}}, u"Mine"_s},
        {"file name", std::nullopt, {{"Content-Disposition", "attachment; filename=server.yaml"}}, u"server.yaml"_s},
        {"id", std::nullopt, {}, u"1767225600000"_s},
    };
    for (const auto &row : cases) {
        // Routing the same path again changes the answer for the next download. From the second
        // row on the stored file already exists, and update() downloads all the same.
        server.route("GET", "/sub", subscription(validProfile, row.headers));
        const auto outcome = run(ProfileExtension::update(profile(u"/sub"_s, {.label = row.label})));
        ASSERT_FALSE(outcome.error) << row.name << ": " << outcome.errorText().toStdString();
        EXPECT_EQ(outcome.value->label(), std::optional<QString>(row.expected)) << row.name;
        // No usage header: every figure 0.
        if (row.headers.isEmpty()) {
            // An engaged optional with default figures is expected here; an absent usage would not
            // compare equal.
            EXPECT_EQ(outcome.value->subscriptionInfo(), std::optional<models::SubscriptionInfo>(std::in_place));
        }
    }
}

TEST_F(ProfileExtensionTest, aFailedDownloadOrARejectedProfileLeavesTheStoredFile)
{
    // Puts a good file in place first, so that each failure below has something it could damage.
    server.route("GET", "/sub", subscription(validProfile));
    ASSERT_FALSE(run(ProfileExtension::update(profile())).error);

    const struct
    {
        const char *name;
        FakeResponse response;
        QString errorFragment;
    } cases[] = {
        {"not found", FakeResponse::text("gone", 404), u"HTTP 404"_s},
        {"server error", FakeResponse::text(otherValidProfile, 503), u"HTTP 503"_s},
        {"rejected by the core", subscription(brokenProfile), QString()},
    };
    // After each failure the old content must still be there, with no partial or temporary file
    // beside it.
    for (const auto &row : cases) {
        server.route("GET", "/sub", row.response);
        const auto outcome = run(ProfileExtension::update(profile()));
        ASSERT_TRUE(outcome.error) << row.name;
        EXPECT_TRUE(outcome.errorText().contains(row.errorFragment))
            << row.name << ": " << outcome.errorText().toStdString();
        EXPECT_EQ(readFile(profileFile()), validProfile) << row.name;
        EXPECT_EQ(profilesDirEntries(), QStringList({u"1767225600000.yaml"_s})) << row.name;
    }
    // One check for the first good download and one for the broken profile. The 404 and 503
    // answers fail before the core is asked, even though the 503 carries a valid profile.
    EXPECT_EQ(harness.requests("validateConfig").size(), 2u);

    // A core that gives no answer to the validation does not count as a yes.
    server.route("GET", "/sub", subscription(otherValidProfile));
    // The core receives the request but sends no answer.
    harness.writeScript(Json{{"methods", {{"validateConfig", {{"drop", true}}}}}});
    // Watched instead of run to its end, because it cannot finish until the clock is advanced
    // below.
    auto silent = testing_support::watch(ProfileExtension::update(profile()));
    // The third check must have reached the core before the clock moves, so that the wait for its
    // answer has already begun.
    ASSERT_TRUE(harness.waitForRequest("validateConfig", 3));
    time->advance(180s); // the core's answer is awaited 180 s
    ASSERT_TRUE(silent.done());
    EXPECT_TRUE(silent.outcome().errorText().contains(u"did not answer the profile check"_s))
        << silent.outcome().errorText().toStdString();
    EXPECT_EQ(readFile(profileFile()), validProfile);
    EXPECT_EQ(profilesDirEntries(), QStringList({u"1767225600000.yaml"_s}));
}

TEST_F(ProfileExtensionTest, aServerThatFallsSilentFailsTheDownloadAfterAMinute)
{
    FakeResponse stalled;
    // The server takes the request and then leaves it without a complete answer.
    stalled.stall = true;
    server.route("GET", "/sub", stalled);
    auto download = testing_support::watch(ProfileExtension::update(profile()));
    // The request travels over a real socket, which the virtual clock does not drive, so its
    // arrival is awaited before time is advanced.
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.requestsTo("/sub").size() == 1; }));
    time->advance(59s);
    // Delivers pending events, so that a download that had given up too early would be seen as
    // done here.
    testing_support::VirtualScheduler::flushEvents();
    EXPECT_FALSE(download.done());
    // Completes the 60 s of silence; the failure may still need events to get through, hence the
    // wait.
    time->advance(1s);
    ASSERT_TRUE(testing_support::waitUntil([&] { return download.done(); }));
    EXPECT_TRUE(download.outcome().error);
    EXPECT_TRUE(profilesDirEntries().isEmpty());
}

TEST_F(ProfileExtensionTest, anEmptyBodyIsValidatedAsAnEmptyConfiguration)
{
    server.route("GET", "/sub", subscription(QByteArray()));
    const auto outcome = run(ProfileExtension::update(profile()));
    // The core sees an empty file, which the stand-in refuses as no map.
    ASSERT_EQ(harness.requests("validateConfig").size(), 1u);
    // The refusal comes from the core and not from a check on the length of the body, as the one
    // validation request shows.
    EXPECT_TRUE(outcome.errorText().contains(u"not a map"_s)) << outcome.errorText().toStdString();
    EXPECT_TRUE(profilesDirEntries().isEmpty());
}

// In the results, the outer optional means that the task finished and the inner one holds a
// profile only if there is something to store.
TEST_F(ProfileExtensionTest, checkAndUpdateDownloadsOnlyAMissingFileOfAProfileWithAnAddress)
{
    server.route("GET", "/sub", subscription(validProfile, {{"Subscription-Userinfo", "upload=1; total=5"}}));
    // No address: nothing.
    EXPECT_EQ(run(ProfileExtension::checkAndUpdate(models::Profile(u"9"_s, 3600s))).value,
              std::optional<std::optional<models::Profile>>(std::in_place));
    // Missing file: downloaded, and the caller gets what to store.
    const auto first = run(ProfileExtension::checkAndUpdate(profile()));
    ASSERT_FALSE(first.error) << first.errorText().toStdString();
    ASSERT_TRUE(*first.value);
    EXPECT_TRUE((**first.value).lastUpdateDate());
    // The header names only some of the figures, and those it has are still read.
    EXPECT_EQ((**first.value).subscriptionInfo()->total(), 5);
    // Present file: nothing more.
    EXPECT_EQ(run(ProfileExtension::checkAndUpdate(profile())).value,
              std::optional<std::optional<models::Profile>>(std::in_place));
    // A single request over all three calls: neither the profile without an address nor the one
    // whose file is present caused a download.
    EXPECT_EQ(server.requestsTo("/sub").size(), 1);
}

TEST_F(ProfileExtensionTest, saveFileWritesOnlyWhatTheCoreAccepts)
{
    const auto saved = run(ProfileExtension::saveFile(profile(), validProfile));
    ASSERT_FALSE(saved.error) << saved.errorText().toStdString();
    EXPECT_TRUE(saved.value->lastUpdateDate());
    EXPECT_EQ(readFile(profileFile()), validProfile);
    // Runs against the file stored just above, so a rejected save must leave the earlier content
    // as it was.
    const auto rejected = run(ProfileExtension::saveFile(profile(), brokenProfile));
    EXPECT_TRUE(rejected.error);
    EXPECT_EQ(readFile(profileFile()), validProfile);
    // The accepted and the rejected save both clear away their temporary files.
    EXPECT_TRUE(QDir(harness.homeDir() + u"/temp"_s).isEmpty());
}
