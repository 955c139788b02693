#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

#include "qel_export.h"

class QJSEngine;
class QQmlEngine;

namespace app {

// The checks of the settings pages for QML, as `SettingsValidator`. Each
// gives the message to show, in the current language, or the empty text.
// The checks that depend on other settings (ports, the DNS listen address)
// read them from the stored configuration.
class SettingsValidator : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_DISABLE_COPY_MOVE(SettingsValidator)

    // The delay-test address a reset of its row gives.
    Q_PROPERTY(QString defaultTestUrl READ defaultTestUrl CONSTANT)

public:
    explicit SettingsValidator(QObject *parent = nullptr);
    ~SettingsValidator() override;

    // The port field at `index` (mixed, port, socks, redir, tproxy) among
    // the five texts of the dialog.
    Q_INVOKABLE QString portError(int index, const QStringList &texts, const QString &label) const;
    // Turning the external controller on while a port holds 9090.
    Q_INVOKABLE QString controllerError() const;
    Q_INVOKABLE QString keepAliveError(const QString &text) const;
    // The keep-alive text as a number (checked first), 0 when it is none.
    Q_INVOKABLE qint64 keepAliveValue(const QString &text) const;
    [[nodiscard]] static QString defaultTestUrl();
    Q_INVOKABLE QString testUrlError(const QString &text) const;
    Q_INVOKABLE QString dnsListenError(const QString &text, const QString &label) const;
    Q_INVOKABLE QString cidrError(const QString &text, const QString &label) const;
    Q_INVOKABLE QString geoipCodeError(const QString &text, const QString &label) const;
    Q_INVOKABLE QString resolverError(const QString &text, const QString &label) const;
    Q_INVOKABLE QString policyValueError(const QString &text, const QString &label) const;
    Q_INVOKABLE QString domainPatternError(const QString &text, const QString &label) const;
    Q_INVOKABLE QString hostsValueError(const QString &text, const QString &label) const;
    // The rule of the rule dialog; `action` is the engine word ("IP-CIDR").
    Q_INVOKABLE QString ruleError(const QString &action, const QString &content, const QString &target, bool src,
                                  bool noResolve) const;
    // A script, parsed and never run.
    Q_INVOKABLE QString scriptError(const QString &text) const;
};

// Parses `text` as the body of a function without running anything; the
// message with its line, or the empty text.
[[nodiscard]] QEL_EXPORT QString scriptSyntaxError(const QString &text);

} // namespace app
