#pragma once

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <qcoro/qcorotask.h>

#include "pannel/account_form_model.h"
#include "pannel/guest_config_state.h"
#include "providers/property_value.h"

namespace pannel {

// The registration form: an e-mail local part with a domain from the
// panel's list (or the built-in one), a password, an invitation code that
// the panel may require, and the code mailed to the address when the panel
// asks for a verified e-mail. A registration closes the page; it never signs
// in.
class RegisterFormModel : public pannel::AccountFormModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegisterFormModel)
    // The configuration is still being fetched.
    Q_PROPERTY(bool loadingConfig READ isLoadingConfig NOTIFY configChanged)
    Q_PROPERTY(QStringList domains READ domains NOTIFY configChanged)
    Q_PROPERTY(int selectedDomainIndex READ selectedDomainIndex NOTIFY formChanged)
    Q_PROPERTY(QString selectedDomain READ selectedDomain NOTIFY formChanged)
    Q_PROPERTY(bool inviteRequired READ isInviteRequired NOTIFY configChanged)
    Q_PROPERTY(QString inviteLabel READ inviteLabel NOTIFY configChanged)
    Q_PROPERTY(QString emailPrefix READ emailPrefix WRITE setEmailPrefix NOTIFY formChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY formChanged)
    Q_PROPERTY(QString inviteCode READ inviteCode WRITE setInviteCode NOTIFY formChanged)
    // The panel mails a code that the registration must carry.
    Q_PROPERTY(bool emailCodeRequired READ isEmailCodeRequired NOTIFY configChanged)
    Q_PROPERTY(QString emailCode READ emailCode WRITE setEmailCode NOTIFY formChanged)
    // An address that reads and no wait before the next code running.
    Q_PROPERTY(bool canSendCode READ canSendCode NOTIFY formChanged)
    // "Send", or the seconds left of the wait ("42 s").
    Q_PROPERTY(QString sendLabel READ sendLabel NOTIFY formChanged)
    Q_PROPERTY(bool passwordHidden READ isPasswordHidden NOTIFY formChanged)
    // The messages under the fields; "" when none.
    Q_PROPERTY(QString emailError READ emailError NOTIFY formChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY formChanged)
    Q_PROPERTY(QString inviteError READ inviteError NOTIFY formChanged)
    Q_PROPERTY(QString codeError READ codeError NOTIFY formChanged)
    Q_PROPERTY(bool busy READ isBusy NOTIFY formChanged)

public:
    explicit RegisterFormModel(QObject *parent = nullptr);

    // Once, when the page is made: asks for the configuration.
    void attach(PageSeams seams);

    Q_INVOKABLE void selectDomain(int index);
    Q_INVOKABLE void togglePasswordHidden();
    Q_INVOKABLE void submit();
    Q_INVOKABLE void sendCode();
    Q_INVOKABLE void back();

    // Checks and sends the registration; ends with it.
    [[nodiscard]] QCoro::Task<void> registerTask();
    // Asks the panel to mail a code to the address; the wait before the
    // next one starts when the panel has taken it. Ends with the request.
    [[nodiscard]] QCoro::Task<void> sendCodeTask();

    // The text read as the body of a JSON string literal; unchanged when it
    // does not read.
    [[nodiscard]] static QString decodeUnicode(const QString &text);

    [[nodiscard]] bool isLoadingConfig() const { return !_config.value().loaded; }
    [[nodiscard]] QStringList domains() const;
    [[nodiscard]] int selectedDomainIndex() const;
    [[nodiscard]] QString selectedDomain() const;
    [[nodiscard]] bool isInviteRequired() const;
    [[nodiscard]] QString inviteLabel() const;
    [[nodiscard]] QString emailPrefix() const { return _emailPrefix; }
    void setEmailPrefix(const QString &value);
    [[nodiscard]] QString password() const { return _password; }
    void setPassword(const QString &value);
    [[nodiscard]] QString inviteCode() const { return _inviteCode; }
    void setInviteCode(const QString &value);
    [[nodiscard]] bool isEmailCodeRequired() const;
    [[nodiscard]] QString emailCode() const { return _emailCode; }
    void setEmailCode(const QString &value);
    [[nodiscard]] bool canSendCode() const;
    [[nodiscard]] QString sendLabel() const;
    [[nodiscard]] QString codeError() const { return _codeError; }
    [[nodiscard]] bool isPasswordHidden() const { return _passwordHidden; }
    [[nodiscard]] QString emailError() const { return _emailError; }
    [[nodiscard]] QString passwordError() const { return _passwordError; }
    [[nodiscard]] QString inviteError() const { return _inviteError; }
    [[nodiscard]] bool isBusy() const { return _busy; }

Q_SIGNALS:
    void configChanged();
    void formChanged();

private:
    // False (with the messages set) when the form cannot be sent.
    bool _validate();
    // A red bar while the page is shown.
    static void _showError(const PageSeams &seams, const QString &text);
    static QCoro::Task<void> _register(QPointer<RegisterFormModel> self, PageSeams seams, QString email,
                                       QString password, QString inviteCode, QString emailCode);
    static QCoro::Task<void> _sendCode(QPointer<RegisterFormModel> self, PageSeams seams, QString email);
    static QCoro::Task<void> _countDown(QPointer<RegisterFormModel> self);
    // The address the form makes of the local part and the chosen domain.
    [[nodiscard]] QString _email() const;

    providers::PropertyValue<GuestConfigState> _config;
    QString _emailPrefix;
    QString _password;
    QString _inviteCode;
    QString _emailCode;
    QString _selectedDomain;
    // A code was asked for and the wait before the next one runs.
    bool _counting = false;
    int _countdown = 0;
    bool _passwordHidden = true;
    bool _busy = false;
    QString _emailError;
    QString _passwordError;
    QString _inviteError;
    QString _codeError;
};

} // namespace pannel
