#pragma once

#include <memory>

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "pannel/auth_service.h"
#include "pannel/page_actions.h"
#include "providers/slice.h"

// The password reset: the form's texts, the code request with its wait
// before the next one, and the reset. It lives for the whole process, so
// the texts and a running wait survive closing and reopening the page.

namespace pannel {

struct ForgetPasswordState
{
    QString email;
    QString emailCode;
    QString newPassword;
    // A reset is in flight.
    bool isLoading = false;
    // A code was asked for and the wait before the next one runs.
    bool isCounting = false;
    int countdown = 0;
    bool isPasswordHidden = true;

    bool operator==(const ForgetPasswordState &) const = default;
};

class ForgetPasswordViewModel final : public providers::Slice<ForgetPasswordState>,
                                      public std::enable_shared_from_this<ForgetPasswordViewModel>
{
public:
    [[nodiscard]] ForgetPasswordState build() const override;
    void onUpdate(const ForgetPasswordState &) override { }

    void setEmail(const QString &text);
    void setEmailCode(const QString &text);
    void setNewPassword(const QString &text);
    void togglePasswordVisibility();

    // Asks the panel to mail a code to the trimmed e-mail; the wait starts
    // when the panel has taken it and counts down by itself. Fails with the
    // request's failure, or an ApiException carrying the panel's refusal;
    // then no wait runs. Nothing while a wait runs.
    QCoro::Task<void> sendVerificationCode();
    // Sets the new password (as typed) with the code. On success a page
    // still shown closes with the success message. Fails as the code
    // request does.
    QCoro::Task<void> resetPassword(PageSeams page);

private:
    static QCoro::Task<void> _send(std::shared_ptr<ForgetPasswordViewModel> self, QString email);
    static QCoro::Task<void> _countDown(std::shared_ptr<ForgetPasswordViewModel> self);
    static QCoro::Task<void> _reset(std::shared_ptr<ForgetPasswordViewModel> self, PageSeams page);

    AuthService _auth;
};

extern const providers::SliceProvider<ForgetPasswordViewModel> forgetPasswordViewModelProvider;

} // namespace pannel
