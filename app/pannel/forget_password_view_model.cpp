/*
 * Holds the form state of a password reset and runs its two panel requests. The setters each
 * replace one field through update(), while the public request methods pass shared_from_this() to
 * static coroutines, so the view model stays alive while they are suspended. _send and the
 * detached _countDown share isCounting and countdown; _reset works from a snapshot of the form and
 * changes only isLoading. Both requests put their flag back before a failure reaches the caller.
 */
#include "forget_password_view_model.h"

#include "common/api_exception.h"
#include "common/future_ext.h"
#include "l10n/l10n.h"
#include "pannel/panel_json.h"
#include "pannel/pannel_constants.h"

using namespace Qt::StringLiterals;

namespace pannel {

namespace {

// Only a "success" status is one; anything else is the panel's refusal,
// carrying its message when that is a text.
void requireSuccess(const Json &reply)
{
    if (isSuccess(reply)) {
        return;
    }
    // The refusal was read out of a reply that did arrive, so it is reported with status 200 and
    // the reply's own message.
    throw common::ApiException(200, envelopeMessage(reply));
}

} // namespace

ForgetPasswordState ForgetPasswordViewModel::build() const
{
    // The idle countdown holds the full wait instead of the struct's 0. A failed request puts the
    // same value back, but after a finished wait it stays at 0 until the next request.
    return ForgetPasswordState{.countdown = account::codeCountdownSeconds};
}

void ForgetPasswordViewModel::setEmail(const QString &text)
{
    update([&](ForgetPasswordState next) -> ForgetPasswordState {
        next.email = text;
        return next;
    });
}

void ForgetPasswordViewModel::setEmailCode(const QString &text)
{
    update([&](ForgetPasswordState next) -> ForgetPasswordState {
        next.emailCode = text;
        return next;
    });
}

void ForgetPasswordViewModel::setNewPassword(const QString &text)
{
    update([&](ForgetPasswordState next) -> ForgetPasswordState {
        next.newPassword = text;
        return next;
    });
}

void ForgetPasswordViewModel::togglePasswordVisibility()
{
    update([](ForgetPasswordState next) -> ForgetPasswordState {
        next.isPasswordHidden = !next.isPasswordHidden;
        return next;
    });
}

QCoro::Task<void> ForgetPasswordViewModel::sendVerificationCode()
{
    return _send(shared_from_this(), state().email.trimmed());
}

QCoro::Task<void> ForgetPasswordViewModel::resetPassword(PageSeams page)
{
    return _reset(shared_from_this(), std::move(page));
}

QCoro::Task<void> ForgetPasswordViewModel::_send(std::shared_ptr<ForgetPasswordViewModel> self, QString email)
{
    if (self->state().isCounting) {
        co_return;
    }
    // Set before the first co_await, so a second call made while the request is in flight already
    // meets the check above.
    self->update([](ForgetPasswordState next) -> ForgetPasswordState {
        next.isCounting = true;
        next.countdown = account::codeCountdownSeconds;
        return next;
    });
    try {
        const Json reply = co_await self->_auth.sendVerificationCode(email);
        // Must stay inside the try: a refusal has to undo the wait just as a failed request does.
        requireSuccess(reply);
    } catch (...) {
        // Without this, isCounting would stay true with no countdown running, and later calls
        // would return at once.
        self->update([](ForgetPasswordState next) -> ForgetPasswordState {
            next.isCounting = false;
            next.countdown = account::codeCountdownSeconds;
            return next;
        });
        throw;
    }
    // Detached, so the caller's task ends once the panel has accepted the request and not after
    // the whole wait.
    common::detach(_countDown(self));
}

QCoro::Task<void> ForgetPasswordViewModel::_countDown(std::shared_ptr<ForgetPasswordViewModel> self)
{
    // From a countdown of 3 this waits three steps (2, 1, 0) and then clears isCounting, which
    // lets the next request through.
    while (self->state().countdown > 0) {
        co_await common::delay(account::codeCountdownStep);
        self->update([](ForgetPasswordState next) -> ForgetPasswordState {
            next.countdown -= 1;
            return next;
        });
    }
    self->update([](ForgetPasswordState next) -> ForgetPasswordState {
        next.isCounting = false;
        return next;
    });
}

QCoro::Task<void> ForgetPasswordViewModel::_reset(std::shared_ptr<ForgetPasswordViewModel> self, PageSeams page)
{
    // A copy taken before suspending: edits made while the request runs do not change what is
    // sent.
    const ForgetPasswordState form = self->state();
    self->update([](ForgetPasswordState next) -> ForgetPasswordState {
        next.isLoading = true;
        return next;
    });
    // Keeping the failure lets a single update clear isLoading for both outcomes before it is
    // rethrown.
    std::exception_ptr failure;
    try {
        // The password as typed; the e-mail and the code trimmed.
        const Json reply =
            co_await self->_auth.resetPassword(form.email.trimmed(), form.newPassword, form.emailCode.trimmed());
        requireSuccess(reply);
        closePageWithMessage(page, l10n::appLocalizations().forgetPwdResetSuccess());
    } catch (...) {
        failure = std::current_exception();
    }
    self->update([](ForgetPasswordState next) -> ForgetPasswordState {
        next.isLoading = false;
        return next;
    });
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// The factory must give a shared_ptr, since the request methods call shared_from_this().
const providers::SliceProvider<ForgetPasswordViewModel> forgetPasswordViewModelProvider{
    u"forgetPasswordViewModelProvider"_s, [] { return std::make_shared<ForgetPasswordViewModel>(); },
    providers::SliceLifetime::container};

} // namespace pannel
