#pragma once

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "pannel/account_form_model.h"
#include "pannel/forget_password_view_model.h"
#include "providers/property_value.h"

namespace pannel {

// The password reset form over the process-wide reset model: its texts,
// the send button's label and state, the messages under the fields, and
// the outcomes of both operations turned into red bars.
class ForgetPasswordFormModel : public pannel::AccountFormModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ForgetPasswordFormModel)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(QString emailCode READ emailCode WRITE setEmailCode NOTIFY changed)
    Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY changed)
    Q_PROPERTY(bool passwordHidden READ isPasswordHidden NOTIFY changed)
    Q_PROPERTY(bool busy READ isBusy NOTIFY changed)
    // A valid address and no wait running.
    Q_PROPERTY(bool canSendCode READ canSendCode NOTIFY changed)
    // "Send", or the seconds left of the wait ("42 s").
    Q_PROPERTY(QString sendLabel READ sendLabel NOTIFY changed)
    // The messages under the fields; "" when none.
    Q_PROPERTY(QString emailError READ emailError NOTIFY changed)
    Q_PROPERTY(QString codeError READ codeError NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)

public:
    explicit ForgetPasswordFormModel(QObject *parent = nullptr);

    void attach(PageSeams seams);

    Q_INVOKABLE void sendCode();
    Q_INVOKABLE void resetPassword();
    Q_INVOKABLE void togglePasswordVisibility();
    Q_INVOKABLE void back();

    // The two operations, ending with them.
    [[nodiscard]] QCoro::Task<void> sendCodeTask();
    [[nodiscard]] QCoro::Task<void> resetTask();

    [[nodiscard]] QString email() const { return _form.value().email; }
    void setEmail(const QString &value);
    [[nodiscard]] QString emailCode() const { return _form.value().emailCode; }
    void setEmailCode(const QString &value);
    [[nodiscard]] QString newPassword() const { return _form.value().newPassword; }
    void setNewPassword(const QString &value);
    [[nodiscard]] bool isPasswordHidden() const { return _form.value().isPasswordHidden; }
    [[nodiscard]] bool isBusy() const { return _form.value().isLoading; }
    [[nodiscard]] bool canSendCode() const;
    [[nodiscard]] QString sendLabel() const;
    [[nodiscard]] QString emailError() const { return _emailError; }
    [[nodiscard]] QString codeError() const { return _codeError; }
    [[nodiscard]] QString passwordError() const { return _passwordError; }

Q_SIGNALS:
    void changed();

private:
    bool _validate();
    static QCoro::Task<void> _sendCode(PageSeams seams);
    static QCoro::Task<void> _resetPassword(PageSeams seams);
    // A red bar while the page is shown.
    static void _showSnackBar(const PageSeams &seams, const QString &text);

    providers::PropertyValue<ForgetPasswordState> _form;
    QString _emailError;
    QString _codeError;
    QString _passwordError;
};

} // namespace pannel
