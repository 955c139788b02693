/*
 * Backs a sign-in page, from restoring the remembered address to starting the sign-in. Edits
 * change local fields and raise formChanged, while busy and error are read from the process-wide
 * sign-in state, so they can change without any action on this page. attach has to run before
 * submit, which passes the stored seams on.
 */
#include "login_page_model.h"

#include "common/constants.h"
#include "common/preferences.h"
#include "common/scheduler.h"
#include "core/global_state.h"
#include "l10n/l10n.h"
#include "pannel/account_forms.h"

namespace pannel {

namespace keys = common::preference_keys;

LoginPageModel::LoginPageModel(QObject *parent)
    : AccountFormModel(parent), _loginState(this, &LoginPageModel::loginStateChanged, loginProvider)
{ }

void LoginPageModel::attach(PageSeams seams)
{
    _seams = std::move(seams);
    // Clears an old error or busy mark, but not while a token is held, when a sign-in may still be
    // loading the account.
    if (!core::globalState().accessToken()) {
        providers::notifier(loginProvider)->resetState();
    }
    common::detach(_restore(this, _seams.page));
}

QCoro::Task<void> LoginPageModel::restoreTask()
{
    co_await _restored.future();
}

QCoro::Task<void> LoginPageModel::_restore(QPointer<LoginPageModel> self, PageLifetime page)
{
    common::Preferences &preferences = common::preferences();
    const std::optional<QString> remembered = co_await preferences.getStringByKey(keys::rememberedEmail);
    co_await preferences.clearStringByKey(keys::rememberedPassword);
    if (!self) {
        co_return;
    }
    // A page closed in the meantime, or no stored address, leaves the fields and the remember box
    // as they are.
    if (page.isShown() && remembered && !remembered->isEmpty()) {
        self->_email = *remembered;
        self->_remember = true;
        Q_EMIT self->formChanged();
    }
    // Outside the condition above, so that waiters on restoreTask resume in either case.
    self->_restored.complete({});
}

void LoginPageModel::submit()
{
    // A press during a running sign-in is dropped, so a second one does not start beside it.
    if (isBusy()) {
        return;
    }
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    _emailError = emailProblem(_email, texts.loginEmailRequired(), texts.loginEmailInvalid()).value_or(QString());
    // Checked together, so that one press shows every missing field. The
    // password as typed: one of spaces is a password.
    _passwordError = _password.isEmpty() ? texts.loginPasswordRequired() : QString();
    Q_EMIT formChanged();
    if (!_emailError.isEmpty() || !_passwordError.isEmpty()) {
        return;
    }
    // Detached: the sign-in does not need this model to stay alive, and its outcome arrives
    // through _loginState.
    common::detach(providers::notifier(loginProvider)->login(_seams, _email.trimmed(), _password, _remember));
}

void LoginPageModel::togglePasswordHidden()
{
    _passwordHidden = !_passwordHidden;
    Q_EMIT formChanged();
}

void LoginPageModel::openRegistration()
{
    if (_seams.navigator) {
        _seams.navigator->push(routes::registerFragment);
    }
}

void LoginPageModel::openPasswordReset()
{
    if (_seams.navigator) {
        _seams.navigator->push(routes::forgetPasswordPage);
    }
}

void LoginPageModel::setEmail(const QString &value)
{
    // Setting an equal value stays silent, which keeps a two-way binding from echoing.
    if (assignIfChanged(_email, value)) {
        Q_EMIT formChanged();
    }
}

void LoginPageModel::setPassword(const QString &value)
{
    if (assignIfChanged(_password, value)) {
        Q_EMIT formChanged();
    }
}

void LoginPageModel::setRemember(bool value)
{
    if (assignIfChanged(_remember, value)) {
        Q_EMIT formChanged();
    }
}

QString LoginPageModel::copyright() const
{
    return l10n::appLocalizations().loginCopyright(common::scheduler().now().date().year());
}

} // namespace pannel
