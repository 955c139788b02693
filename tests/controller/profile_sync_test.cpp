// Profiles and the subscription sync against a loopback subscription server
// and the stand-in core's validation.
#include <optional>
#include <vector>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include "common/constants.h"
#include "common/credential_store.h"
#include "common/kestrix_http_overrides.h"
#include "common/preferences.h"
#include "common/process_instance.h"
#include "controller/controller_account_effects.h"
#include "controller_fixture.h"
#include "fake_http_server.h"
#include "l10n/l10n.h"
#include "models/date_time.h"
#include "pannel/user_model.h"
#include "providers/profile_download.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"

using namespace controller_testing;
using testing_support::FakeHttpServer;
using testing_support::FakeResponse;

namespace {

const QByteArray subscriptionBody = "proxies:\n  - {name: a, type: socks5, server: 127.0.0.1, port: 1}\n";
const QByteArray updatedBody = "proxies:\n  - {name: b, type: socks5, server: 127.0.0.1, port: 2}\n";

// A file that cannot be opened reads as empty, so comparing with one of the non-empty bodies above
// also proves that the file exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The headers feed the profile's details: the file name becomes the label, and total=300 is the
// quota that the tests look for afterwards.
FakeResponse subscriptionAnswer(const QByteArray &body = subscriptionBody)
{
    FakeResponse response = FakeResponse::text(body);
    response.headers = {{"Content-Disposition", "attachment; filename=Airport.yaml"},
                        {"Subscription-Userinfo", "upload=1; download=2; total=300; expire=0"}};
    return response;
}

} // namespace

class ProfileSyncTest : public ControllerTest
{
protected:
    ProfileSyncTest()
    {
        server.route("GET", "/api/v1/client/subscribe", subscriptionAnswer());
        server.route("GET", "/plain.yaml", subscriptionAnswer());
    }
    void SetUp() override
    {
        ControllerTest::SetUp();
        // With the loopback server as the panel, the addresses built by subscriptionUrl() count as
        // the panel's own subscription, which the subscriptionOnly scope depends on.
        state.setPanelBaseUrl(server.url().toString());
    }

    // A stored profile (and its file) without going through a download.
    models::Profile storeProfile(const QString &id, const QString &url, models::ProfileFields fields = {})
    {
        // The url argument wins over any address already set in fields. The 3600 s given to the
        // profile is its update interval, and the auto-update test computes with it.
        fields.url = url;
        const models::Profile profile(id, 3600s, std::move(fields));
        QDir().mkpath(home() + u"/profiles"_s);
        QFile file(profileFile(id));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The file starts with the original body, so a test can tell an untouched file from one
        // that an update has rewritten with updatedBody.
        file.write(subscriptionBody);
        providers::notifier(providers::profilesProvider)->setProfile(profile);
        return profile;
    }

    // The controller with its core connected, which validates the downloads.
    void makeConnectedController(app::AppControllerOptions options = {})
    {
        makeController(std::move(options));
        const auto connected = driveTask(controller->tryStartCore());
        ASSERT_TRUE(connected.done);
        ASSERT_FALSE(connected.error) << connected.errorText().toStdString();
    }

    [[nodiscard]] QString profileFile(const QString &id) const { return home() + u"/profiles/"_s + id + u".yaml"_s; }
    [[nodiscard]] QStringList profileIds() const
    {
        QStringList ids;
        for (const models::Profile &profile : providers::read(providers::profilesProvider)) {
            ids.append(profile.id());
        }
        return ids;
    }
    // Empty when no profile is current, as after the last one is deleted.
    [[nodiscard]] std::optional<QString> currentId() const
    {
        return providers::read(providers::currentProfileIdProvider);
    }
    [[nodiscard]] QString subscriptionUrl(const QString &token) const
    {
        return app::subscriptionProfileUrl(server.url().toString(), token);
    }

    FakeHttpServer server;
    testing_support::StoredState stored{harness.rootPath()};
    common::Preferences &preferences = stored.preferences();
};

TEST_F(ProfileSyncTest, anAddedAddressIsDownloadedValidatedStoredAndMadeCurrent)
{
    makeConnectedController();
    const QString url = server.url(u"/plain.yaml"_s).toString();
    const auto added = driveTask(controller->addProfileFormURL(url));
    // An optional holding true says two things at once: the task finished with a result, and that
    // result was a successful add. A plain false would mean that the add failed without throwing.
    ASSERT_EQ(added.value, std::optional<bool>(true)) << added.errorText().toStdString();
    const auto profiles = providers::read(providers::profilesProvider);
    ASSERT_EQ(profiles.size(), 1u);
    const models::Profile &profile = profiles[0];
    EXPECT_EQ(profile.url(), url);
    // The label and the quota come from the two response headers, not from the body or the
    // address.
    EXPECT_EQ(profile.label(), std::optional<QString>(u"Airport.yaml"_s));
    EXPECT_EQ(profile.subscriptionInfo()->total(), 300);
    EXPECT_TRUE(profile.lastUpdateDate());
    EXPECT_EQ(currentId(), std::optional<QString>(profile.id()));
    EXPECT_EQ(readFile(profileFile(profile.id())), subscriptionBody);
    // No options were passed, and the add has moved the user to the profiles page; background adds
    // pass navigate = false.
    EXPECT_EQ(providers::read(providers::currentPageLabelProvider), PageLabel::profiles);
}

// The add the user sees shows the bytes received of the size announced
// while the download runs, and nothing once it ended, however it ended; an
// add in the background shows nothing.
TEST_F(ProfileSyncTest, anAddShowsItsDownloadProgressUntilItEnds)
{
    // The run of # is a YAML comment, so the body stays valid while growing past 40,000 bytes,
    // which gives the progress something to count.
    const QByteArray body = subscriptionBody + QByteArray(40'000, '#') + '\n';
    struct Row
    {
        const char *name;
        bool navigate;
        bool announced;
        int status;
        bool shown;
    };
    // The third row is shown although it fails, and the fourth succeeds without being shown:
    // visibility follows navigate, not the outcome.
    const Row rows[] = {
        {"announced size", true, true, 200, true},
        {"no size announced", true, false, 200, true},
        {"refused download", true, true, 404, true},
        {"add in the background", false, true, 200, false},
    };
    makeConnectedController();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FakeResponse paced = FakeResponse::text(body, row.status);
        paced.omitLength = !row.announced;
        server.route("GET", "/paced.yaml", paced);
        std::vector<std::optional<providers::ProfileDownloadProgress>> seen;
        // The listener lives for one pass of the loop, so seen holds the changes of this row
        // alone. It is declared after seen and thus goes before the vector that its callback
        // writes to.
        auto watch = providers::listen(providers::profileDownloadProvider,
                                       [&seen](const auto &, const auto &next) { seen.push_back(next); });
        // The row's name as the query gives each add an address of its own, so no row repeats an
        // address added earlier.
        const auto added = driveTask(controller->addProfileFormURL(
            server.url(u"/paced.yaml?"_s + QString::fromLatin1(row.name)).toString(), {.navigate = row.navigate}));
        ASSERT_TRUE(added.done);
        EXPECT_EQ(added.value, std::optional<bool>(row.status == 200));
        EXPECT_EQ(providers::read(providers::profileDownloadProvider), std::nullopt);
        // A background add must not touch the provider at all; even a single empty value sent to
        // the listener would fail here.
        if (!row.shown) {
            EXPECT_TRUE(seen.empty());
            continue;
        }
        // At least one progress value and the closing empty one, which takes the display away
        // again.
        ASSERT_GE(seen.size(), 2u);
        EXPECT_EQ(seen.back(), std::nullopt);
        // Each step on the way of the size announced (or none).
        int steps = 0;
        // Starting at -1 with a strict comparison demands that the received count grows at every
        // step that is looked at. Steps with nothing received yet are passed over above, since
        // they say nothing about growth.
        qint64 last = -1;
        for (const auto &progress : seen) {
            if (!progress || progress->received == 0) {
                continue;
            }
            ++steps;
            EXPECT_GT(progress->received, last);
            last = progress->received;
            if (row.announced) {
                EXPECT_EQ(progress->total, body.size());
            } else {
                // Without a size the total is known only once all came.
                EXPECT_TRUE(progress->total == -1 || progress->total == progress->received);
            }
        }
        // Only a successful download has to report steps and end on the full size. For the 404 it
        // is enough that any steps seen were in order and that the display was cleared.
        if (row.status == 200) {
            EXPECT_GE(steps, 1);
            EXPECT_EQ(last, body.size());
        }
    }
}

TEST_F(ProfileSyncTest, twoAddsOfOneAddressShareOneDownload)
{
    makeConnectedController();
    FakeResponse slow = subscriptionAnswer();
    // The delay keeps the first download running while the second add starts; with an instant
    // answer the two might not overlap.
    slow.delay = 2s;
    server.route("GET", "/plain.yaml", slow);
    const QString url = server.url(u"/plain.yaml"_s).toString();
    // Both adds are started before either is waited for. The second finds the same address in
    // flight and takes the result of that download, so both report true while the server has seen
    // one request and one profile is stored.
    auto first = testing_support::watch(controller->addProfileFormURL(url));
    auto second = testing_support::watch(controller->addProfileFormURL(url, {.navigate = false}));
    ASSERT_TRUE(drive([&] { return first.done() && second.done(); }));
    EXPECT_EQ(first.outcome().value, std::optional<bool>(true));
    EXPECT_EQ(second.outcome().value, std::optional<bool>(true));
    EXPECT_EQ(server.requestsTo("/plain.yaml").size(), 1);
    EXPECT_EQ(profileIds().size(), 1);
    // Done: the next add of the address downloads again, as a new profile
    // with an id of its own even within the same millisecond.
    const auto third = driveTask(controller->addProfileFormURL(url, {.navigate = false}));
    EXPECT_EQ(third.value, std::optional<bool>(true));
    EXPECT_EQ(server.requestsTo("/plain.yaml").size(), 2);
    ASSERT_EQ(profileIds().size(), 2);
    EXPECT_NE(profileIds()[0], profileIds()[1]);
}

TEST_F(ProfileSyncTest, eachReplaceScopeRemovesItsProfilesAfterTheNewOneIsCurrent)
{
    // kept lists the profiles that stay, in their stored order and without the new one, which is
    // checked separately as the last of the list.
    const struct
    {
        const char *name;
        ReplaceScope scope;
        QStringList kept;
    } rows[] = {
        {"none", ReplaceScope::none, {u"old-sub"_s, u"other-host"_s, u"file"_s}},
        {"subscription only", ReplaceScope::subscriptionOnly, {u"other-host"_s, u"file"_s}},
        {"all", ReplaceScope::all, {}},
    };
    makeConnectedController();
    for (const auto &row : rows) {
        // Starts from an empty list, so that the profile added by the row before does not count in
        // this one.
        providers::notifier(providers::profilesProvider)->setValue({});
        storeProfile(u"old-sub"_s, subscriptionUrl(u"old token"_s));
        // The same path as the panel's subscription but on another host. It survives
        // subscriptionOnly, so a matching path alone does not make a profile the panel's
        // subscription.
        storeProfile(u"other-host"_s, u"https://elsewhere.test/api/v1/client/subscribe?token=x"_s);
        // A profile with no address, which only the scope all removes.
        storeProfile(u"file"_s, QString());
        providers::notifier(providers::currentProfileIdProvider)->setValue(u"old-sub"_s);
        const auto added = driveTask(
            controller->addProfileFormURL(subscriptionUrl(u"new token"_s), {.navigate = false, .replace = row.scope}));
        ASSERT_EQ(added.value, std::optional<bool>(true)) << row.name;
        QStringList ids = profileIds();
        ASSERT_FALSE(ids.isEmpty()) << row.name;
        // The new profile is appended, so taking the last id leaves the survivors. With
        // subscriptionOnly, the four ids old-sub, other-host, file and the new one shrink to
        // three, and after takeLast() other-host and file remain.
        const QString added_id = ids.takeLast();
        EXPECT_EQ(ids, row.kept) << row.name;
        EXPECT_EQ(currentId(), std::optional<QString>(added_id)) << row.name;
        // A replaced profile's file goes with it.
        ASSERT_TRUE(drive([&] {
            return row.kept.contains(u"old-sub"_s) || !QFileInfo::exists(profileFile(u"old-sub"_s));
        })) << row.name;
    }
    // The subscription address carries the token as an encoded query value.
    EXPECT_EQ(server.requestsTo("/api/v1/client/subscribe").last().query(), "token=new%20token");
}

TEST_F(ProfileSyncTest, replacingTheSubscriptionProfileNeverStopsTheRunningProxy)
{
    // The running proxy starts out on the profile that is about to be replaced, which is the case
    // where removing the current profile could stop it.
    storeProfile(u"old-sub"_s, subscriptionUrl(u"t1"_s));
    providers::notifier(providers::currentProfileIdProvider)->setValue(u"old-sub"_s);
    makeController();
    startProxy();
    // Through the account effects, as the account state and the payment
    // completion ask for it.
    app::ControllerAccountEffects effects(*controller);
    const auto replaced =
        driveTask(effects.replaceProfileFromSubscription(pannel::UserSubscribe{.planId = 7, .token = u"t2"_s}));
    // The new profile becomes current before the old one is removed, so there is no moment without
    // a current profile. That matters because deleting the last profile stops the proxy, as the
    // delete test below shows.
    ASSERT_EQ(replaced.value, std::optional<bool>(true)) << replaced.errorText().toStdString();
    EXPECT_EQ(profileIds().size(), 1);
    EXPECT_NE(currentId(), std::optional<QString>(u"old-sub"_s));
    EXPECT_TRUE(providers::read(providers::runTimeProvider).has_value());
    EXPECT_TRUE(state.startTime().has_value());
    // The synced plan is remembered.
    const auto stored = driveTask(preferences.getStringByKey(common::preference_keys::lastSyncedPlanId));
    // The outer optional says whether the read gave a result, the inner one whether a value is
    // stored. The plan id 7 is kept as text.
    EXPECT_EQ(stored.value, std::optional<std::optional<QString>>(u"7"_s));
    // The effects also show a home page.
    effects.toPage(PageLabel::purchase);
    EXPECT_EQ(providers::read(providers::currentPageLabelProvider), PageLabel::purchase);
}

TEST_F(ProfileSyncTest, deletingTheCurrentProfileMovesToTheFirstAndTheLastStopsTheProxy)
{
    storeProfile(u"a"_s, QString());
    storeProfile(u"b"_s, QString());
    // The second profile is the current one, so the move to the first after its deletion is
    // visible.
    providers::notifier(providers::currentProfileIdProvider)->setValue(u"b"_s);
    makeController();
    startProxy();
    ASSERT_FALSE(driveTask(controller->deleteProfile(u"b"_s)).error);
    EXPECT_EQ(currentId(), std::optional<QString>(u"a"_s));
    // Deleting cleans up in two places: the profile's own file goes, and the core is asked to
    // delete the providers path named after the same id. Neither has to be finished when
    // deleteProfile returns, so both are waited for.
    ASSERT_TRUE(drive([&] { return !QFileInfo::exists(profileFile(u"b"_s)); }));
    ASSERT_TRUE(harness.waitForRequest("deleteFile"));
    EXPECT_EQ(harness.requests("deleteFile")[0]["data"], QString(home() + u"/profiles/providers/b"_s).toStdString());
    // Another profile has taken over, so the proxy keeps running.
    EXPECT_TRUE(state.startTime().has_value());

    ASSERT_FALSE(driveTask(controller->deleteProfile(u"a"_s)).error);
    EXPECT_EQ(currentId(), std::nullopt);
    // With no profile left the proxy stops, but possibly after deleteProfile has returned; the
    // cleared start time is the sign to wait for.
    ASSERT_TRUE(drive([&] { return !state.startTime(); }));
}

TEST_F(ProfileSyncTest, aFailedUpdateLeavesTheProfileAndItsFile)
{
    makeConnectedController();
    // This local hides the fixture's member of the same name. It is the profile as it was before
    // any update, and the checks below compare against it.
    const models::Profile stored = storeProfile(u"s"_s, server.url(u"/plain.yaml"_s).toString());
    // The two failures come from different stages. The first has a usable body and fails by its
    // status 500; the second arrives with a good status, but its list is never closed, so
    // validation turns it down.
    for (const FakeResponse &answer : {FakeResponse::text(updatedBody, 500), FakeResponse::text("proxies: [\n")}) {
        server.route("GET", "/plain.yaml", answer);
        const auto update = driveTask(controller->updateProfile(stored));
        EXPECT_TRUE(update.error);
        EXPECT_EQ(readFile(profileFile(u"s"_s)), subscriptionBody);
        // The stored profile is compared as well as the file, so a failed update may not leave a
        // new update date behind either.
        EXPECT_EQ(models::ProfilesExt::getProfile(providers::read(providers::profilesProvider), u"s"_s), stored);
    }
    // After the failures a good answer still goes through, and it replaces the file and fills in
    // the quota and the date.
    server.route("GET", "/plain.yaml", subscriptionAnswer(updatedBody));
    ASSERT_FALSE(driveTask(controller->updateProfile(stored)).error);
    EXPECT_EQ(readFile(profileFile(u"s"_s)), updatedBody);
    const auto updated = models::ProfilesExt::getProfile(providers::read(providers::profilesProvider), u"s"_s);
    EXPECT_EQ(updated->subscriptionInfo()->total(), 300);
    EXPECT_TRUE(updated->lastUpdateDate());
}

TEST_F(ProfileSyncTest, aDownloadThatFailsBeforeAnApplySendsNothingAndTheNextApplyTriesAgain)
{
    makeConnectedController();
    // Connecting may already have sent a config, so later counts are taken relative to this one.
    const std::size_t applied = harness.requests("setupConfig").size();
    // The current profile has its address but no file yet.
    providers::notifier(providers::profilesProvider)
        ->setProfile(models::Profile(u"s"_s, 3600s, {.url = server.url(u"/plain.yaml"_s).toString()}));
    providers::notifier(providers::currentProfileIdProvider)->setValue(u"s"_s);
    server.route("GET", "/plain.yaml", FakeResponse::text("down", 500));

    ASSERT_TRUE(driveTask(controller->applyProfile()).done);
    // That nothing was sent can be judged only after the core has had time to receive it.
    settleWithTheCore();
    // One request means that the failed download is not repeated within the same apply. The next
    // try comes with the next applyProfile(), which finds the file still absent.
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(harness.requests("setupConfig").size(), applied);
    EXPECT_FALSE(QFileInfo::exists(profileFile(u"s"_s)));
    // The user hears of the failure once, and the successful apply further down adds no second
    // message.
    EXPECT_EQ(notified.size(), 1u);

    server.route("GET", "/plain.yaml", subscriptionAnswer());
    ASSERT_TRUE(driveTask(controller->applyProfile()).done);
    settleWithTheCore();
    EXPECT_EQ(server.requests().size(), 2);
    // Exactly one config is sent for both applies: the first stopped at its download, before
    // reaching the core.
    EXPECT_EQ(harness.requests("setupConfig").size(), applied + 1);
    EXPECT_EQ(readFile(profileFile(u"s"_s)), subscriptionBody);
    EXPECT_TRUE(models::ProfilesExt::getProfile(providers::read(providers::profilesProvider), u"s"_s)
                    ->lastUpdateDate()
                    .has_value());
    EXPECT_EQ(notified.size(), 1u);
}

TEST_F(ProfileSyncTest, autoUpdateTakesOnlyTheProfilesThatAreDue)
{
    const qint64 now = time->nowMs();
    const auto at = [](qint64 ms) { return models::DateTime::fromMillisecondsSinceEpoch(ms); };
    // storeProfile() gives an update interval of 3600 s. A profile last updated 3601 s ago is
    // therefore due, and one updated 60 s ago is not. One that was never updated is due at once,
    // unless auto-update is off or it has no address.
    const struct
    {
        const char *id;
        bool autoUpdate;
        std::optional<models::DateTime> lastUpdate;
        bool hasUrl;
        bool due;
    } rows[] = {
        {"never-downloaded", true, std::nullopt, true, true}, {"overdue", true, at(now - 3601'000), true, true},
        {"fresh", true, at(now - 60'000), true, false},       {"switched-off", false, std::nullopt, true, false},
        {"no-address", true, std::nullopt, false, false},
    };
    for (const auto &row : rows) {
        const QString id = QString::fromLatin1(row.id);
        storeProfile(id, row.hasUrl ? server.url(u"/p/"_s + id).toString() : QString(),
                     {.lastUpdateDate = row.lastUpdate, .autoUpdate = row.autoUpdate});
        // A route is set up even for the profiles that should not be fetched, so a wrong request
        // would be answered and show in the counts.
        server.route("GET", "/p/" + id.toUtf8(), subscriptionAnswer(updatedBody));
    }
    makeConnectedController();
    // The timer: nothing before 1200 s, one pass then, none while syncing.
    bool syncing = false;
    // The callback reads syncing by reference, so changing the variable below changes what the
    // next pass sees.
    controller->startProfileAutoUpdate([&] { return syncing; });
    time->advance(1199s);
    EXPECT_TRUE(server.requests().isEmpty());
    // Taken one second before the first pass. An update date later than this can come only from a
    // download made by that pass, not from the dates stored at the start.
    const qint64 armed = time->nowMs();
    const auto downloaded = [&](const char *id) {
        const auto stored =
            models::ProfilesExt::getProfile(providers::read(providers::profilesProvider), QString::fromLatin1(id));
        return stored && stored->lastUpdateDate() && stored->lastUpdateDate()->millisecondsSinceEpoch() > armed;
    };
    ASSERT_TRUE(drive([&] { return downloaded("never-downloaded") && downloaded("overdue"); }));
    // The total rules out a request to any path outside the table; the loop below then checks the
    // paths one by one.
    EXPECT_EQ(server.requests().size(), 2);
    for (const auto &row : rows) {
        EXPECT_EQ(server.requestsTo("/p/" + QByteArray(row.id)).size(), row.due ? 1 : 0) << row.id;
    }
    for (const auto &row : rows) {
        const auto stored =
            models::ProfilesExt::getProfile(providers::read(providers::profilesProvider), QString::fromLatin1(row.id));
        // A date is there either because this pass downloaded the profile or because it was stored
        // with one. That leaves switched-off and no-address still without a date.
        EXPECT_EQ(stored->lastUpdateDate().has_value(), row.due || row.lastUpdate.has_value()) << row.id;
    }
    // The next pass comes 1200 s after this one and is skipped while
    // syncing; the one after it, an hour after the start, finds the profile
    // that was fresh then due.
    syncing = true;
    time->advance(1200s);
    // Lets pending events run first, so that a request started by the skipped pass would have
    // shown up in the count.
    testing_support::VirtualScheduler::flushEvents();
    EXPECT_EQ(server.requests().size(), 2);
    syncing = false;
    // This pass comes 3600 s after the start. The fresh profile is now 60 + 3600 = 3660 s old and
    // past its 3600 s interval, while the two downloaded in the first pass are about 2400 s old
    // and wait. So the total goes from two to three.
    time->advance(1200s);
    ASSERT_TRUE(drive([&] { return server.requests().size() == 3; }));
    EXPECT_EQ(server.requestsTo("/p/fresh").size(), 1);
    // The callback refers to syncing in this test's frame, so the timer has to be stopped before
    // the test returns.
    controller->stopProfileAutoUpdate();
}

TEST_F(ProfileSyncTest, theSubscriptionRulesAndThePlanRecord)
{
    using S = app::SubscriptionSnapshot;
    // Subscription end times are in seconds, while the virtual clock counts milliseconds.
    const qint64 nowSeconds = time->nowMs() / 1000;
    // Upload and download count together and must stay below the quota: 40 + 60 = 100 of 100 is
    // used up, 40 + 59 = 99 is still valid. Zero stands for no limit, both for the quota and for
    // the end time.
    const struct
    {
        const char *name;
        S subscription;
        bool valid;
    } rows[] = {
        {"no quota, no end", S{.expiredAt = 0, .transferEnable = 0}, true},
        {"used exactly up", S{.u = 40, .d = 60, .transferEnable = 100}, false},
        {"one byte left", S{.u = 40, .d = 59, .transferEnable = 100}, true},
        {"expired", S{.expiredAt = nowSeconds - 1}, false},
        {"ends later", S{.expiredAt = nowSeconds + 60}, true},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(app::AppController::isSubscriptionValid(row.subscription), row.valid) << row.name;
    }
    // Trials are told by the plan's name: the word may be in capitals inside a longer name, or the
    // name may be Chinese with no Latin letters in it.
    EXPECT_TRUE(app::AppController::isTrialSubscription({.planName = u"7-Day TRIAL"_s}));
    EXPECT_TRUE(app::AppController::isTrialSubscription({.planName = u"新人体验"_s}));
    EXPECT_FALSE(app::AppController::isTrialSubscription({.planName = u"Pro"_s}));

    makeController();
    // Plan id 0 is accepted without an error but not stored. The expected value below is an
    // optional holding an empty optional: the read worked and found nothing.
    ASSERT_FALSE(driveTask(controller->recordSyncedPlanId(0)).error);
    EXPECT_EQ(driveTask(preferences.getStringByKey(common::preference_keys::lastSyncedPlanId)).value,
              std::optional<std::optional<QString>>(std::in_place));
}

TEST_F(ProfileSyncTest, theSignInAgainPromptShowsAtMostOncePerRunAndNeverWhenSignedOut)
{
    std::vector<QString> prompts;
    app::AppControllerOptions options;
    // The returned bool is the user's answer. True means signing in again, which is why the page
    // is userInfo afterwards.
    options.showReloginPrompt = [&](QString message) -> QCoro::Task<bool> {
        prompts.push_back(message);
        co_return true;
    };
    makeController(std::move(options));
    // Signed out, the call ends normally and shows nothing. It does not use up the one prompt of
    // the run either, since the prompt below still appears.
    ASSERT_FALSE(driveTask(controller->showReloginPromptIfNeeded(u"signed out"_s)).error);
    EXPECT_TRUE(prompts.empty());
    state.login(u"access"_s);
    // Signed in without a loaded subscription: the prompt in the user's
    // language, and the page switches when the user chooses to sign in again.
    l10n::AppLocalizations::load(l10n::LocaleTag::fromString(u"zh_CN"_s));
    EXPECT_EQ(driveTask(controller->autoAddProfileFromURL()).value, std::optional<bool>(false));
    l10n::AppLocalizations::load(l10n::LocaleTag::fromString(u"en"_s));
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], u"订阅信息尚未加载，请重新登录以同步订阅。"_s);
    EXPECT_EQ(providers::read(providers::currentPageLabelProvider), PageLabel::userInfo);
    // Another text makes no difference: the limit is on prompts per run, not on repeated messages.
    ASSERT_FALSE(driveTask(controller->showReloginPromptIfNeeded(u"another"_s)).error);
    EXPECT_EQ(prompts.size(), 1u);
}

TEST_F(ProfileSyncTest, aFailedAddSaysWhyInTheUsersLanguageAndOnlyARefusalAsksToSignInAgain)
{
    server.route("GET", "/missing.yaml", FakeResponse::text("not here", 404));
    server.route("GET", "/refused.yaml", FakeResponse::text("no", 403));
    // A port nobody listens on: the server's own, once it is closed.
    QUrl closed;
    {
        FakeHttpServer gone;
        closed = gone.url(u"/closed.yaml"_s);
    }
    std::vector<QString> prompts;
    app::AppControllerOptions options;
    // Here the user declines, so the rows test whether the question is asked and not what follows
    // from it.
    options.showReloginPrompt = [&](QString message) -> QCoro::Task<bool> {
        prompts.push_back(message);
        co_return false;
    };
    makeConnectedController(std::move(options));
    state.login(u"access"_s);
    // Both servers run on the same loopback host, so this name also fits the message about the
    // closed port.
    const QString host = server.url().host();
    // All rows ask for the sign-in prompt on failure, but only the 403 gets it. A missing file or
    // an unreachable server is nothing that signing in again would cure.
    const struct
    {
        const char *name;
        const char *locale;
        QString url;
        QString shown;
        bool asksToSignIn;
    } rows[] = {
        {"not found, in Chinese", "zh_CN", server.url(u"/missing.yaml"_s).toString(),
         u"无法添加配置：服务器返回 HTTP 404（"_s + host + u"）"_s, false},
        {"not found, in Russian", "ru", server.url(u"/missing.yaml"_s).toString(),
         u"Не удалось добавить профиль: сервер ответил HTTP 404 ("_s + host + u")"_s, false},
        {"no server", "en", closed.toString(), u"Could not add the profile: "_s + host + u" cannot be reached"_s,
         false},
        {"access refused", "ja", server.url(u"/refused.yaml"_s).toString(),
         u"プロファイルを追加できませんでした：サーバーの応答は HTTP 403 でした（"_s + host + u"）"_s, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        notified.clear();
        prompts.clear();
        // The prompt comes once per run, so the limit is lifted before each row to keep the rows
        // independent of their order.
        controller->resetReloginPrompt();
        l10n::AppLocalizations::load(l10n::LocaleTag::fromString(QString::fromUtf8(row.locale)));
        const auto added = driveTask(controller->addProfileFormURL(
            row.url, {.navigate = false, .replace = ReplaceScope::subscriptionOnly, .showReloginOnFail = true}));
        // The message was made during the add, so it keeps the row's language although English is
        // back before the checks.
        l10n::AppLocalizations::load(l10n::LocaleTag::fromString(u"en"_s));
        EXPECT_EQ(added.value, std::optional<bool>(false));
        EXPECT_EQ(notified, std::vector<QString>{row.shown});
        EXPECT_EQ(prompts.size(), row.asksToSignIn ? 1u : 0u);
    }
    EXPECT_TRUE(providers::read(providers::profilesProvider).empty());
}

TEST_F(ProfileSyncTest, aDownloadInFlightWhenTheRunEndsEndsWhileTheControllerLives)
{
    // The end of a run aborts what is in flight before the controller goes:
    // the add must be over at once, not resume later into a freed controller.
    makeConnectedController();
    FakeResponse stalled;
    // The server takes the request but does not finish the answer, so the add cannot end by itself
    // during the test.
    stalled.stall = true;
    server.route("GET", "/stalled.yaml", stalled);
    auto add = testing_support::watch(
        controller->addProfileFormURL(server.url(u"/stalled.yaml"_s).toString(), {.navigate = false}));
    // The abort must find a request in flight, so the test first waits until the server has seen
    // it.
    ASSERT_TRUE(drive([&] { return server.requestsTo("/stalled.yaml").size() == 1; }));
    ASSERT_FALSE(add.done());

    common::KestrixHttpOverrides::abortRequestsInFlight();
    // Nothing is driven between the abort and this check: the add has to resume and finish inside
    // the abort call itself. The abort then counts as a failed add, with the result false instead
    // of an error, and no profile is stored.
    ASSERT_TRUE(add.done());
    EXPECT_EQ(add.outcome().value, std::optional<bool>(false));
    EXPECT_EQ(common::KestrixHttpOverrides::requestsInFlight(), 0);
    EXPECT_TRUE(profileIds().empty());
}
