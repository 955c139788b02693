/*
 * Puts the password reset form on top of the shared view model. Setters write to that model and
 * getters read its state through _form, so the typed texts live there, while the three field
 * messages live here. A button call starts a task that first checks whether the operation is
 * allowed, then runs it in a static coroutine that turns a thrown error into a message on the
 * page.
 */
#include "forget_password_form_model.h"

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
    return providers::notifier(forgetPasswordViewModelProvider);
}

} // namespace

ForgetPasswordFormModel::ForgetPasswordFormModel(QObject *parent)
    : AccountFormModel(parent), _form(this, &ForgetPasswordFormModel::changed, forgetPasswordViewModelProvider)
{ }

// Needed before the actions: back() and both operations use the seams stored here.
void ForgetPasswordFormModel::attach(PageSeams seams)
{
    _seams = std::move(seams);
}

void ForgetPasswordFormModel::setEmail(const QString &value)
{
    viewModel()->setEmail(value);
}

void ForgetPasswordFormModel::setEmailCode(const QString &value)
{
    viewModel()->setEmailCode(value);
}

void ForgetPasswordFormModel::setNewPassword(const QString &value)
{
    viewModel()->setNewPassword(value);
}

void ForgetPasswordFormModel::togglePasswordVisibility()
{
    viewModel()->togglePasswordVisibility();
}

bool ForgetPasswordFormModel::canSendCode() const
{
    return common::isValidEmail(email()) && !_form.value().isCounting;
}

QString ForgetPasswordFormModel::sendLabel() const
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    const ForgetPasswordState &form = _form.value();
    return form.isCounting ? texts.forgetPwdCountdownSeconds(form.countdown) : texts.forgetPwdSendCode();
}

void ForgetPasswordFormModel::sendCode()
{
    // The caller does not wait for the task; errors of the operation are caught inside _sendCode.
    common::detach(sendCodeTask());
}

void ForgetPasswordFormModel::resetPassword()
{
    common::detach(resetTask());
}

void ForgetPasswordFormModel::back()
{
    closePage(_seams);
}

QCoro::Task<void> ForgetPasswordFormModel::sendCodeTask()
{
    // Checked here as well as through the property, because the call can come from code that did
    // not look at the button's state. A refused call returns a task that is already finished, so
    // awaiting it is harmless.
    if (!canSendCode()) {
        return []() -> QCoro::Task<void> { co_return; }();
    }
    // The coroutine gets a copy of the seams and no this, so it can go on after the form is
    // destroyed.
    return _sendCode(_seams);
}

QCoro::Task<void> ForgetPasswordFormModel::resetTask()
{
    // The order matters: while an operation is running, _validate() is not called and the messages
    // under the fields stay as they are.
    if (isBusy() || !_validate()) {
        return []() -> QCoro::Task<void> { co_return; }();
    }
    return _resetPassword(_seams);
}

bool ForgetPasswordFormModel::_validate()
{
    // All three fields are judged before the result is formed, so several messages can appear at
    // once.
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    _emailError =
        emailProblem(email(), texts.forgetPwdEmailRequired(), texts.forgetPwdEmailInvalid()).value_or(QString());
    // Trimming serves the check only: a code of three spaces counts as missing, but the stored
    // text is not altered.
    _codeError = emailCode().trimmed().isEmpty() ? texts.forgetPwdEmailCodeRequired() : QString();
    // The password as typed: never trimmed.
    _passwordError =
        newPassword().size() < account::resetPasswordMinimum ? texts.forgetPwdPasswordTooShort() : QString();
    // Sent on success too, because that is how messages of an earlier attempt disappear from view.
    Q_EMIT changed();
    return _emailError.isEmpty() && _codeError.isEmpty() && _passwordError.isEmpty();
}

QCoro::Task<void> ForgetPasswordFormModel::_sendCode(PageSeams seams)
{
    try {
        auto send = viewModel()->sendVerificationCode();
        co_await std::move(send);
    } catch (...) {
        _showSnackBar(seams, common::errorToMessage(std::current_exception(),
                                                    l10n::appLocalizations().forgetPwdCodeSendFailedRetry()));
    }
}

QCoro::Task<void> ForgetPasswordFormModel::_resetPassword(PageSeams seams)
{
    try {
        auto reset = viewModel()->resetPassword(seams);
        co_await std::move(reset);
    } catch (...) {
        _showSnackBar(seams, common::errorToMessage(std::current_exception(),
                                                    l10n::appLocalizations().forgetPwdResetFailedRetry()));
    }
}

void ForgetPasswordFormModel::_showSnackBar(const PageSeams &seams, const QString &text)
{
    showPageMessage(seams, text, MessageTone::error);
}

} // namespace pannel
