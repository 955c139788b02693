// The account clients and the account state against the loopback panel:
// what each call sends, how the notifiers load, fetch, cache and clear, and
// that fetches ending after a sign-out change nothing.
#include "common/constants.h"
#include "pannel/auth_service.h"
#include "pannel/subscription_sync.h"
#include "pannel/user_service.h"
#include "pannel/user_state.h"
#include "pannel_fixture.h"
#include "providers/container.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pannel::Json;
using pannel::UserSubscribe;
using testing_support::waitUntil;
using testing_support::watch;
namespace keys = common::preference_keys;

namespace {

// Drives the account services and the two notifiers through real requests to a local panel, with
// virtual time and a recorded controller. A typical test signs in, scripts the panel's reply, runs
// a fetch and then looks at four places: the returned outcome, the notifier's state, the stored
// preferences and the count of sign-outs. Some effects, such as the plan sync and the sign-out,
// arrive after the fetch has returned, so they are waited for. Members are destroyed in reverse
// order, so the installed effects go before the controller they refer to.
class AccountStateTest : public pannel_testing::PanelTest
{
protected:
    AccountStateTest() : controllerInstalled(controller, state) { }

    // Puts the token in both places that hold it, the stored preferences and the in-memory state,
    // so a test starts as it would after a completed login.
    void signIn(const QString &token = u"access-1"_s)
    {
        store(keys::accessToken, token);
        state.login(token);
    }

    std::shared_ptr<pannel::UserSubscribeNotifier> subscriptions()
    {
        return providers::notifier(pannel::userSubscribeProvider);
    }
    std::shared_ptr<pannel::UserInfoNotifier> userInfos() { return providers::notifier(pannel::userInfoProvider); }

    // Runs a fetch to its end and unwraps the outcome. Failures of the panel are expected as
    // alternatives of the result, so a fetch that ends in an exception has no value, and
    // unwrapping it throws and fails the test.
    pannel::UserSubscribeNotifier::Result fetchSubscription()
    {
        return run(subscriptions()->fetchSubscription()).value.value();
    }

    // A plan sync a fetch started begins with a read of the preferences:
    // a read made now is answered after it, so once it is back the sync has
    // called the controller or never will.
    void planSyncDone()
    {
        (void)stored(keys::lastSyncedPlanId);
        // The read's answer is back, but events may still be queued; they are run here so that a
        // controller call is recorded before the caller checks that there was none.
        testing_support::VirtualScheduler::flushEvents();
    }

    providers::ScopedContainer container;
    pannel_testing::ControllerFake controller;
    pannel::AccountEffectsInstalled controllerInstalled;
};

// Tests just which alternative the result holds; callers that need the value inside still take it
// out with std::get.
template<typename T>
bool holds(const pannel::UserSubscribeNotifier::Result &result)
{
    return std::holds_alternative<T>(result);
}

// An exception_ptr can be read only by throwing it again. The pointer must not be null, so this is
// for outcomes that are known to have failed.
QString errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    }
}

} // namespace

TEST_F(AccountStateTest, signedOutCallsSendTheClientHeadersAndNoToken)
{
    const pannel::AuthService auth;
    // An error in the outcome is thrown on, so a failing call ends the test here and not at a
    // later, less clear check.
    pannel_testing::rethrow(run(auth.login(u"a@example.com"_s, u"pw"_s)));
    pannel_testing::rethrow(run(auth.registerAccount(u"a@example.com"_s, u"pw"_s, u"INV"_s, u"123456"_s)));
    pannel_testing::rethrow(run(auth.sendVerificationCode(u"a@example.com"_s)));
    pannel_testing::rethrow(run(auth.resetPassword(u"a@example.com"_s, u"new"_s, u"654321"_s)));
    const auto config = run(auth.fetchGuestConfig());
    ASSERT_TRUE(config.value);
    EXPECT_EQ(config.value->emailWhitelistSuffix, (QStringList{u"gmail.com"_s, u"qq.com"_s}));

    // Bodies are compared as exact bytes, so the order of the keys counts as well as their names:
    // invite_code comes before email_code.
    const struct
    {
        QByteArray path;
        QByteArray body;
    } sent[] = {
        {"/api/v1/passport/auth/login", R"({"email":"a@example.com","password":"pw"})"},
        {"/api/v1/passport/auth/register",
         R"({"email":"a@example.com","password":"pw","invite_code":"INV","email_code":"123456"})"},
        {"/api/v1/passport/comm/sendEmailVerify", R"({"email":"a@example.com"})"},
        {"/api/v1/passport/auth/forget", R"({"email":"a@example.com","password":"new","email_code":"654321"})"},
        {"/api/v1/guest/comm/config", ""},
    };
    for (const auto &call : sent) {
        // value(0) gives an empty request when none was received, so a call that was not sent
        // fails the checks below and does not read past the end of the list. For the config call,
        // whose body is empty anyway, the header checks are what reveal it.
        const auto request = panel.requestsTo(call.path).value(0);
        EXPECT_EQ(request.body, call.body) << call.path.toStdString();
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        EXPECT_EQ(request.header("app"), "client");
        EXPECT_TRUE(request.header("Authorization").isEmpty());
    }

    panel.rejectSignIn("POST", "/api/v1/passport/auth/login");
    EXPECT_TRUE(run(auth.login(u"a@example.com"_s, u"wrong"_s)).error);
    // The two bad envelopes differ: data that is null fails as a TypeError when read, while a
    // reply with no data at all gives the service's own message.
    panel.serveData("GET", "/api/v1/guest/comm/config", "null");
    EXPECT_THROW(pannel_testing::rethrow(run(auth.fetchGuestConfig())), pannel::TypeError);
    panel.answer("GET", "/api/v1/guest/comm/config", testing_support::FakeResponse::json(R"({"status":"success"})"));
    EXPECT_EQ(errorText(run(auth.fetchGuestConfig()).error), u"Failed to retrieve guest config"_s);
    // A rejected login is an error for its caller alone. Nobody was signed in, so it must not
    // start a sign-out.
    EXPECT_EQ(signOuts, 0);
}

TEST_F(AccountStateTest, signedInCallsReadTheirEnvelopeAsTheirRecordSays)
{
    const pannel::UserService user;
    const auto info = run(user.fetchUserInfo(u"access-1"_s));
    ASSERT_TRUE(info.value);
    EXPECT_EQ(info.value->planId, 7);
    EXPECT_EQ(panel.requestsTo("/api/v1/user/info").value(0).header("Authorization"), "access-1");
    pannel_testing::rethrow(run(user.updateInfo(u"access-1"_s, u"remind_traffic"_s, 1)));
    const auto update = panel.requestsTo("/api/v1/user/update").value(0);
    EXPECT_EQ(update.body, R"({"remind_traffic":1})");
    EXPECT_EQ(update.header("app"), "client");
    EXPECT_EQ(update.header("Authorization"), "access-1");

    // As with the guest config, null data and absent data fail in different ways.
    panel.serveData("GET", "/api/v1/user/info", "null");
    EXPECT_THROW(pannel_testing::rethrow(run(user.fetchUserInfo(u"access-1"_s))), pannel::TypeError);
    panel.answer("GET", "/api/v1/user/info", testing_support::FakeResponse::json(R"({"status":"success"})"));
    EXPECT_EQ(errorText(run(user.fetchUserInfo(u"access-1"_s)).error), u"Failed to retrieve user info"_s);

    // Unlike the user info call, this one reports null data and a refusal by the panel with the
    // same message.
    panel.serveData("GET", "/api/v1/user/getSubscribe", "null");
    EXPECT_EQ(errorText(run(user.getSubscriptionInfo(u"access-1"_s)).error), u"Failed to retrieve subscribe info"_s);
    panel.refuse("GET", "/api/v1/user/getSubscribe", "maintenance");
    EXPECT_EQ(errorText(run(user.getSubscriptionInfo(u"access-1"_s)).error), u"Failed to retrieve subscribe info"_s);
    // Checked before the rejection below, so that the single sign-out counted at the end can come
    // from that 403 and not from one of the earlier failures.
    EXPECT_EQ(signOuts, 0);

    panel.rejectSignIn("GET", "/api/v1/user/info", 403);
    const auto rejected = run(user.fetchUserInfo(u"access-1"_s));
    EXPECT_THROW(pannel_testing::rethrow(rejected), common::ApiException);
    // The sign-out runs after the call has returned, so it is waited for and not checked at once.
    EXPECT_TRUE(waitUntil([&] { return signOuts == 1; }));
}

TEST_F(AccountStateTest, aFetchedSubscriptionIsSetCachedAndItsPlanRecorded)
{
    signIn();
    const auto result = fetchSubscription();
    ASSERT_TRUE(holds<common::FetchResultOk<UserSubscribe>>(result));
    const UserSubscribe fetched = std::get<common::FetchResultOk<UserSubscribe>>(result).value;
    EXPECT_EQ(subscriptions()->state(), (pannel::UserSubscribeState{false, fetched}));
    const std::optional<QString> cached = stored(keys::userSubscribe);
    ASSERT_TRUE(cached);
    // The cache is read back through the record's own parser, so the comparison does not depend on
    // how the JSON text is laid out.
    EXPECT_EQ(UserSubscribe::fromJson(Json::parse(cached->toStdString())), fetched);
    // No plan has been stored as synced yet, so the first fetch just records plan 7; with nothing
    // to compare against, no profile is replaced.
    EXPECT_TRUE(waitUntil([&] { return controller.recorded == std::vector<qint64>{7}; }));
    EXPECT_TRUE(controller.replaced.empty());
    EXPECT_EQ(panel.requestsTo("/api/v1/user/getSubscribe").value(0).header("Authorization"), "access-1");
    // Neither the access token nor the token inside the subscription may reach the log.
    EXPECT_FALSE(logs.contains(u"access-1"_s));
    EXPECT_FALSE(logs.contains(u"sub-token-7"_s));

    // A later change of plan replaces the profile once.
    store(keys::lastSyncedPlanId, u"6"_s);
    // The stored plan is 6 and the panel answers 7, so the profile is replaced, using the token of
    // the fetched subscription.
    ASSERT_TRUE(holds<common::FetchResultOk<UserSubscribe>>(fetchSubscription()));
    EXPECT_TRUE(waitUntil([&] { return controller.replaced == std::vector<QString>{u"sub-token-7"_s}; }));
    // Stored and fetched plan are now both 7, so this fetch must leave the controller alone.
    store(keys::lastSyncedPlanId, u"7"_s);
    ASSERT_TRUE(holds<common::FetchResultOk<UserSubscribe>>(fetchSubscription()));
    // An absence is checked next. Without waiting for the sync to end, the checks would pass even
    // if a second replacement were still on its way.
    planSyncDone();
    EXPECT_EQ(controller.replaced, std::vector<QString>{u"sub-token-7"_s});
    EXPECT_EQ(controller.recorded, std::vector<qint64>{7});
}

TEST_F(AccountStateTest, eachFailureOfASubscriptionFetchHasItsOutcome)
{
    signIn();
    // A good fetch comes first, so there is a subscription that the failures below could wrongly
    // clear.
    ASSERT_TRUE(holds<common::FetchResultOk<UserSubscribe>>(fetchSubscription()));
    const auto kept = subscriptions()->state().subscription;

    testing_support::FakeResponse dropped;
    dropped.drop = true;
    // The scripts capture the panel and the dropped reply by reference and run one at a time, each
    // just before its fetch, so each one sets the reply for its own row.
    const struct
    {
        const char *name;
        std::function<void()> script;
        bool malformed;
    } rows[] =
        {
            {"a dropped connection", [&] { panel.answer("GET", "/api/v1/user/getSubscribe", dropped); }, false},
            {"a 502 page", [&] { panel.failWithHtml("GET", "/api/v1/user/getSubscribe", 502); }, false},
            {"a refusal", [&] { panel.refuse("GET", "/api/v1/user/getSubscribe", "busy"); }, false},
            {"a plan whose show is 1",
             [&] {
        // Starts from the good fixture and changes one field to a number. The body is still valid
        // JSON, so the outcome is transient; malformed is kept for a body that cannot be parsed.
        Json data = Json::parse(testing_support::FakePanel::fixture(u"subscribe.json"_s).toStdString())["data"];
        data["plan"]["show"] = 1;
        panel.serveData("GET", "/api/v1/user/getSubscribe", QByteArray::fromStdString(data.dump()));
             },
             false},
            {"a body that is not JSON", [&] { panel.answerMalformed("GET", "/api/v1/user/getSubscribe"); }, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        row.script();
        const auto result = fetchSubscription();
        EXPECT_TRUE(row.malformed ? holds<common::FetchResultMalformed>(result)
                                  : holds<common::FetchResultTransient>(result));
        // After each failure the loading flag is off again and the earlier subscription is still
        // shown.
        EXPECT_EQ(subscriptions()->state(), (pannel::UserSubscribeState{false, kept}));
    }
    EXPECT_EQ(signOuts, 0);

    panel.rejectSignIn("GET", "/api/v1/user/getSubscribe");
    const auto rejected = fetchSubscription();
    // A 401 is the one reply in this test that also clears the state, and its status code is
    // carried in the result.
    EXPECT_EQ(rejected, (pannel::UserSubscribeNotifier::Result{common::FetchResultAuthInvalid{401}}));
    EXPECT_EQ(subscriptions()->state(), pannel::UserSubscribeState{});
    // The sign-out started before the result came back, once.
    EXPECT_EQ(authHandler.invalidationCount(), 1);
    EXPECT_TRUE(waitUntil([&] { return signOuts == 1; }));
}

TEST_F(AccountStateTest, withoutATokenNothingIsSent)
{
    // The outcome is the same as for a rejected token, though no request was made; the last check
    // of the test proves that over all paths of the server.
    const auto result = fetchSubscription();
    EXPECT_EQ(result, (pannel::UserSubscribeNotifier::Result{common::FetchResultAuthInvalid{401}}));
    EXPECT_FALSE(subscriptions()->state().isLoading);
    run(userInfos()->fetchUserInfo());
    EXPECT_EQ(userInfos()->state(), pannel::UserInfoState{});
    EXPECT_TRUE(panel.server().requests().isEmpty());
}

TEST_F(AccountStateTest, fetchesInFlightAcrossASignOutChangeNothing)
{
    signIn();
    panel.delay("GET", "/api/v1/user/getSubscribe", 1s);
    panel.delay("GET", "/api/v1/user/info", 1s);
    // watch starts the fetch and returns at once, where run would wait for its end; both fetches
    // have to be open at the same time.
    auto subscription = watch(subscriptions()->fetchSubscription());
    auto info = watch(userInfos()->fetchUserInfo());
    // The sign-out must come after both requests have reached the panel. Signing out sooner could
    // leave nothing in flight, and the test would pass without trying its case.
    ASSERT_TRUE(waitUntil([&] {
        return panel.requestsTo("/api/v1/user/getSubscribe").size() == 1
               && panel.requestsTo("/api/v1/user/info").size() == 1;
    }));
    EXPECT_TRUE(subscriptions()->state().isLoading);

    state.logout();
    // The sign-out drops the subscription at once, but the flag stays on because the fetch has not
    // ended.
    EXPECT_EQ(subscriptions()->state(), (pannel::UserSubscribeState{true, std::nullopt}));
    // The replies are held on virtual time, so this releases them without a real wait.
    time->advance(1s);
    ASSERT_TRUE(waitUntil([&] { return subscription.done() && info.done(); }));

    // The panel did answer with a good subscription, yet the result is transient because the
    // session it was fetched for has ended.
    EXPECT_EQ(subscription.outcome().value, (pannel::UserSubscribeNotifier::Result{common::FetchResultTransient{}}));
    EXPECT_EQ(subscriptions()->state(), pannel::UserSubscribeState{});
    EXPECT_EQ(userInfos()->state(), pannel::UserInfoState{});
    // A late write to the cache would bring the old account back on the next load, so both entries
    // must be absent.
    EXPECT_FALSE(stored(keys::userSubscribe));
    EXPECT_FALSE(stored(keys::userInfo));
    planSyncDone();
    EXPECT_TRUE(controller.recorded.empty());
    EXPECT_TRUE(controller.replaced.empty());
}

TEST_F(AccountStateTest, aLateRejectionOfTheLastUserLeavesTheNextSignedIn)
{
    signIn(u"token-a"_s);
    // A's fetches are still out when A signs out and B signs in.
    testing_support::FakeResponse rejected =
        testing_support::FakeResponse::json(R"({"message":"Unauthenticated."})", 401);
    // The delay keeps the rejections back until the next user has signed in and fetched.
    rejected.delay = 5s;
    panel.answer("GET", "/api/v1/user/info", rejected);
    panel.answer("GET", "/api/v1/user/getSubscribe", rejected);
    auto info = watch(userInfos()->fetchUserInfo());
    auto subscription = watch(subscriptions()->fetchSubscription());
    ASSERT_TRUE(waitUntil([&] {
        return panel.requestsTo("/api/v1/user/info").size() == 1
               && panel.requestsTo("/api/v1/user/getSubscribe").size() == 1;
    }));
    state.logout();
    // The panel's script is changed before the second user signs in, as that user's fetch needs a
    // good reply.
    panel.serveFixture("GET", "/api/v1/user/getSubscribe", u"subscribe.json"_s);
    signIn(u"token-b"_s);
    ASSERT_TRUE(holds<common::FetchResultOk<UserSubscribe>>(fetchSubscription()));
    const auto bSubscription = subscriptions()->state().subscription;
    ASSERT_TRUE(bSubscription);

    time->advance(5s);
    ASSERT_TRUE(waitUntil([&] { return info.done() && subscription.done(); }));
    // The 401 belongs to token-a, which is no longer the current token, so it is reported as
    // transient and not as an invalid sign-in.
    EXPECT_EQ(subscription.outcome().value, (pannel::UserSubscribeNotifier::Result{common::FetchResultTransient{}}));
    // Gives a wrongly started sign-out the chance to run before the counts below are checked.
    testing_support::VirtualScheduler::flushEvents();
    EXPECT_EQ(authHandler.invalidationCount(), 0);
    EXPECT_EQ(signOuts, 0);
    EXPECT_EQ(state.accessToken(), u"token-b"_s);
    EXPECT_TRUE(state.isLoggedIn());
    EXPECT_EQ(stored(keys::accessToken), u"token-b"_s);
    EXPECT_EQ(subscriptions()->state().subscription, bSubscription);

    // B's own rejection still signs B out.
    panel.rejectSignIn("GET", "/api/v1/user/getSubscribe");
    // The same kind of rejection now concerns the current token, so it counts, which shows that
    // the late one was ignored for its token and not for its status.
    EXPECT_EQ(fetchSubscription(), (pannel::UserSubscribeNotifier::Result{common::FetchResultAuthInvalid{401}}));
    EXPECT_TRUE(waitUntil([&] { return signOuts == 1; }));
}

TEST_F(AccountStateTest, theCacheLoadsWhatAFetchStored)
{
    signIn();
    run(userInfos()->fetchUserInfo());
    ASSERT_TRUE(holds<common::FetchResultOk<UserSubscribe>>(fetchSubscription()));
    const pannel::UserInfoState info = userInfos()->state();
    const pannel::UserSubscribeState subscription = subscriptions()->state();
    ASSERT_TRUE(info.userInfo);
    EXPECT_FALSE(info.isLoading);

    // This clears the states in memory but leaves the stored copies, so the loads below can bring
    // back equal states without a fetch.
    pannel::clearAccountState();
    EXPECT_EQ(userInfos()->state(), pannel::UserInfoState{});
    pannel_testing::rethrow(run(userInfos()->loadUserInfo()));
    run(subscriptions()->loadSubscription());
    EXPECT_EQ(userInfos()->state(), info);
    EXPECT_EQ(subscriptions()->state(), subscription);

    // A cached subscription that does not read is ignored; a cached user
    // record that does not read fails the load.
    pannel::clearAccountState();
    // Valid JSON whose plan_id has the wrong type, whereas the user record on the next line is not
    // JSON at all.
    store(keys::userSubscribe, u"{\"plan_id\":\"seven\"}"_s);
    store(keys::userInfo, u"not json"_s);
    run(subscriptions()->loadSubscription());
    EXPECT_EQ(subscriptions()->state(), pannel::UserSubscribeState{});
    EXPECT_TRUE(run(userInfos()->loadUserInfo()).error);
}

TEST_F(AccountStateTest, theStatesLiveAsLongAsTheProcess)
{
    signIn();
    ASSERT_TRUE(holds<common::FetchResultOk<UserSubscribe>>(fetchSubscription()));
    // Holding the old notifier keeps its address in use, so a notifier created anew would be a
    // different object and the comparison below would fail.
    const auto before = subscriptions();
    // Asks the container to drop the providers nobody watches; the account states are unwatched
    // here and must stay all the same.
    container->disposeUnwatched();
    EXPECT_EQ(subscriptions(), before);
    EXPECT_TRUE(subscriptions()->state().subscription);
}

TEST(AccountStatesTest, copyWithKeepsWhatItIsNotGiven)
{
    const pannel::UserInfo info{.email = u"a@example.com"_s};
    const pannel::UserInfoState withInfo{info, true};
    EXPECT_EQ(withInfo.copyWith(), withInfo);
    EXPECT_EQ(withInfo.copyWith(false, false), (pannel::UserInfoState{info, false}));
    // For the user state the first argument clears the record and the second sets the flag. Here
    // the record goes and the flag, not given, stays true.
    EXPECT_EQ(withInfo.copyWith(true), (pannel::UserInfoState{std::nullopt, true}));
    const UserSubscribe subscription{.planId = 3};
    const pannel::UserSubscribeState withSubscription{true, subscription};
    // The subscription state takes the loading flag first, so false here ends the loading and
    // keeps the subscription.
    EXPECT_EQ(withSubscription.copyWith(false), (pannel::UserSubscribeState{false, subscription}));
    // An empty first argument keeps the flag, here the default false, while the subscription is
    // set.
    EXPECT_EQ(pannel::UserSubscribeState{}.copyWith(std::nullopt, subscription),
              (pannel::UserSubscribeState{false, subscription}));
}
