/*
 * Runs a sign-in form: it holds what the user types, checks it on submit and hands it to the
 * shared sign-in behind loginProvider, whose progress and error come back through
 * loginStateChanged. attach comes first, since it stores the seams that submit and the two links
 * use.
 */
#include "login_form_model.h"

#include "common/constants.h"
#include "common/preferences.h"
#include "common/scheduler.h"
#include "core/global_state.h"
#include "l10n/l10n.h"
#include "pannel/account_forms.h"

namespace pannel {

namespace keys = common::preference_keys;

LoginFormModel::LoginFormModel(QObject *parent)
    : AccountFormModel(parent), _loginState(this, &LoginFormModel::loginStateChanged, loginProvider)
{ }

void LoginFormModel::attach(PageSeams seams)
{
    _seams = std::move(seams);
    // With a token held the state is left alone: _completeSignIn signs the application in before
    // it loads the account, so that sign-in may still be busy.
    if (!core::globalState().accessToken()) {
        providers::notifier(loginProvider)->resetState();
    }
    common::detach(_restore(this, _seams.page));
}

QCoro::Task<void> LoginFormModel::restoreTask()
{
    co_await _restored.future();
}

QCoro::Task<void> LoginFormModel::_restore(QPointer<LoginFormModel> self, PageLifetime page)
{
    common::Preferences &preferences = common::preferences();
    const std::optional<QString> remembered = co_await preferences.getStringByKey(keys::rememberedEmail);
    // The stored password is cleared without being read; just the e-mail is restored.
    co_await preferences.clearStringByKey(keys::rememberedPassword);
    // The model may have been destroyed during the awaits above; the QPointer is null then.
    if (!self) {
        co_return;
    }
    if (page.isShown() && remembered && !remembered->isEmpty()) {
        self->_email = *remembered;
        self->_remember = true;
        Q_EMIT self->formChanged();
    }
    // Completed even when nothing was filled in, or restoreTask would wait forever.
    self->_restored.complete({});
}

void LoginFormModel::submit()
{
    if (isBusy()) {
        return;
    }
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    _emailError = emailProblem(_email, texts.loginEmailRequired(), texts.loginEmailInvalid()).value_or(QString());
    // Checked together, so that one press shows every missing field. The
    // password as typed: one of spaces is a password.
    _passwordError = _password.isEmpty() ? texts.loginPasswordRequired() : QString();
    // Sent before the early return, so new messages appear and old ones go.
    Q_EMIT formChanged();
    if (!_emailError.isEmpty() || !_passwordError.isEmpty()) {
        return;
    }
    common::detach(providers::notifier(loginProvider)->login(_seams, _email.trimmed(), _password, _remember));
}

void LoginFormModel::togglePasswordHidden()
{
    _passwordHidden = !_passwordHidden;
    Q_EMIT formChanged();
}

void LoginFormModel::openRegistration()
{
    if (_seams.navigator) {
        _seams.navigator->push(routes::registerFragment);
    }
}

void LoginFormModel::openPasswordReset()
{
    if (_seams.navigator) {
        _seams.navigator->push(routes::forgetPasswordPage);
    }
}

void LoginFormModel::setEmail(const QString &value)
{
    if (assignIfChanged(_email, value)) {
        Q_EMIT formChanged();
    }
}

void LoginFormModel::setPassword(const QString &value)
{
    if (assignIfChanged(_password, value)) {
        Q_EMIT formChanged();
    }
}

void LoginFormModel::setRemember(bool value)
{
    if (assignIfChanged(_remember, value)) {
        Q_EMIT formChanged();
    }
}

QString LoginFormModel::copyright() const
{
    return l10n::appLocalizations().loginCopyright(common::scheduler().now().date().year());
}

} // namespace pannel
