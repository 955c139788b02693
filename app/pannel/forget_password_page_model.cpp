/*
 * Backs the password reset page with the state of the shared view model. Input flows from the
 * setters into that model and returns through _form, which the getters and the send label read.
 * Sending a code and resetting the password each pass a check first, and only then does the
 * coroutine start that awaits the model and reports a failure through the page seams.
 */
#include "forget_password_page_model.h"

#include <exception>

#include "common/api_exception.h"
#include "common/future_ext.h"
#include "common/validators.h"
#include "l10n/l10n.h"
#include "pannel/account_forms.h"
#include "pannel/pannel_constants.h"

namespace pannel {

namespace {

std::shared_ptr<ForgetPasswordViewModel> viewModel()
{
    // Looked up at each call instead of being kept, so every setter and operation reaches the
    // instance the provider holds at that moment.
    return providers::notifier(forgetPasswordViewModelProvider);
}

} // namespace

ForgetPasswordPageModel::ForgetPasswordPageModel(QObject *parent)
    : AccountFormModel(parent), _form(this, &ForgetPasswordPageModel::changed, forgetPasswordViewModelProvider)
{ }

void ForgetPasswordPageModel::attach(PageSeams seams)
{
    _seams = std::move(seams);
}

void ForgetPasswordPageModel::setEmail(const QString &value)
{
    viewModel()->setEmail(value);
}

void ForgetPasswordPageModel::setEmailCode(const QString &value)
{
    viewModel()->setEmailCode(value);
}

void ForgetPasswordPageModel::setNewPassword(const QString &value)
{
    viewModel()->setNewPassword(value);
}

void ForgetPasswordPageModel::togglePasswordVisibility()
{
    viewModel()->togglePasswordVisibility();
}

bool ForgetPasswordPageModel::canSendCode() const
{
    // Both conditions are needed: during the countdown even a valid address does not allow another
    // code.
    return common::isValidEmail(email()) && !_form.value().isCounting;
}

QString ForgetPasswordPageModel::sendLabel() const
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    // One reference serves both the test and the number, so the label's seconds belong to the same
    // state as isCounting.
    const ForgetPasswordState &form = _form.value();
    return form.isCounting ? texts.forgetPwdCountdownSeconds(form.countdown) : texts.forgetPwdSendCode();
}

void ForgetPasswordPageModel::sendCode()
{
    common::detach(sendCodeTask());
}

void ForgetPasswordPageModel::resetPassword()
{
    // Returns to the caller without waiting for the outcome, which reaches the user as a message.
    common::detach(resetTask());
}

void ForgetPasswordPageModel::back()
{
    closePage(_seams);
}

QCoro::Task<void> ForgetPasswordPageModel::sendCodeTask()
{
    // This function is not a coroutine itself, so the refused case needs a task to return: the
    // empty lambda supplies one that completes at once.
    if (!canSendCode()) {
        return []() -> QCoro::Task<void> { co_return; }();
    }
    return _sendCode(_seams);
}

QCoro::Task<void> ForgetPasswordPageModel::resetTask()
{
    // A second press during a running reset stops at isBusy(), before validation could change the
    // messages.
    if (isBusy() || !_validate()) {
        return []() -> QCoro::Task<void> { co_return; }();
    }
    return _resetPassword(_seams);
}

bool ForgetPasswordPageModel::_validate()
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    // No problem becomes an empty string, which the return below reads as passed; the other two
    // fields follow the same rule.
    _emailError =
        emailProblem(email(), texts.forgetPwdEmailRequired(), texts.forgetPwdEmailInvalid()).value_or(QString());
    _codeError = emailCode().trimmed().isEmpty() ? texts.forgetPwdEmailCodeRequired() : QString();
    // The password as typed: never trimmed.
    _passwordError =
        newPassword().size() < account::resetPasswordMinimum ? texts.forgetPwdPasswordTooShort() : QString();
    // The messages are not part of the view model's state, so the page has to be told about them
    // here, whether or not the check passed.
    Q_EMIT changed();
    return _emailError.isEmpty() && _codeError.isEmpty() && _passwordError.isEmpty();
}

QCoro::Task<void> ForgetPasswordPageModel::_sendCode(PageSeams seams)
{
    try {
        auto send = viewModel()->sendVerificationCode();
        co_await std::move(send);
    } catch (...) {
        _showSnackBar(seams, common::errorToMessage(std::current_exception(),
                                                    l10n::appLocalizations().forgetPwdCodeSendFailedRetry()));
    }
}

QCoro::Task<void> ForgetPasswordPageModel::_resetPassword(PageSeams seams)
{
    // The model gets the seams as well; here they are used only when the reset throws.
    try {
        auto reset = viewModel()->resetPassword(seams);
        co_await std::move(reset);
    } catch (...) {
        _showSnackBar(seams, common::errorToMessage(std::current_exception(),
                                                    l10n::appLocalizations().forgetPwdResetFailedRetry()));
    }
}

void ForgetPasswordPageModel::_showSnackBar(const PageSeams &seams, const QString &text)
{
    // Failures of both operations come through here, so they share one tone.
    showPageMessage(seams, text, MessageTone::error);
}

} // namespace pannel
