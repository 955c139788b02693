/*
 * Holds the state of the account registration form and sends its two requests, the e-mailed code
 * and the registration. The guest configuration decides which mail domains are offered and whether
 * an invite code or e-mail code is required; until it arrives, built-in domains serve and both
 * codes are optional. Input setters store text and emit formChanged(), and registerTask()
 * validates that text before sending. Both requests run in static coroutines that own copies of
 * their inputs and reach the model through a QPointer, so they can outlast it.
 */
#include "register_form_model.h"

#include <algorithm>
#include <exception>

#include "common/api_exception.h"
#include "common/future_ext.h"
#include "common/validators.h"
#include "l10n/l10n.h"
#include "pannel/account_forms.h"
#include "pannel/auth_service.h"
#include "pannel/panel_json.h"
#include "pannel/pannel_constants.h"

using namespace Qt::StringLiterals;

namespace pannel {

RegisterFormModel::RegisterFormModel(QObject *parent)
    : AccountFormModel(parent),
      _config(
          guestConfigProvider,
          [this] {
    // Both signals are needed: the domain list and required fields come from the configuration,
    // and so do form values such as the selected domain and whether a code can be sent.
    Q_EMIT configChanged();
    Q_EMIT formChanged();
          }),
_selectedDomain(account::builtInMailDomains.first())
{ }

void RegisterFormModel::attach(PageSeams seams)
{
    _seams = std::move(seams);
    // Not awaited; the form is usable meanwhile, and the result arrives through the callback set
    // in the constructor.
    common::detach(providers::notifier(guestConfigProvider)->load());
}

QStringList RegisterFormModel::domains() const
{
    const std::optional<GuestConfig> &config = _config.value().config;
    // An empty whitelist is treated like no configuration, so the list keeps an entry for
    // selectedDomain() to fall back on.
    if (!config || config->emailWhitelistSuffix.isEmpty()) {
        return account::builtInMailDomains;
    }
    QStringList domains;
    for (const QString &suffix : config->emailWhitelistSuffix) {
        // The configured suffixes come without the sign: "example.com" becomes "@example.com".
        domains.append(u"@"_s + suffix);
    }
    return domains;
}

int RegisterFormModel::selectedDomainIndex() const
{
    // indexOf() gives -1 for a domain that is not listed; raising it to 0 matches the first entry
    // that selectedDomain() falls back to.
    return std::max(0, static_cast<int>(domains().indexOf(_selectedDomain)));
}

QString RegisterFormModel::selectedDomain() const
{
    // A list without the chosen domain (the configuration arrived) selects
    // its first entry.
    const QStringList list = domains();
    // The field itself is not overwritten. With "@a.com" chosen and a list of "@b.com" and
    // "@c.com", this gives "@b.com", yet "@a.com" counts again if a later list holds it.
    return list.contains(_selectedDomain) ? _selectedDomain : list.first();
}

bool RegisterFormModel::isInviteRequired() const
{
    const std::optional<GuestConfig> &config = _config.value().config;
    return config && config->isInviteForce == 1;
}

QString RegisterFormModel::inviteLabel() const
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    return isInviteRequired() ? texts.registerInviteCodeRequiredLabel() : texts.registerInviteCodeOptionalLabel();
}

bool RegisterFormModel::isEmailCodeRequired() const
{
    const std::optional<GuestConfig> &config = _config.value().config;
    return config && config->isEmailVerify == 1;
}

void RegisterFormModel::setEmailCode(const QString &value)
{
    // Signals only on a real change, so writing back the same text does not notify again.
    if (assignIfChanged(_emailCode, value)) {
        Q_EMIT formChanged();
    }
}

QString RegisterFormModel::_email() const
{
    return _emailPrefix.trimmed() + selectedDomain();
}

bool RegisterFormModel::canSendCode() const
{
    // _counting covers the request as well as the countdown after it, so a second code cannot be
    // asked for during either.
    return !_counting && common::isValidEmail(_email());
}

QString RegisterFormModel::sendLabel() const
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    return _counting ? texts.forgetPwdCountdownSeconds(_countdown) : texts.forgetPwdSendCode();
}

void RegisterFormModel::sendCode()
{
    common::detach(sendCodeTask());
}

QCoro::Task<void> RegisterFormModel::sendCodeTask()
{
    // Checked here too, as the call does not depend on the state of the page's button.
    if (!isEmailCodeRequired() || !canSendCode()) {
        co_return;
    }
    // Set before the request starts, which blocks a second press while the first is on its way.
    // _sendCode() releases it on failure, _countDown() after the last second.
    _counting = true;
    _countdown = account::codeCountdownSeconds;
    Q_EMIT formChanged();
    // The e-mail is fixed at this point; edits made while the request runs do not affect it.
    auto sending = _sendCode(this, _seams, _email());
    co_await std::move(sending);
}

QCoro::Task<void> RegisterFormModel::_sendCode(QPointer<RegisterFormModel> self, PageSeams seams, QString email)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    bool sent = false;
    try {
        const AuthService auth;
        const Json reply = co_await auth.sendVerificationCode(email);
        sent = isSuccess(reply);
        if (!sent) {
            _showError(seams, refusalText(reply, texts.forgetPwdCodeSendFailedRetry()));
        }
    } catch (...) {
        _showError(seams, common::errorToMessage(std::current_exception(), texts.forgetPwdCodeSendFailedRetry()));
    }
    if (sent) {
        // Detached, so sendCodeTask() finishes with the request and not with the whole countdown.
        common::detach(_countDown(self));
    } else if (self) {
        // A refusal or an exception frees the button at once, so the user can retry without
        // waiting.
        self->_counting = false;
        Q_EMIT self->formChanged();
    }
}

QCoro::Task<void> RegisterFormModel::_countDown(QPointer<RegisterFormModel> self)
{
    // The wait belongs to the page: it ends with it.
    while (self && self->_countdown > 0) {
        co_await common::delay(account::codeCountdownStep);
        // The model may have been destroyed during the delay, so it is tested again before the
        // count is touched. From 2, the label shows 2, then 1, then 0, and the loop ends.
        if (self) {
            self->_countdown -= 1;
            Q_EMIT self->formChanged();
        }
    }
    if (self) {
        self->_counting = false;
        self->_countdown = account::codeCountdownSeconds;
        Q_EMIT self->formChanged();
    }
}

void RegisterFormModel::selectDomain(int index)
{
    const QStringList list = domains();
    // The index is checked against the current list, which may have changed since the page drew
    // its own.
    if (index >= 0 && index < list.size() && assignIfChanged(_selectedDomain, list.at(index))) {
        Q_EMIT formChanged();
    }
}

void RegisterFormModel::togglePasswordHidden()
{
    _passwordHidden = !_passwordHidden;
    Q_EMIT formChanged();
}

void RegisterFormModel::setEmailPrefix(const QString &value)
{
    if (assignIfChanged(_emailPrefix, value)) {
        Q_EMIT formChanged();
    }
}

void RegisterFormModel::setPassword(const QString &value)
{
    if (assignIfChanged(_password, value)) {
        Q_EMIT formChanged();
    }
}

void RegisterFormModel::setInviteCode(const QString &value)
{
    if (assignIfChanged(_inviteCode, value)) {
        Q_EMIT formChanged();
    }
}

void RegisterFormModel::submit()
{
    common::detach(registerTask());
}

void RegisterFormModel::back()
{
    closePage(_seams);
}

QString RegisterFormModel::decodeUnicode(const QString &text)
{
    // Text that does not decode as the body of a JSON string is returned unchanged, so a plain
    // message still reaches the user.
    return decodeJsonStringBody(text).value_or(text);
}

bool RegisterFormModel::_validate()
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    // The e-mail and password rules on the text as typed: a local part of
    // spaces passes, and a password is never trimmed. The code is sent
    // trimmed, so a required one of spaces is missing.
    _emailError = _emailPrefix.isEmpty() ? texts.registerEmailPrefixRequired() : QString();
    // size() counts UTF-16 units, so a character outside the basic plane, such as most emoji,
    // counts as two.
    _passwordError = _password.size() < account::registerPasswordMinimum ? texts.registerPasswordTooShort() : QString();
    _inviteError =
        isInviteRequired() && _inviteCode.trimmed().isEmpty() ? texts.registerInviteCodeRequired() : QString();
    _codeError =
        isEmailCodeRequired() && _emailCode.trimmed().isEmpty() ? texts.forgetPwdEmailCodeRequired() : QString();
    // All four errors are set before this one signal, so the page shows every problem together and
    // clears those already corrected.
    Q_EMIT formChanged();
    return _emailError.isEmpty() && _passwordError.isEmpty() && _inviteError.isEmpty() && _codeError.isEmpty();
}

void RegisterFormModel::_showError(const PageSeams &seams, const QString &text)
{
    showPageMessage(seams, text, MessageTone::error);
}

QCoro::Task<void> RegisterFormModel::registerTask()
{
    // Busy is tested first, so a second press during a request neither sends again nor changes the
    // shown errors.
    if (_busy || !_validate()) {
        co_return;
    }
    _busy = true;
    Q_EMIT formChanged();
    // A code typed while the panel asked for none is not sent.
    const QString code = isEmailCodeRequired() ? _emailCode.trimmed() : QString();
    // The e-mail and invite code go trimmed, the password exactly as typed.
    auto sending = _register(this, _seams, _email(), _password, _inviteCode.trimmed(), code);
    co_await std::move(sending);
}

QCoro::Task<void> RegisterFormModel::_register(QPointer<RegisterFormModel> self, PageSeams seams, QString email,
                                               QString password, QString inviteCode, QString emailCode)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    try {
        const AuthService auth;
        const Json reply = co_await auth.registerAccount(email, password, inviteCode, emailCode);
        if (isSuccess(reply)) {
            closePageWithMessage(seams, texts.registerSuccess());
        } else {
            // The panel's refusal may carry escaped characters, so it is decoded before it is
            // shown.
            _showError(seams, decodeUnicode(refusalText(reply, texts.registerFailed())));
        }
    } catch (...) {
        _showError(seams, common::errorToMessage(std::current_exception(), texts.registerFailedRetry()));
    }
    // Reached after success, refusal and exception alike. The form is released only if the model
    // still exists and its page is shown.
    if (self && seams.page.isShown()) {
        self->_busy = false;
        Q_EMIT self->formChanged();
    }
}

} // namespace pannel
