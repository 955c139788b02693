// The update check against a loopback update API, the decisions, the ETag
// cache and the periodic checks on virtual time.
#include "updater/update_coordinator.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "common/exceptions.h"
#include "common/future_ext.h"
#include "fake_http_server.h"
#include "task_runner.h"
#include "virtual_scheduler.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using nlohmann::json;
using testing_support::FakeHttpServer;
using testing_support::FakeResponse;
using testing_support::runTask;
using updater::AppUpdateInfo;
using updater::DecisionInputs;
using updater::UpdateCheckResponse;
using updater::UpdateCoordinator;
using updater::UpdateDecision;
using updater::UpdateDecisionKind;
using updater::UpdaterPrefs;

namespace {

// Runs an UpdateCoordinator against a loopback server and checks the decisions it returns, the
// requests it sends and the preferences it leaves on disk. The CoordinatorTest fixture holds the
// virtual clock, a temporary directory with the preferences store, and the server; coordinator()
// ties them together. Answers arrive over real loopback sockets, so tests wait for them with
// runTask or waitUntil, while timers move when a test advances the virtual time. The
// UpdateDecisions tests call the decision and hash functions directly, without a server.
const QByteArray apiPath = "/api/v1/guest/app/update";

// The build, the rollout and the extra text fill %1, %2 and %3 in that order. The extra text lands
// right after the rollout number, so a non-empty one has to start with a comma to keep the JSON
// valid.
QByteArray answer(qint64 build, int rollout = 100, const char *extra = "")
{
    return QByteArray::fromStdString(
        (QString::fromUtf8(R"({"data": {"update": {"release_id": 3, "version": "2.0", "build": %1, "rollout": %2 %3,
            "package": {"url": "https://cdn.test/App.zip", "sha256": "ab"}},
            "fallback_download": {"url": "https://dl.test/"}}})")
             .arg(build)
             .arg(rollout)
             .arg(QString::fromUtf8(extra)))
            .toStdString());
}

// Members are destroyed in reverse order: the server goes first and the virtual time last. A
// coordinator held in a test body is gone before any of them.
class CoordinatorTest : public ::testing::Test
{
protected:
    // The default build 100 is one below the 101 that most tests serve, so a plain check finds an
    // update. Coordinators made in one test share the same preferences store.
    std::unique_ptr<UpdateCoordinator> coordinator(qint64 build = 100)
    {
        // The server's address is read once, when the coordinator is built, and copied into the
        // fetch function. The clock stays empty; skipAndDeferAreStored relies on the time used in
        // its place following the virtual time.
        return std::make_unique<UpdateCoordinator>(UpdateCoordinator::Options{
            .fetch = [url = server.url().toString()](
                         updater::UpdateFetchArgs args) { return updater::UpdateApi::fetchFrom(url, args); },
            .prefs = prefs,
            .currentBuild = build,
            .target = {u"linux"_s, u"x64"_s},
            .clock = {},
        });
    }

    UpdateDecision checkNow(UpdateCoordinator &c, bool manual) { return runTask(c.check(manual)).value.value(); }

    testing_support::ScopedVirtualTime time;
    QTemporaryDir dir;
    // The initializer reads dir, so dir has to be declared above it.
    std::shared_ptr<updater::UpdaterPrefsStore> prefs =
        std::make_shared<updater::UpdaterPrefsStore>(dir.filePath(u"updates/updater_prefs.json"_s));
    FakeHttpServer server;
};

} // namespace

// Two checks in a row: the first answer's ETag is stored, and the second request sends it back.
// The server answers in full both times, so both checks end in an available update.
TEST_F(CoordinatorTest, requestCarriesTheTargetAndSendsTheStoredEtagOnly)
{
    server.route("GET", apiPath, [](const testing_support::RecordedRequest &) {
        FakeResponse response = FakeResponse::json(answer(101));
        // The quotes are part of the ETag, and they have to survive both in the stored preferences
        // and in the next If-None-Match header.
        response.headers.append({QByteArrayLiteral("ETag"), QByteArrayLiteral("\"v1\"")});
        return response;
    });
    auto c = coordinator();
    EXPECT_EQ(checkNow(*c, false).kind, UpdateDecisionKind::available);
    EXPECT_EQ(checkNow(*c, false).kind, UpdateDecisionKind::available);

    const auto requests = server.requestsTo(apiPath);
    ASSERT_EQ(requests.size(), 2);
    // The query is compared as text, so the order of its parameters counts too. The channel comes
    // from the code under test, as the options here don't set one.
    EXPECT_EQ(requests[0].query(), "platform=linux&arch=x64&build=100&channel=stable");
    EXPECT_TRUE(requests[0].header("User-Agent").startsWith("Qel/v"));
    // This platform doesn't follow the coordinator's target, which is linux in the query above.
    EXPECT_TRUE(requests[0].header("User-Agent").endsWith(" Platform/macos"));
    // Searching the header list tells a header that was never sent from one sent with an empty
    // value. Names are lowered first because HTTP header names ignore case.
    EXPECT_FALSE(std::any_of(requests[0].headers.cbegin(), requests[0].headers.cend(), [](const auto &h) {
        return h.first.toLower() == "if-none-match";
    })) << "an empty ETag sends no header";
    EXPECT_EQ(requests[1].header("If-None-Match"), "\"v1\"");
    EXPECT_EQ(prefs->load().etag, u"\"v1\""_s);
    // Both sides are parsed before comparing, since the cached form may order its keys differently
    // or spell out defaults that the server's body lacks. What counts is that both read as the
    // same answer.
    EXPECT_EQ(UpdateCheckResponse::parse(json::parse(prefs->load().cachedResponse->dump())),
              UpdateCheckResponse::parse(json::parse(answer(101).toStdString())));
}

TEST_F(CoordinatorTest, checksInFlightShareOneRequestAndALaterOneSendsAnew)
{
    FakeResponse slow = FakeResponse::json(answer(101));
    server.route("GET", apiPath, slow);
    auto c = coordinator();
    // watch starts both checks before either is waited for. With runTask the first would finish
    // before the second began, and there would be two requests.
    auto first = testing_support::watch(c->check(false));
    auto second = testing_support::watch(c->check(true));
    ASSERT_TRUE(testing_support::waitUntil([&] { return first.done() && second.done(); }));
    // The manual check joins the automatic one already under way instead of sending its own
    // request.
    EXPECT_EQ(server.requestsTo(apiPath).size(), 1);
    EXPECT_EQ(first.outcome().value->kind, UpdateDecisionKind::available);
    EXPECT_EQ(second.outcome().value->kind, UpdateDecisionKind::available);

    (void)checkNow(*c, false);
    // The shared request ends with its answer, so this check raises the count from 1 to 2.
    EXPECT_EQ(server.requestsTo(apiPath).size(), 2);
}

TEST_F(CoordinatorTest, notModifiedUsesTheStoredAnswerOrIsAnError)
{
    server.route("GET", apiPath, FakeResponse::text("", 304));
    auto c = coordinator();
    // A 304 refers to a stored answer, and the fresh preferences have none.
    EXPECT_EQ(checkNow(*c, true), UpdateDecision::errorDecision()) << "nothing stored yet";

    server.route("GET", apiPath, FakeResponse::json(answer(101)));
    // This check stores the full answer, which the 304 below then has to turn into an equal
    // decision, fallback address included.
    const auto fresh = checkNow(*c, true);
    server.route("GET", apiPath, FakeResponse::text("", 304));
    EXPECT_EQ(checkNow(*c, true), fresh);
    EXPECT_EQ(fresh.fallbackUrl, u"https://dl.test/"_s);

    // The body is a valid release each time and a cached answer exists from the steps above, so
    // the error can come from the status alone. Even 204, a success code, is refused, and the
    // cache doesn't cover for it.
    for (int status : {204, 500, 404}) {
        server.route("GET", apiPath, FakeResponse::json(answer(101), status));
        EXPECT_EQ(checkNow(*c, true), UpdateDecision::errorDecision()) << status;
    }
}

// Several rows let two or more rules apply at once, so the expected kind shows which one wins.
TEST(UpdateDecisions, theOrderOfTheRules)
{
    auto response = [](qint64 build, int rollout, bool mandatory = false, qint64 minSupported = 0) {
        AppUpdateInfo release;
        release.releaseId = 7;
        release.build = build;
        release.rollout = rollout;
        release.mandatory = mandatory;
        release.minSupportedBuild = minSupported;
        release.package.url = u"https://cdn.test/App.zip"_s;
        return UpdateCheckResponse{release, u"https://dl.test/"_s};
    };
    UpdaterPrefs prefs;
    // Rollouts of 0 and 100 give the same result for any device, so the rows don't depend on the
    // bucket this id falls into.
    prefs.deviceId = u"device"_s;
    UpdaterPrefs skipped = prefs;
    // Holds a skip and a running cooldown for the same build. At time 0 both apply, and the row
    // "skip before cooldown" expects the skip to be reported.
    skipped.skippedBuild = 101;
    skipped.failureCooldownBuild = 101;
    skipped.failureCooldownUntilMs = 5000;
    UpdaterPrefs cooling = prefs;
    cooling.failureCooldownBuild = 101;
    cooling.failureCooldownUntilMs = 5000;

    struct Row
    {
        const char *name;
        UpdateCheckResponse response;
        UpdaterPrefs prefs;
        DecisionInputs inputs;
        UpdateDecisionKind kind;
        bool mandatory;
    };
    // The inputs are the current build, whether the check is manual, the build dismissed in this
    // session and the time in milliseconds. With a minimum of 101 against build 100, the release
    // is offered as mandatory despite rollout 0, the skip and the cooldown. A cooldown until 5000
    // still defers at 4999 and no longer at 5000.
    const Row rows[] = {
        {"same build", response(100, 100), prefs, {100, false, 0, 0}, UpdateDecisionKind::upToDate, false},
        {"no release", {std::nullopt, {}}, prefs, {100, true, 0, 0}, UpdateDecisionKind::upToDate, false},
        {"rollout 100", response(101, 100), prefs, {100, false, 0, 0}, UpdateDecisionKind::available, false},
        {"rollout 0 automatic", response(101, 0), prefs, {100, false, 0, 0}, UpdateDecisionKind::heldByRollout, false},
        {"rollout 0 manual", response(101, 0), prefs, {100, true, 0, 0}, UpdateDecisionKind::available, false},
        {"min supported above current",
         response(101, 0, false, 101),
         skipped,
         {100, false, 0, 0},
         UpdateDecisionKind::available,
         true},
        {"skip before cooldown",
         response(101, 100),
         skipped,
         {100, false, 0, 0},
         UpdateDecisionKind::skippedByUser,
         false},
        {"cooldown running",
         response(101, 100),
         cooling,
         {100, false, 0, 4999},
         UpdateDecisionKind::deferredByUser,
         false},
        {"cooldown end is exclusive",
         response(101, 100),
         cooling,
         {100, false, 0, 5000},
         UpdateDecisionKind::available,
         false},
        {"session dismissal",
         response(101, 100),
         prefs,
         {100, false, 101, 0},
         UpdateDecisionKind::deferredByUser,
         false},
        {"session dismissal of another build",
         response(102, 100),
         prefs,
         {100, false, 101, 0},
         UpdateDecisionKind::available,
         false},
        {"manual ignores the skip",
         response(101, 100),
         skipped,
         {100, true, 101, 0},
         UpdateDecisionKind::available,
         false},
        {"mandatory flag", response(101, 100, true), prefs, {100, true, 0, 0}, UpdateDecisionKind::available, true},
    };
    for (const auto &row : rows) {
        const auto decision = updater::decideUpdate(row.response, row.prefs, row.inputs);
        EXPECT_EQ(decision.kind, row.kind) << row.name;
        EXPECT_EQ(decision.mandatory, row.mandatory) << row.name;
        // Held, skipped and deferred decisions still carry the release; upToDate is the one kind
        // without it.
        EXPECT_EQ(decision.update.has_value(), row.kind != UpdateDecisionKind::upToDate) << row.name;
    }
}

TEST(UpdateDecisions, fnvHashesTheLowByteOfEachCodeUnit)
{
    // With no input to mix in, the hash is its starting value.
    EXPECT_EQ(updater::fnv1a32(QString()), 0x811C9DC5u);
    EXPECT_EQ(updater::fnv1a32(u"a"_s), 0xE40C292Cu);
    EXPECT_EQ(updater::fnv1a32(u"foobar"_s), 0xBF9CF968u);
    EXPECT_EQ(updater::fnv1a32(u"\u0161"_s), 0xE40C292Cu) << "U+0161 counts as its low byte 0x61";
    // U+4E00 has the low byte 0x00 and U+0162 has 0x62, the letter b. The literal keeps its
    // length, so the zero is hashed and doesn't end the text.
    EXPECT_EQ(updater::fnv1a32(u"\u4e00\u0162"_s), updater::fnv1a32(QString(u"\0b"_s)));
    // The bucket hashes device id, colon and release id, so a device can land in a different
    // bucket for another release. The remainder lies between 0 and 99.
    EXPECT_EQ(updater::rolloutBucket(u"d"_s, 7), static_cast<int>(updater::fnv1a32(u"d:7"_s) % 100));
}

TEST_F(CoordinatorTest, periodicChecksFollowTheGuardAndStopCleanly)
{
    server.route("GET", apiPath, FakeResponse::json(answer(101)));
    auto c = coordinator();
    int calls = 0;
    bool wanted = false;
    // The first function receives the decision of a periodic check; the second is the guard, asked
    // when the timer fires and before a request is sent.
    c->startPeriodic([&](const UpdateDecision &) { ++calls; }, [&] { return wanted; });

    time->advance(21600s);
    EXPECT_EQ(server.requestsTo(apiPath).size(), 0) << "the guard said no";
    EXPECT_EQ(time->pendingCount(), 1u) << "the timer is armed again";

    wanted = true;
    // The refused firing armed the timer for another full 21600 seconds, so one second short of
    // that nothing may be sent.
    time->advance(21599s);
    EXPECT_EQ(server.requestsTo(apiPath).size(), 0);
    time->advance(1s);
    // Advancing the time starts the request, but the answer still travels over the socket and has
    // to be waited for.
    ASSERT_TRUE(testing_support::waitUntil([&] { return calls == 1; }));
    EXPECT_EQ(time->pendingCount(), 1u);

    // A stop while a firing waits for its answer: nothing is called back and
    // nothing is armed again.
    server.route("GET", apiPath, [&](const testing_support::RecordedRequest &) {
        // Stopping inside the handler hits the moment when the request has arrived and its answer
        // hasn't been sent. If the test's own check below sends a request of its own, this runs a
        // second time, so a repeated stop must do no harm.
        c->stopPeriodic();
        return FakeResponse::json(answer(101));
    });
    time->advance(21600s);
    // The count covers the whole test: one request from the first firing and one from this one.
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.requestsTo(apiPath).size() == 2; }));
    // A check of the test's own joins the one in flight (or follows it once
    // it has ended): when it is back, the firing has had its answer.
    ASSERT_TRUE(testing_support::runTask(c->check(false)).done);
    // The joined check returns its decision to its own caller and doesn't reach the periodic
    // callback.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(time->pendingCount(), 0u);
}

TEST_F(CoordinatorTest, skipAndDeferAreStored)
{
    auto c = coordinator();
    runTask(c->skipBuild(7));
    runTask(c->deferBuild(8));
    const auto stored = prefs->load();
    EXPECT_EQ(stored.skippedBuild, 7);
    EXPECT_EQ(stored.failureCooldownBuild, 8);
    // The cooldown lasts 21600000 ms, six hours. Virtual time stands still between the call and
    // this line, so the match can be exact. The skip written before is still there, so deferring
    // changes just its own fields.
    EXPECT_EQ(stored.failureCooldownUntilMs, time->nowMs() + 21600000);
}

// Each of the three cases gives a null coordinator rather than an error, so callers have to check
// for null.
TEST(AppUpdateChecks, noCoordinatorWithoutTargetOrAfterStop)
{
    testing_support::ScopedVirtualTime time;
    // The build is a valid 5, so the absent target alone decides.
    updater::AppUpdateChecks noTarget({.target = [] { return std::optional<updater::UpdateTarget>(); },
                                       .fetch = {},
                                       .build = [] { return qint64(5); }});
    EXPECT_EQ(runTask(noTarget.coordinator()).value.value(), nullptr);

    updater::AppUpdateChecks stopped(
        {.target = updater::currentUpdateTarget, .fetch = {}, .build = [] { return qint64(5); }});
    // Stopping comes before the first request for a coordinator, so none may be created
    // afterwards.
    stopped.stop();
    EXPECT_EQ(runTask(stopped.coordinator()).value.value(), nullptr);

    // Build 0 means that the running build isn't known, and there is nothing to compare a release
    // with.
    updater::AppUpdateChecks noBuild(
        {.target = updater::currentUpdateTarget, .fetch = {}, .build = [] { return qint64(0); }});
    EXPECT_EQ(runTask(noBuild.coordinator()).value.value(), nullptr);
}

TEST(PlatformInfo, abiNamesMapToUpdateTargets)
{
    EXPECT_EQ(updater::mapAbiName(u"macos_arm64"_s), (updater::UpdateTarget{u"macos"_s, u"arm64"_s}));
    EXPECT_EQ(updater::mapAbiName(u"linux_x64"_s), (updater::UpdateTarget{u"linux"_s, u"x64"_s}));
    // The architecture isn't always copied from the name: arm on Android becomes armeabi-v7a.
    EXPECT_EQ(updater::mapAbiName(u"android_arm"_s), (updater::UpdateTarget{u"android"_s, u"armeabi-v7a"_s}));
    // A known architecture isn't enough; an unknown system gives no target.
    EXPECT_FALSE(updater::mapAbiName(u"fuchsia_x64"_s));
}
