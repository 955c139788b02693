#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "common/future_ext.h"
#include "pannel/account_form_model.h"
#include "pannel/login_view_model.h"
#include "providers/property_value.h"

namespace pannel {

// The sign-in form: the fields, the e-mail's message, the state of the
// process-wide sign-in and the links to registration and password reset.
// The view makes it and attaches the page's seams once; the form is
// checked only when it is submitted.
class LoginFormModel : public pannel::AccountFormModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginFormModel)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY formChanged)
    // As typed: never trimmed.
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY formChanged)
    // Remembers the e-mail only.
    Q_PROPERTY(bool remember READ remember WRITE setRemember NOTIFY formChanged)
    Q_PROPERTY(bool passwordHidden READ isPasswordHidden NOTIFY formChanged)
    // The message under the e-mail field; "" when none.
    Q_PROPERTY(QString emailError READ emailError NOTIFY formChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY formChanged)
    Q_PROPERTY(bool busy READ isBusy NOTIFY loginStateChanged)
    // The red text under the button; "" when none.
    Q_PROPERTY(QString error READ error NOTIFY loginStateChanged)
    Q_PROPERTY(QString copyright READ copyright CONSTANT)

public:
    explicit LoginFormModel(QObject *parent = nullptr);

    // Once, when the page is made: clears what an earlier page left of the
    // sign-in and fills the remembered e-mail.
    void attach(PageSeams seams);
    // The remembered e-mail read by attach(); tests wait for it.
    [[nodiscard]] QCoro::Task<void> restoreTask();

    Q_INVOKABLE void submit();
    Q_INVOKABLE void togglePasswordHidden();
    Q_INVOKABLE void openRegistration();
    Q_INVOKABLE void openPasswordReset();

    [[nodiscard]] QString email() const { return _email; }
    void setEmail(const QString &value);
    [[nodiscard]] QString password() const { return _password; }
    void setPassword(const QString &value);
    [[nodiscard]] bool remember() const { return _remember; }
    void setRemember(bool value);
    [[nodiscard]] bool isPasswordHidden() const { return _passwordHidden; }
    [[nodiscard]] QString emailError() const { return _emailError; }
    [[nodiscard]] QString passwordError() const { return _passwordError; }
    [[nodiscard]] bool isBusy() const { return _loginState.value().isLoading; }
    [[nodiscard]] QString error() const { return _loginState.value().error.value_or(QString()); }
    [[nodiscard]] QString copyright() const;
Q_SIGNALS:
    void formChanged();
    void loginStateChanged();

private:
    static QCoro::Task<void> _restore(QPointer<LoginFormModel> self, PageLifetime page);

    QString _email;
    QString _password;
    bool _remember = false;
    bool _passwordHidden = true;
    QString _emailError;
    QString _passwordError;
    common::Completer<common::Unit> _restored;
    providers::PropertyValue<LoginState> _loginState;
};

} // namespace pannel
