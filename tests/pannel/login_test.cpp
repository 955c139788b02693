// The sign-in against the loopback panel: what the form refuses to send,
// how refusals and failures read, what a sign-in stores and where it
// lands, and a sign-in that outlives its page.
#include <memory>

#include "account_entry_fixture.h"
#include "common/constants.h"
#include "pannel/login_form_model.h"
#include "pannel/login_view_model.h"
#include "pannel/user_state.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pannel::LoginState;
using testing_support::FakeResponse;
namespace keys = common::preference_keys;

namespace {

constexpr char loginPath[] = "/api/v1/passport/auth/login";

// Tests open a form, drive it with signIn() and read the outcome from the shared login state, the
// credential log, the recorded pages and the panel's requests. A test that loops over several
// sign-ins calls signOut() first in each round.
class LoginTest : public pannel_testing::AccountEntryTest
{
protected:
    // A form on a new page, its remembered e-mail read.
    std::unique_ptr<pannel::LoginFormModel> openForm()
    {
        // The restore is run to its end before the form is handed out, so that a remembered
        // address cannot land on top of one the test types in.
        auto form = std::make_unique<pannel::LoginFormModel>();
        form->attach(seams());
        run(form->restoreTask());
        return form;
    }

    // Read from the provider and not from the form, so it still answers after the form has been
    // destroyed.
    LoginState loginState() { return providers::notifier(pannel::loginProvider)->state(); }

    // Submits and waits for the sign-in to end.
    void signIn(pannel::LoginFormModel &form, const QString &email, const QString &password = u"pw"_s)
    {
        // submit() returns before the panel has answered. The wait means something only because
        // isLoading is already raised by then.
        form.setEmail(email);
        form.setPassword(password);
        form.submit();
        settle([&] { return !loginState().isLoading; });
    }

    // Back to a signed-out process between the rows of a table.
    void signOut()
    {
        // The logs are emptied after the logout, so nothing it records counts towards the next
        // row. The new page lifetime keeps the next form apart from the last one.
        state.logout();
        pannel::clearAccountState();
        controller.reset();
        credentialLog.writes.clear();
        bar->shown.clear();
        page = {};
        panel.server().clearRequests();
    }
};

TEST_F(LoginTest, badAddressesSendNothing)
{
    auto form = openForm();
    // Blank counts as empty. The other three fail on a domain without a dot, a space inside the
    // domain and a one-letter ending.
    const struct
    {
        QString email;
        QString message;
    } rows[] = {
        {u""_s, u"Please enter your email"_s},
        {u"   "_s, u"Please enter your email"_s},
        {u"user@example"_s, u"Invalid email format"_s},
        {u"user@exa mple.com"_s, u"Invalid email format"_s},
        {u"user@example.c"_s, u"Invalid email format"_s},
    };
    for (const auto &row : rows) {
        form->setEmail(row.email);
        form->submit();
        EXPECT_EQ(form->emailError(), row.message) << row.email.toStdString();
        // Every missing field at once.
        EXPECT_EQ(form->passwordError(), u"Please enter your password"_s) << row.email.toStdString();
        // A refused form must not stay busy, or the next row's submit would be ignored as a second
        // press.
        EXPECT_FALSE(form->isBusy());
    }
    // Spaces around the address are no format error. The password has not been set yet, so this
    // submit is stopped by that field alone.
    form->setEmail(u" user@example.com "_s);
    form->submit();
    EXPECT_EQ(form->emailError(), QString());
    EXPECT_EQ(form->passwordError(), u"Please enter your password"_s);
    // Covers all six submits so far, as nothing has cleared the panel's record.
    EXPECT_TRUE(panel.requestsTo(loginPath).isEmpty());
    // One space is enough for a password, while a blank e-mail counts as missing.
    form->setPassword(u" "_s);
    form->submit();
    EXPECT_EQ(form->passwordError(), QString());
    settle([&] { return !loginState().isLoading; });
    ASSERT_EQ(panel.requestsTo(loginPath).size(), 1);
    // The e-mail trimmed, the password as typed.
    EXPECT_EQ(panel.requestsTo(loginPath)[0].body, R"({"email":"user@example.com","password":" "})");
}

TEST_F(LoginTest, refusalsAndFailuresReadAsTheirText)
{
    const struct
    {
        const char *name;
        FakeResponse reply;
        QString error;
    } rows[] = {
        {"escaped non-ASCII", FakeResponse::json(R"({"status":"fail","message":"\\u5bc6\\u7801\\u9519\\u8bef"})"),
         u"密码错误"_s},
        {"a quote", FakeResponse::json(R"({"status":"fail","message":"bad \"password\""})"),
         u"Sign in failed, please try again later"_s},
        {"no message", FakeResponse::json(R"({"status":"fail","data":null})"), u"Sign in failed"_s},
        {"success without data", FakeResponse::json(R"({"status":"success","message":"gone"})"), u"gone"_s},
        {"a 401 message, not unescaped", FakeResponse::json(R"({"message":"Wrong \\u00e9 password"})", 401),
         u"Wrong \\u00e9 password"_s},
        {"a 500 page", FakeResponse::text("<html>down</html>", 500), u"Sign in failed, please try again later"_s},
        {"a token that is no text", FakeResponse::json(R"({"status":"success","data":{"token":1,"auth_data":"a"}})"),
         u"Sign in failed, please try again later"_s},
    };
    auto form = openForm();
    for (const auto &row : rows) {
        // One form serves all rows, so each error also has to replace the one before it.
        panel.answer("POST", loginPath, row.reply);
        signIn(*form, u"user@example.com"_s);
        // Compares the whole state: apart from the error, each field must be back at its default.
        EXPECT_EQ(loginState(), (LoginState{.isLoading = false, .error = row.error})) << row.name;
        EXPECT_EQ(form->error(), row.error) << row.name;
        EXPECT_FALSE(state.isLoggedIn()) << row.name;
        EXPECT_TRUE(credentialLog.writes.isEmpty()) << row.name;
    }
    // The 401 row is included: a refused sign-in does not count as the end of a session.
    EXPECT_EQ(signOuts, 0);
}

TEST_F(LoginTest, aStalledSignInGivesUpAfter20Seconds)
{
    panel.stall("POST", loginPath);
    auto form = openForm();
    form->setEmail(u"user@example.com"_s);
    form->setPassword(u"pw"_s);
    form->submit();
    // The clock moves only after the request has reached the panel, so the 20 seconds run against
    // a sign-in that is really waiting.
    ASSERT_TRUE(testing_support::waitUntil([&] { return panel.requestsTo(loginPath).size() == 1; }));
    EXPECT_TRUE(form->isBusy());
    time->advance(20s);
    settle([&] { return !loginState().isLoading; });
    EXPECT_EQ(form->error(), u"Sign in failed, please try again later"_s);
}

TEST_F(LoginTest, aSignInStoresBothTokensAndLandsOnTheRightPage)
{
    const QByteArray subscribe = panel.fixture(u"subscribe.json"_s);
    // Works on a copy, because replace() changes the array in place. The searched text must match
    // the fixture to the space: with no match the body stays as it was, and the row would test the
    // paid plan again.
    const auto withPlan = [&](const char *from, const char *to) {
        QByteArray body = subscribe;
        return FakeResponse::json(body.replace(from, to));
    };
    // The subscription decides both the page and the steps before it. A usable plan adds a
    // profile, even a trial that then lands on the purchase page; an expired one adds none; a
    // failed fetch prompts first. The page comes last in each row.
    const struct
    {
        const char *name;
        FakeResponse subscription;
        PageLabel page;
        QStringList events;
    } rows[] = {
        {"usable paid plan", FakeResponse::json(subscribe), PageLabel::dashboard, {u"profile added"_s, u"page"_s}},
        {"usable trial plan",
         withPlan(R"("name": "Standard")", R"("name": "Free Trial")"),
         PageLabel::purchase,
         {u"profile added"_s, u"page"_s}},
        {"expired plan",
         withPlan(R"("expired_at": 1798761600)", R"("expired_at": 1700000000)"),
         PageLabel::purchase,
         {u"page"_s}},
        {"no subscription",
         FakeResponse::json(R"({"status":"fail","message":"none"})"),
         PageLabel::purchase,
         {u"prompt"_s, u"page"_s}},
    };
    for (const auto &row : rows) {
        // Also empties the panel's record, which is why index 0 below is this row's own sign-in.
        signOut();
        panel.answer("GET", "/api/v1/user/getSubscribe", row.subscription);
        auto form = openForm();
        signIn(*form, u"user@example.com"_s, u" secret "_s);

        EXPECT_EQ(panel.requestsTo(loginPath)[0].body, R"({"email":"user@example.com","password":" secret "})")
            << row.name;
        // Comparing the full list fixes the order, user token before access token, and rules out
        // any further logged write.
        EXPECT_EQ(credentialLog.writes, (QStringList{keys::userToken, keys::accessToken})) << row.name;
        EXPECT_EQ(stored(keys::userToken), u"user-token-1"_s) << row.name;
        // The "Bearer " prefix is part of the stored value. It is sent unchanged as the
        // Authorization header, as checked below.
        EXPECT_EQ(stored(keys::accessToken), u"Bearer access-token-1"_s) << row.name;
        EXPECT_TRUE(state.isLoggedIn()) << row.name;
        EXPECT_EQ(state.accessToken(), u"Bearer access-token-1"_s) << row.name;
        // The account first, then the subscription, with the new token.
        QList<QByteArray> paths;
        for (const auto &request : panel.server().requests()) {
            // The sign-in itself goes to a passport path, so this prefix leaves it out.
            if (request.path().startsWith("/api/v1/user/")) {
                paths.append(request.path());
            }
        }
        EXPECT_EQ(paths, (QList<QByteArray>{"/api/v1/user/info", "/api/v1/user/getSubscribe"})) << row.name;
        ASSERT_EQ(panel.requestsTo("/api/v1/user/getSubscribe").size(), 1) << row.name;
        EXPECT_EQ(panel.requestsTo("/api/v1/user/getSubscribe")[0].header("Authorization"), "Bearer access-token-1")
            << row.name;
        EXPECT_TRUE(providers::notifier(pannel::userInfoProvider)->state().userInfo) << row.name;
        EXPECT_EQ(controller.events, row.events) << row.name;
        EXPECT_EQ(controller.pages, QList<PageLabel>{row.page}) << row.name;
        EXPECT_EQ(messages(), (QList<Message>{{u"Signed in successfully!"_s, pannel::MessageTone::normal}}))
            << row.name;
        // After a success the state equals a fresh one, with neither an error nor a running flag
        // left.
        EXPECT_EQ(loginState(), LoginState{}) << row.name;
    }
    // Only the last row has a prompt among its events, so its text is what the controller holds
    // after the loop.
    EXPECT_EQ(controller.prompts,
              QStringList{u"Failed to fetch subscription info. Please sign in again to sync your subscription."_s});
}

TEST_F(LoginTest, theRememberedAddressFollowsEachAttempt)
{
    // Both keys are written straight to storage, as if left from an earlier run. Opening the form
    // takes over the address and deletes the password.
    store(keys::rememberedEmail, u"old@example.com"_s);
    store(keys::rememberedPassword, u"leftover"_s);
    auto form = openForm();
    EXPECT_EQ(form->email(), u"old@example.com"_s);
    EXPECT_TRUE(form->remember());
    EXPECT_EQ(stored(keys::rememberedPassword), std::nullopt);

    // The sign-ins below are refused on purpose: the address is stored or removed by the attempt,
    // whether or not it succeeds.
    panel.refuse("POST", loginPath, "no");
    // Put back because opening the form has already deleted it; this shows that an attempt deletes
    // it as well.
    store(keys::rememberedPassword, u"leftover"_s);
    form->setRemember(true);
    signIn(*form, u"  new@example.com "_s);
    EXPECT_EQ(stored(keys::rememberedEmail), u"new@example.com"_s);
    EXPECT_EQ(stored(keys::rememberedPassword), std::nullopt);

    // Turning the option off removes the stored address at the next attempt, not only for later
    // ones.
    form->setRemember(false);
    signIn(*form, u"new@example.com"_s);
    EXPECT_EQ(form->error(), u"no"_s);
    EXPECT_EQ(stored(keys::rememberedEmail), std::nullopt);
    // With no stored address, a new form starts with the option off.
    EXPECT_FALSE(openForm()->remember());
}

TEST_F(LoginTest, twoPressesSendOneRequest)
{
    // Keeps the first sign-in in flight until the clock is advanced, so the second press is
    // certain to meet a running one.
    panel.delay("POST", loginPath, 1s);
    auto form = openForm();
    form->setEmail(u"user@example.com"_s);
    form->setPassword(u"pw"_s);
    // Nothing runs between the two calls, so the first must mark the form busy before it returns.
    form->submit();
    form->submit();
    EXPECT_TRUE(form->isBusy());
    ASSERT_TRUE(testing_support::waitUntil([&] { return panel.requestsTo(loginPath).size() == 1; }));
    time->advance(1s);
    settle([&] { return !loginState().isLoading; });
    // Counted after the sign-in has ended, so a second request that was merely queued would show
    // up too.
    EXPECT_EQ(panel.requestsTo(loginPath).size(), 1);
    EXPECT_TRUE(state.isLoggedIn());
}

TEST_F(LoginTest, aSignInOutlivingItsPageEndsSilently)
{
    panel.delay("POST", loginPath, 1s);
    auto form = openForm();
    form->setEmail(u"user@example.com"_s);
    form->setPassword(u"pw"_s);
    form->submit();
    ASSERT_TRUE(testing_support::waitUntil([&] { return panel.requestsTo(loginPath).size() == 1; }));
    // The page goes away while the panel still holds its answer.
    form.reset();
    time->advance(1s);
    // Waits for the landing page and not for isLoading, which stays true in this case and would
    // never end the wait.
    settle([&] { return !controller.pages.isEmpty(); });

    // Signed in and landed, but nothing shown and the state left in progress.
    EXPECT_TRUE(state.isLoggedIn());
    EXPECT_EQ(controller.pages, QList<PageLabel>{PageLabel::dashboard});
    EXPECT_TRUE(bar->shown.isEmpty());
    EXPECT_TRUE(loginState().isLoading);

    // A new page while signed out starts clean.
    state.logout();
    // The shared state still says loading from the sign-in above. Opening a form while signed out
    // has to reset it, or the new form would be busy from the start.
    page = {};
    EXPECT_FALSE(openForm()->isBusy());
}

} // namespace
