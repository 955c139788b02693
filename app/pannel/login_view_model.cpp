/*
 * Carries a sign-in from the typed credentials to the home page. _login settles the remembered
 * address, asks the panel and reads both tokens from the reply; _completeSignIn then stores them,
 * signs the application in, loads account and subscription and picks the page. Refusals and
 * exceptions end as the error text of the shared state, written only while the page that asked is
 * still shown.
 */
#include "login_view_model.h"

#include <exception>

#include "common/api_exception.h"
#include "common/common_print.h"
#include "common/constants.h"
#include "common/error_text.h"
#include "common/exceptions.h"
#include "common/future_ext.h"
#include "common/preferences.h"
#include "core/global_state.h"
#include "l10n/l10n.h"
#include "pannel/account_effects.h"
#include "pannel/account_forms.h"
#include "pannel/subscription_sync.h"
#include "pannel/user_state.h"
#include "providers/container.h"

using namespace Qt::StringLiterals;

namespace pannel {

namespace {

namespace keys = common::preference_keys;

// The text of a field of the sign-in's data; anything else fails.
QString tokenText(const Json &data, const char *name)
{
    // Nothing is converted: a token sent as the number 123 fails, while an empty text passes.
    const Json &value = field(data, name);
    if (!value.is_string()) {
        throw TypeError(u"the sign-in reply's "_s + QString::fromLatin1(name) + u" is not a text"_s);
    }
    return QString::fromStdString(value.get<std::string>());
}

} // namespace

QCoro::Task<void> LoginViewModel::login(PageSeams page, QString email, QString password, bool remember)
{
    // The coroutine holds a reference to its own view model, so it can finish after other holders
    // let go. This requires ownership by a shared_ptr, which loginProvider's factory provides.
    return _login(shared_from_this(), std::move(page), std::move(email), std::move(password), remember);
}

void LoginViewModel::resetState()
{
    // Clears the state but does not stop a _login in flight, which may still write its outcome
    // afterwards.
    setValue(LoginState{});
}

QCoro::Task<void> LoginViewModel::_login(std::shared_ptr<LoginViewModel> self, PageSeams page, QString email,
                                         QString password, bool remember)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    self->setValue(LoginState{.isLoading = true});
    std::exception_ptr failure;
    try {
        common::Preferences &preferences = common::preferences();
        // Done before the request, so the choice sticks even when the panel refuses the sign-in.
        if (remember) {
            co_await preferences.saveStringByKey(keys::rememberedEmail, email);
        } else {
            co_await preferences.clearStringByKey(keys::rememberedEmail);
        }
        co_await preferences.clearStringByKey(keys::rememberedPassword);

        const Json reply = co_await self->_auth.login(email, password);
        const Json &data = field(reply, "data");
        // A success without data is treated as a refusal.
        if (isSuccess(reply) && !data.is_null()) {
            // Both tokens are read before anything is stored, so a malformed reply leaves the
            // saved tokens and the global state as they were.
            const QString userToken = tokenText(data, "token");
            const QString accessToken = tokenText(data, "auth_data");
            auto signIn = _completeSignIn(userToken, accessToken);
            co_await std::move(signIn);
            // With the page gone the state stays in progress; the attach of a later form resets it
            // once no access token is held.
            if (page.page.isShown()) {
                showPageMessage(page, texts.loginSuccess());
                self->setValue(LoginState{});
            }
            co_return;
        }
        const std::optional<QString> decoded = decodeJsonStringBody(refusalText(reply, texts.loginFailed()));
        if (!decoded) {
            // Lands in the catch below and is logged and shown like a failed request.
            throw common::FormatException(u"the sign-in refusal does not unescape"_s);
        }
        if (page.page.isShown()) {
            self->setValue(LoginState{.error = *decoded});
        }
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    common::commonPrint().log(u"Login error: "_s + common::errorText(failure), LogLevel::debug);
    if (page.page.isShown()) {
        self->setValue(LoginState{.error = common::errorToMessage(failure, texts.loginFailedRetry())});
    }
}

QCoro::Task<void> LoginViewModel::_completeSignIn(QString userToken, QString accessToken)
{
    common::Preferences &preferences = common::preferences();
    // Stored before the global sign-in, so a write that throws leaves the application signed out.
    co_await preferences.saveStringByKey(keys::userToken, userToken);
    co_await preferences.saveStringByKey(keys::accessToken, accessToken);
    core::globalState().login(accessToken);

    auto info = providers::notifier(userInfoProvider)->fetchUserInfo();
    co_await std::move(info);
    auto subscribe = providers::notifier(userSubscribeProvider)->fetchSubscription();
    co_await std::move(subscribe);

    // Read after the fetch has ended, as the fetch leaves its result in the notifier's state.
    const std::optional<UserSubscribe> subscription = providers::notifier(userSubscribeProvider)->state().subscription;
    const bool usable = subscription && isSubscriptionValid(*subscription);
    if (!subscription) {
        // The prompt waits for its answer; the sign-in goes on meanwhile.
        common::detach(
            accountEffects().showReloginPromptIfNeeded(l10n::appLocalizations().loginSubscriptionSyncFailed()));
    } else if (usable) {
        auto add = accountEffects().addSubscriptionProfile();
        co_await std::move(add);
    }
    // No subscription or an invalid one leads to the purchase page, a valid trial gets its profile
    // added but goes there too, and a valid paid one gets its profile and the dashboard.
    const bool paid = usable && !isTrialSubscription(*subscription);
    accountEffects().toPage(paid ? PageLabel::dashboard : PageLabel::purchase);
}

// One state serves LoginFormModel and LoginPageModel alike, so both show the same sign-in.
const providers::SliceProvider<LoginViewModel> loginProvider{
    u"loginProvider"_s, [] { return std::make_shared<LoginViewModel>(); }, providers::SliceLifetime::container};

} // namespace pannel
