/*
 * Runs the registration page: it loads the guest configuration, derives the domain list and the
 * invitation rule from it, and sends the registration. Setters store the typed text and signal
 * only on a real change, while domains and labels are worked out from the configuration at each
 * call. A submit passes through _validate and registerTask to the static _register, which talks to
 * the service and then closes the page or shows an error. attach must come first, since every
 * later step uses the seams it stores.
 */
#include "register_page_model.h"

#include <algorithm>
#include <exception>

#include "common/api_exception.h"
#include "l10n/l10n.h"
#include "pannel/account_forms.h"
#include "pannel/auth_service.h"
#include "pannel/panel_json.h"
#include "pannel/pannel_constants.h"

using namespace Qt::StringLiterals;

namespace pannel {

RegisterPageModel::RegisterPageModel(QObject *parent)
    : AccountFormModel(parent),
      _config(
          guestConfigProvider,
          [this] {
    // Both signals are needed: a new configuration replaces the domain list, and with it the
    // selected domain and index, which belong to the form.
    Q_EMIT configChanged();
    Q_EMIT formChanged();
          }),
_selectedDomain(account::builtInMailDomains.first())
{ }

void RegisterPageModel::attach(PageSeams seams)
{
    // Stored before the load starts, so the seams are in place whatever the load sets off.
    _seams = std::move(seams);
    common::detach(providers::notifier(guestConfigProvider)->load());
}

// Never empty on account of the configuration: a missing one or an empty suffix list falls back to
// the built-in domains. A suffix "example.com" becomes "@example.com", so an entry can be appended
// to the local part as it stands.
QStringList RegisterPageModel::domains() const
{
    const std::optional<GuestConfig> &config = _config.value().config;
    if (!config || config->emailWhitelistSuffix.isEmpty()) {
        return account::builtInMailDomains;
    }
    QStringList domains;
    for (const QString &suffix : config->emailWhitelistSuffix) {
        domains.append(u"@"_s + suffix);
    }
    return domains;
}

int RegisterPageModel::selectedDomainIndex() const
{
    // indexOf gives -1 for a domain that is not listed; raising it to 0 points at the same first
    // entry that selectedDomain falls back to.
    return std::max(0, static_cast<int>(domains().indexOf(_selectedDomain)));
}

QString RegisterPageModel::selectedDomain() const
{
    // A list without the chosen domain (the configuration arrived) selects
    // its first entry.
    const QStringList list = domains();
    return list.contains(_selectedDomain) ? _selectedDomain : list.first();
}

bool RegisterPageModel::isInviteRequired() const
{
    const std::optional<GuestConfig> &config = _config.value().config;
    // Until the configuration is there the code counts as optional.
    return config && config->isInviteForce == 1;
}

QString RegisterPageModel::inviteLabel() const
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    return isInviteRequired() ? texts.registerInviteCodeRequiredLabel() : texts.registerInviteCodeOptionalLabel();
}

void RegisterPageModel::selectDomain(int index)
{
    const QStringList list = domains();
    if (index >= 0 && index < list.size() && assignIfChanged(_selectedDomain, list.at(index))) {
        Q_EMIT formChanged();
    }
}

void RegisterPageModel::togglePasswordHidden()
{
    _passwordHidden = !_passwordHidden;
    Q_EMIT formChanged();
}

void RegisterPageModel::setEmailPrefix(const QString &value)
{
    if (assignIfChanged(_emailPrefix, value)) {
        Q_EMIT formChanged();
    }
}

void RegisterPageModel::setPassword(const QString &value)
{
    if (assignIfChanged(_password, value)) {
        Q_EMIT formChanged();
    }
}

void RegisterPageModel::setInviteCode(const QString &value)
{
    if (assignIfChanged(_inviteCode, value)) {
        Q_EMIT formChanged();
    }
}

void RegisterPageModel::submit()
{
    common::detach(registerTask());
}

void RegisterPageModel::back()
{
    closePage(_seams);
}

QString RegisterPageModel::decodeUnicode(const QString &text)
{
    return decodeJsonStringBody(text).value_or(text);
}

bool RegisterPageModel::_validate()
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    // The e-mail and password rules on the text as typed: a local part of
    // spaces passes, and a password is never trimmed. The code is sent
    // trimmed, so a required one of spaces is missing.
    _emailError = _emailPrefix.isEmpty() ? texts.registerEmailPrefixRequired() : QString();
    _passwordError = _password.size() < account::registerPasswordMinimum ? texts.registerPasswordTooShort() : QString();
    _inviteError =
        isInviteRequired() && _inviteCode.trimmed().isEmpty() ? texts.registerInviteCodeRequired() : QString();
    Q_EMIT formChanged();
    return _emailError.isEmpty() && _passwordError.isEmpty() && _inviteError.isEmpty();
}

void RegisterPageModel::_showError(const PageSeams &seams, const QString &text)
{
    showPageMessage(seams, text, MessageTone::error);
}

QCoro::Task<void> RegisterPageModel::registerTask()
{
    // The busy test comes first, so a second press neither sends again nor changes the messages of
    // the running attempt.
    if (_busy || !_validate()) {
        co_return;
    }
    _busy = true;
    Q_EMIT formChanged();
    auto sending = _register(this, _seams, _emailPrefix.trimmed() + selectedDomain(), _password, _inviteCode.trimmed());
    co_await std::move(sending);
}

// Static, with its arguments taken by value: the page may be destroyed during the request, and the
// coroutine then still owns all it reads. The model is reached only through the QPointer, which
// turns null when the model is deleted.
QCoro::Task<void> RegisterPageModel::_register(QPointer<RegisterPageModel> self, PageSeams seams, QString email,
                                               QString password, QString inviteCode)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    try {
        const AuthService auth;
        const Json reply = co_await auth.registerAccount(email, password, inviteCode, QString());
        if (isSuccess(reply)) {
            closePageWithMessage(seams, texts.registerSuccess());
        } else {
            _showError(seams, decodeUnicode(refusalText(reply, texts.registerFailed())));
        }
    } catch (...) {
        _showError(seams, common::errorToMessage(std::current_exception(), texts.registerFailedRetry()));
    }
    // Reached after success, refusal and exception alike, so the busy mark does not outlast the
    // attempt on a page still shown.
    if (self && seams.page.isShown()) {
        self->_busy = false;
        Q_EMIT self->formChanged();
    }
}

} // namespace pannel
