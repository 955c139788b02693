#pragma once

#include <memory>
#include <optional>

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "pannel/auth_service.h"
#include "pannel/page_actions.h"
#include "providers/slice.h"

// The sign-in: it calls the panel, stores the account tokens, signs the
// application in, loads the account and its subscription, adds the
// subscription profile and moves to the right home page. Its state lives
// for the whole process, so a sign-in can outlive the page that started it.

namespace pannel {

struct LoginState
{
    bool isLoading = false;
    // The text under the sign-in button.
    std::optional<QString> error;

    bool operator==(const LoginState &) const = default;
};

class LoginViewModel final : public providers::Slice<LoginState>, public std::enable_shared_from_this<LoginViewModel>
{
public:
    [[nodiscard]] LoginState build() const override { return {}; }
    void onUpdate(const LoginState &) override { }

    // Signs in with the e-mail as given and the password as typed. The
    // outcome ends in the state while the page is shown; never fails.
    QCoro::Task<void> login(PageSeams page, QString email, QString password, bool remember);
    // Not in progress, no error.
    void resetState();

private:
    static QCoro::Task<void> _login(std::shared_ptr<LoginViewModel> self, PageSeams page, QString email,
                                    QString password, bool remember);
    // Everything after the panel took the sign-in.
    static QCoro::Task<void> _completeSignIn(QString userToken, QString accessToken);

    AuthService _auth;
};

extern const providers::SliceProvider<LoginViewModel> loginProvider;

} // namespace pannel
