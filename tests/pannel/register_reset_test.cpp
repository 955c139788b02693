// Registration and password reset against the loopback panel: the domain
// list and the invitation rule from the panel's configuration, passwords
// sent as typed, refusals as red bars, the code request's wait on virtual
// time, and the reset form that survives reopening.
#include <memory>

#include "account_entry_fixture.h"
#include "pannel/forget_password_form_model.h"
#include "pannel/guest_config_state.h"
#include "pannel/pannel_constants.h"
#include "pannel/register_form_model.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pannel::MessageTone;
using testing_support::FakeResponse;

namespace {

constexpr char configPath[] = "/api/v1/guest/comm/config";
constexpr char registerPath[] = "/api/v1/passport/auth/register";
constexpr char sendCodePath[] = "/api/v1/passport/comm/sendEmailVerify";
constexpr char resetPath[] = "/api/v1/passport/auth/forget";

// The two forms that mail a code share its send button's rules.
class CodeFormTest : public pannel_testing::AccountEntryTest
{
protected:
    // Asks `form` for a code while the panel takes 2 s to answer: the
    // button waits at once, the request carries `body`, the wait starts
    // with the reply, and a second ask during it sends nothing.
    template<typename Form>
    void expectCodeSent(Form &form, const QByteArray &body)
    {
        // The caller must have set a 2 s delay on the code request and filled in an address. The
        // task is started without waiting for it, so the form can be looked at while the request
        // is still open.
        auto sending = testing_support::watch(form.sendCodeTask());
        EXPECT_FALSE(form.canSendCode());
        EXPECT_EQ(form.sendLabel(), u"60 s"_s);
        // The request travels over a real loopback connection while the reply's delay runs on
        // virtual time. The clock may be moved only after the request has arrived, or the 2 s
        // could pass before the delay has begun.
        ASSERT_TRUE(testing_support::waitUntil([&] { return panel.requestsTo(sendCodePath).size() == 1; }));
        EXPECT_EQ(panel.requestsTo(sendCodePath)[0].body, body);
        time->advance(2s);
        settle([&] { return sending.done(); });
        // The wait starts with the reply.
        EXPECT_EQ(form.sendLabel(), u"60 s"_s);
        // Counted from the asking, the label would read 58 s by now. After this second 59 s are
        // left, and the callers reckon their own steps from there.
        time->advance(1s);
        EXPECT_EQ(form.sendLabel(), u"59 s"_s);
        // The ask during the wait comes back without a request, so the count stays at one.
        run(form.sendCodeTask());
        EXPECT_EQ(panel.requestsTo(sendCodePath).size(), 1);
    }
};

class RegisterTest : public CodeFormTest
{
protected:
    // A panel that mails no codes unless a test says otherwise.
    RegisterTest() { panel.serveData("GET", configPath, R"({"is_email_verify":0})"); }

    // A form on a new page, once the configuration has come (or failed).
    std::unique_ptr<pannel::RegisterFormModel> openForm()
    {
        auto form = std::make_unique<pannel::RegisterFormModel>();
        form->attach(seams());
        // Waits for the loading to end, not for a success, so the same helper serves the tests in
        // which the configuration fails.
        settle([&] { return !form->isLoadingConfig(); });
        return form;
    }

    void fill(pannel::RegisterFormModel &form, const QString &prefix, const QString &password,
              const QString &invite = {})
    {
        // The values go in untrimmed, and leaving out the invitation code sets it to empty, which
        // clears one from an earlier fill of the same form.
        form.setEmailPrefix(prefix);
        form.setPassword(password);
        form.setInviteCode(invite);
    }

    void submit(pannel::RegisterFormModel &form) { run(form.registerTask()); }
};

TEST_F(RegisterTest, thePanelsDomainsReplaceTheBuiltInList)
{
    // The panel names bare domains; the form puts the @ in front of each. This reply replaces the
    // one from the constructor and must be set before the form is attached.
    panel.serveData("GET", configPath, R"({"email_whitelist_suffix":["example.org","mail.example.net"]})");
    auto form = std::make_unique<pannel::RegisterFormModel>();
    EXPECT_TRUE(form->isLoadingConfig());
    EXPECT_EQ(form->selectedDomain(), u"@gmail.com"_s);
    form->attach(seams());
    settle([&] { return !form->isLoadingConfig(); });
    EXPECT_EQ(form->domains(), (QStringList{u"@example.org"_s, u"@mail.example.net"_s}));
    // The built-in choice is not in the list: its first entry is.
    EXPECT_EQ(form->selectedDomain(), u"@example.org"_s);
    // Index 1 is the second entry, so the address in the request below must end in
    // mail.example.net. Fields that were left empty are still sent, as empty strings.
    form->selectDomain(1);
    EXPECT_EQ(form->selectedDomainIndex(), 1);

    fill(*form, u"user"_s, u"password1"_s);
    submit(*form);
    ASSERT_EQ(panel.requestsTo(registerPath).size(), 1);
    EXPECT_EQ(panel.requestsTo(registerPath)[0].body,
              R"({"email":"user@mail.example.net","password":"password1","invite_code":"","email_code":""})");
}

TEST_F(RegisterTest, aFailedConfigurationGivesTheBuiltInListOnceForTheProcess)
{
    panel.failWithHtml("GET", configPath);
    auto form = openForm();
    // A page that is no JSON counts as no configuration: the eight built-in domains stay, and the
    // invitation code is optional.
    EXPECT_EQ(form->domains(), pannel::account::builtInMailDomains);
    EXPECT_EQ(form->domains().size(), 8);
    EXPECT_EQ(form->selectedDomain(), u"@gmail.com"_s);
    EXPECT_FALSE(form->isInviteRequired());
    EXPECT_EQ(form->inviteLabel(), u"Invite code (optional)"_s);

    panel.serveFixture("GET", configPath, u"guest_config.json"_s);
    form.reset();
    // The form goes first, then a fresh page replaces the old one, as when the user opens the
    // screen again. The panel would now give a good answer, but the failed result is kept and the
    // request count stays at one.
    page = {};
    form = openForm();
    EXPECT_EQ(form->domains(), pannel::account::builtInMailDomains);
    EXPECT_EQ(panel.requestsTo(configPath).size(), 1);
}

TEST_F(RegisterTest, onlyTheInteger1RequiresAnInvitation)
{
    // The JSON value must be the number 1. A boolean true does not count, although it would
    // convert to 1.
    const struct
    {
        const char *flag;
        bool required;
        QString label;
    } rows[] = {
        {"1", true, u"Invite code (required)"_s},
        {"true", false, u"Invite code (optional)"_s},
        {"0", false, u"Invite code (optional)"_s},
    };
    for (const auto &row : rows) {
        // A process of its own: the configuration is fetched once per process.
        providers::ScopedContainer process;
        panel.serveData("GET", configPath, QByteArray(R"({"is_invite_force":)") + row.flag + '}');
        // The rows share one panel, so its record is emptied and the counts below belong to this
        // row alone.
        panel.server().clearRequests();
        auto form = openForm();
        EXPECT_EQ(form->isInviteRequired(), row.required) << row.flag;
        EXPECT_EQ(form->inviteLabel(), row.label) << row.flag;
        // An invitation code of spaces counts as missing. Where one is required the form reports
        // it and sends nothing; where it is optional the registration goes out.
        fill(*form, u"user"_s, u"password1"_s, u"   "_s);
        submit(*form);
        EXPECT_EQ(form->inviteError(), row.required ? u"Please enter the invite code"_s : QString()) << row.flag;
        EXPECT_EQ(panel.requestsTo(registerPath).size(), row.required ? 0 : 1) << row.flag;
    }
}

TEST_F(RegisterTest, theFormIsCheckedAsTypedAndPasswordsSentAsTyped)
{
    auto form = openForm();
    // An empty prefix and a password of seven characters are wrong at the same time. Both errors
    // must appear after one submit, not just the first.
    fill(*form, u""_s, u"secret1"_s);
    submit(*form);
    EXPECT_EQ(form->emailError(), u"Please enter the email prefix"_s);
    EXPECT_EQ(form->passwordError(), u"Password must be at least 8 characters"_s);
    EXPECT_TRUE(panel.requestsTo(registerPath).isEmpty());

    // The checks look at the typed characters, and trimming happens only for the request. The
    // e-mail prefix and the invitation code lose their outer spaces; the password keeps them, as a
    // changed password would not match what the user typed. Eight spaces therefore meet the
    // minimum of eight.
    const struct
    {
        QString prefix;
        QString password;
        QString invite;
        QByteArray body;
    } rows[] = {
        {u" user "_s, u" secret12 "_s, u" INV1 "_s,
         R"({"email":"user@gmail.com","password":" secret12 ","invite_code":"INV1","email_code":""})"},
        {u"   "_s, u"        "_s, u""_s,
         R"({"email":"@gmail.com","password":"        ","invite_code":"","email_code":""})"},
    };
    for (const auto &row : rows) {
        // The record is emptied for each row so that index 0 is this row's request.
        panel.server().clearRequests();
        fill(*form, row.prefix, row.password, row.invite);
        submit(*form);
        EXPECT_EQ(form->emailError(), QString());
        EXPECT_EQ(form->passwordError(), QString());
        ASSERT_EQ(panel.requestsTo(registerPath).size(), 1);
        EXPECT_EQ(panel.requestsTo(registerPath)[0].body, row.body);
    }
}

TEST_F(RegisterTest, aRegistrationClosesThePageAndSignsNobodyIn)
{
    panel.serveFixture("POST", registerPath, u"ok.json"_s);
    auto form = openForm();
    fill(*form, u"user"_s, u"password1"_s);
    submit(*form);
    // A success leaves the page once and speaks through a notice, which is recorded apart from the
    // bar. Registration does not use the reply to sign in, so the session stays signed out.
    EXPECT_EQ(navigator->pops, 1);
    EXPECT_EQ(notices, QStringList{u"Registration successful, please sign in"_s});
    EXPECT_TRUE(bar->shown.isEmpty());
    EXPECT_FALSE(state.isLoggedIn());
    EXPECT_FALSE(form->isBusy());
}

TEST_F(RegisterTest, refusalsShowRedBarsAndKeepTheForm)
{
    // In the second row the JSON text itself holds a backslash, u and digits, which the form turns
    // into characters. The 400 row carries the same kind of text and must show it unchanged. A
    // missing message and one that is no text have different fallbacks.
    const struct
    {
        const char *name;
        FakeResponse reply;
        QString text;
    } rows[] = {
        {"a quote, unchanged", FakeResponse::json(R"({"status":"fail","message":"say \"hi\""})"), u"say \"hi\""_s},
        {"escaped", FakeResponse::json(R"({"status":"fail","message":"\\u90ae\\u7bb1"})"), u"邮箱"_s},
        {"no message", FakeResponse::json(R"({"status":"fail"})"), u"Registration failed"_s},
        {"a message that is no text", FakeResponse::json(R"({"status":"fail","message":7})"),
         u"Registration failed, please try again later"_s},
        {"a 400 message, not unescaped", FakeResponse::json(R"({"message":"taken \\u00e9"})", 400), u"taken \\u00e9"_s},
        {"a 500 page", FakeResponse::text("<html>down</html>", 500), u"Registration failed, please try again later"_s},
    };
    auto form = openForm();
    // The form is filled only once. That every later row can submit again shows that a refusal
    // empties no field and leaves the form usable.
    fill(*form, u"user"_s, u"password1"_s);
    for (const auto &row : rows) {
        bar->shown.clear();
        panel.answer("POST", registerPath, row.reply);
        submit(*form);
        EXPECT_EQ(messages(), (QList<Message>{{row.text, MessageTone::error}})) << row.name;
        EXPECT_FALSE(form->isBusy()) << row.name;
    }
    EXPECT_EQ(navigator->pops, 0);
    EXPECT_EQ(form->emailPrefix(), u"user"_s);
}

TEST_F(RegisterTest, aPanelThatVerifiesAddressesGetsTheMailedCode)
{
    // The switch is read when the form opens, so it has to be set before openForm(). The 2 s delay
    // is what expectCodeSent counts on.
    panel.serveData("GET", configPath, R"({"is_email_verify":1})");
    panel.delay("POST", sendCodePath, 2s);
    auto form = openForm();
    ASSERT_TRUE(form->isEmailCodeRequired());
    EXPECT_FALSE(form->canSendCode());
    // The domain is already chosen, so a prefix is all that is missing before the button can be
    // used. Its outer spaces are gone in the address that is sent.
    form->setEmailPrefix(u" user "_s);
    EXPECT_TRUE(form->canSendCode());
    EXPECT_EQ(form->sendLabel(), u"Send"_s);

    expectCodeSent(*form, R"({"email":"user@gmail.com"})");

    // No code: nothing is sent.
    form->setPassword(u"password1"_s);
    // A missing code is found in the form itself, before any request, although the mailed code was
    // asked for.
    submit(*form);
    EXPECT_EQ(form->codeError(), u"Please enter the email verification code"_s);
    EXPECT_TRUE(panel.requestsTo(registerPath).isEmpty());

    form->setEmailCode(u" 123456 "_s);
    submit(*form);
    EXPECT_EQ(form->codeError(), QString());
    ASSERT_EQ(panel.requestsTo(registerPath).size(), 1);
    EXPECT_EQ(panel.requestsTo(registerPath)[0].body,
              R"({"email":"user@gmail.com","password":"password1","invite_code":"","email_code":"123456"})");

    // The wait began at 60 s and expectCodeSent used up one of them, so 59 s more end it and the
    // button is free again.
    time->advance(59s);
    EXPECT_EQ(form->sendLabel(), u"Send"_s);
    EXPECT_TRUE(form->canSendCode());
    EXPECT_TRUE(bar->shown.isEmpty());
}

TEST_F(RegisterTest, aRefusedCodeRequestStartsNoWait)
{
    panel.serveData("GET", configPath, R"({"is_email_verify":1})");
    panel.answer("POST", sendCodePath, FakeResponse::json(R"({"status":"fail","message":"Too often"})"));
    auto form = openForm();
    form->setEmailPrefix(u"user"_s);
    run(form->sendCodeTask());
    EXPECT_EQ(messages(), (QList<Message>{{u"Too often"_s, MessageTone::error}}));
    EXPECT_EQ(form->sendLabel(), u"Send"_s);
    EXPECT_TRUE(form->canSendCode());
    // No timer may be left on the virtual clock, or a refused request would still block the button
    // later on.
    EXPECT_EQ(time->pendingCount(), 0u);
}

TEST_F(RegisterTest, aPanelThatVerifiesNothingAsksForNoCode)
{
    auto form = openForm();
    EXPECT_FALSE(form->isEmailCodeRequired());
    fill(*form, u"user"_s, u"password1"_s);
    // The code is typed even though this panel wants none. Asking for a mail does nothing, and the
    // registration sends an empty `email_code` instead of the typed one.
    form->setEmailCode(u"123456"_s);
    run(form->sendCodeTask());
    EXPECT_TRUE(panel.requestsTo(sendCodePath).isEmpty());
    submit(*form);
    ASSERT_EQ(panel.requestsTo(registerPath).size(), 1);
    EXPECT_EQ(panel.requestsTo(registerPath)[0].body,
              R"({"email":"user@gmail.com","password":"password1","invite_code":"","email_code":""})");
}

class ResetTest : public CodeFormTest
{
protected:
    // Unlike the registration form, this one is ready as soon as it is attached, so there is no
    // loading to wait for.
    std::unique_ptr<pannel::ForgetPasswordFormModel> openForm()
    {
        auto form = std::make_unique<pannel::ForgetPasswordFormModel>();
        form->attach(seams());
        return form;
    }

    void fill(pannel::ForgetPasswordFormModel &form, const QString &code, const QString &password)
    {
        // The address is set with outer spaces on purpose: the request must carry it trimmed,
        // while the field keeps it as typed.
        form.setEmail(u" user@example.com "_s);
        form.setEmailCode(code);
        form.setNewPassword(password);
    }
};

TEST_F(ResetTest, theCodeCanBeAskedForOnlyWithAnAddressAndNoWait)
{
    panel.delay("POST", sendCodePath, 2s);
    auto form = openForm();
    EXPECT_FALSE(form->canSendCode());
    // A domain without a dot does not make a full address, so the button stays off.
    form->setEmail(u"user@example"_s);
    EXPECT_FALSE(form->canSendCode());
    form->setEmail(u"user@example.com"_s);
    EXPECT_TRUE(form->canSendCode());
    EXPECT_EQ(form->sendLabel(), u"Send"_s);

    expectCodeSent(*form, R"({"email":"user@example.com"})");

    // Closed and opened again: the texts and the wait go on.
    form.reset();
    page = {};
    // These 58 s pass while no form exists. From the 59 s that expectCodeSent leaves, 1 s remains
    // when the form opens again, so the countdown must be kept outside the form object.
    time->advance(58s);
    form = openForm();
    EXPECT_EQ(form->email(), u"user@example.com"_s);
    EXPECT_EQ(form->sendLabel(), u"1 s"_s);
    EXPECT_FALSE(form->canSendCode());
    time->advance(1s);
    EXPECT_EQ(form->sendLabel(), u"Send"_s);
    EXPECT_TRUE(form->canSendCode());
    EXPECT_TRUE(bar->shown.isEmpty());
}

TEST_F(ResetTest, aRefusedSendStartsNoWait)
{
    const struct
    {
        const char *name;
        FakeResponse reply;
        QString text;
    } rows[] = {
        {"refused with a message", FakeResponse::json(R"({"status":"fail","message":"Too often"})"), u"Too often"_s},
        {"refused without one", FakeResponse::json(R"({"status":"fail","data":null})"),
         u"Failed to send verification code, please try again later"_s},
        {"a 400 message", FakeResponse::json(R"({"message":"Unknown address"})", 400), u"Unknown address"_s},
        {"a 500 page", FakeResponse::text("<html>down</html>", 500),
         u"Failed to send verification code, please try again later"_s},
    };
    auto form = openForm();
    form->setEmail(u"user@example.com"_s);
    for (const auto &row : rows) {
        // The bar is emptied for each row, so the single message expected below can only come from
        // this reply.
        bar->shown.clear();
        panel.answer("POST", sendCodePath, row.reply);
        run(form->sendCodeTask());
        EXPECT_EQ(messages(), (QList<Message>{{row.text, MessageTone::error}})) << row.name;
        EXPECT_EQ(form->sendLabel(), u"Send"_s) << row.name;
        EXPECT_TRUE(form->canSendCode()) << row.name;
        EXPECT_EQ(time->pendingCount(), 0u) << row.name;
    }
}

TEST_F(ResetTest, theFormIsCheckedBeforeAnythingIsSent)
{
    auto form = openForm();
    // Each row has one bad field, and only that field may show an error. The minimum here is six
    // characters against eight at registration: "secret" just passes and "12345" does not. An
    // address of spaces counts as missing, not as badly formed.
    const struct
    {
        QString email;
        QString code;
        QString password;
        QString emailError;
        QString codeError;
        QString passwordError;
    } rows[] = {
        {u" "_s, u"123456"_s, u"secret"_s, u"Please enter your email"_s, {}, {}},
        {u"user@example"_s, u"123456"_s, u"secret"_s, u"Please enter a valid email"_s, {}, {}},
        {u"user@example.com"_s, u"  "_s, u"secret"_s, {}, u"Please enter the email verification code"_s, {}},
        {u"user@example.com"_s, u"123456"_s, u"12345"_s, {}, {}, u"Password must be at least 6 characters"_s},
    };
    // One form goes through all the rows, so an error from the row before must be cleared. The
    // third row, for example, expects no e-mail error after the second has set one.
    for (const auto &row : rows) {
        form->setEmail(row.email);
        form->setEmailCode(row.code);
        form->setNewPassword(row.password);
        run(form->resetTask());
        EXPECT_EQ(form->emailError(), row.emailError) << row.email.toStdString();
        EXPECT_EQ(form->codeError(), row.codeError) << row.code.toStdString();
        EXPECT_EQ(form->passwordError(), row.passwordError) << row.password.toStdString();
    }
    EXPECT_TRUE(panel.requestsTo(resetPath).isEmpty());
}

TEST_F(ResetTest, aRefusedResetKeepsThePageOpen)
{
    // The panel's message is shown both from a refusal with a normal status and from a 400 reply.
    // The fixed text is used only in the row that carries no message.
    const struct
    {
        const char *name;
        FakeResponse reply;
        QString text;
    } rows[] = {
        {"refused with a message", FakeResponse::json(R"({"status":"fail","message":"Code expired"})"),
         u"Code expired"_s},
        {"refused without one", FakeResponse::json(R"({"status":"fail"})"),
         u"Password reset failed, please try again later"_s},
        {"a 400 message", FakeResponse::json(R"({"message":"Wrong code"})", 400), u"Wrong code"_s},
    };
    auto form = openForm();
    fill(*form, u"123456"_s, u"secret"_s);
    for (const auto &row : rows) {
        bar->shown.clear();
        panel.answer("POST", resetPath, row.reply);
        run(form->resetTask());
        EXPECT_EQ(messages(), (QList<Message>{{row.text, MessageTone::error}})) << row.name;
        EXPECT_FALSE(form->isBusy()) << row.name;
    }
    // After three refusals the page has not been closed and no success notice has gone out, so the
    // user can correct the code and submit again.
    EXPECT_EQ(navigator->pops, 0);
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(ResetTest, aResetClosesWithItsMessageAndTheFormStaysFilled)
{
    // The delay holds the reply back on virtual time, which gives the test a moment in which the
    // form is surely busy.
    panel.delay("POST", resetPath, 1s);
    auto form = openForm();
    fill(*form, u" 123456 "_s, u" secret "_s);
    auto resetting = testing_support::watch(form->resetTask());
    EXPECT_TRUE(form->isBusy());
    ASSERT_TRUE(testing_support::waitUntil([&] { return panel.requestsTo(resetPath).size() == 1; }));
    time->advance(1s);
    settle([&] { return resetting.done(); });
    // The password as typed, the e-mail and the code trimmed.
    EXPECT_EQ(panel.requestsTo(resetPath)[0].body,
              R"({"email":"user@example.com","password":" secret ","email_code":"123456"})");
    EXPECT_EQ(navigator->pops, 1);
    EXPECT_EQ(notices, QStringList{u"Password reset successful"_s});
    EXPECT_FALSE(form->isBusy());

    // The form opened next has all three texts back with their spaces, even after a reset that
    // succeeded. They are held outside the form object, as the countdown is.
    form.reset();
    page = {};
    form = openForm();
    EXPECT_EQ(form->email(), u" user@example.com "_s);
    EXPECT_EQ(form->emailCode(), u" 123456 "_s);
    EXPECT_EQ(form->newPassword(), u" secret "_s);
}

TEST_F(ResetTest, anOutcomeAfterThePageClosedShowsNothing)
{
    panel.delay("POST", resetPath, 1s);
    auto form = openForm();
    fill(*form, u"123456"_s, u"secret"_s);
    // This call returns no task to wait for. The outcome is therefore followed through the
    // provider's loading state, which lives on after the form is destroyed.
    form->resetPassword();
    ASSERT_TRUE(testing_support::waitUntil([&] { return panel.requestsTo(resetPath).size() == 1; }));
    // The form goes while its request is still open. The reply then arrives with nobody to show it
    // to, so it must neither close a page nor give a notice or a bar.
    form.reset();
    time->advance(1s);
    settle([&] { return !providers::notifier(pannel::forgetPasswordViewModelProvider)->state().isLoading; });
    EXPECT_EQ(navigator->pops, 0);
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_TRUE(bar->shown.isEmpty());
}

} // namespace
