#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

#include "models/clash_config.h"
#include "models/config.h"
#include "providers/first_connect_notifier.h"
#include "providers/property_value.h"
#include "qel_export.h"

namespace app {

// The network settings rows: the eight fields they show and one setter per
// field, each replacing only its field of its record. The system proxy,
// TUN and VPN system proxy rows are gated: before the first connection is
// ready a change is refused with a hint and nothing is written.
class QEL_EXPORT NetworkRowsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(NetworkRowsModel)

    Q_PROPERTY(bool isReady READ isReady NOTIFY isReadyChanged)
    Q_PROPERTY(bool systemProxy READ systemProxy NOTIFY networkChanged)
    Q_PROPERTY(QStringList bypassDomain READ bypassDomain NOTIFY networkChanged)
    Q_PROPERTY(bool autoSetSystemDns READ autoSetSystemDns NOTIFY networkChanged)
    Q_PROPERTY(bool appendSystemDns READ appendSystemDns WRITE setAppendSystemDns NOTIFY networkChanged)
    Q_PROPERTY(bool tunEnable READ tunEnable NOTIFY tunChanged)
    Q_PROPERTY(QString tunStack READ tunStack NOTIFY tunChanged)
    Q_PROPERTY(QStringList tunStacks READ tunStacks CONSTANT)
    Q_PROPERTY(bool vpnEnable READ vpnEnable NOTIFY vpnChanged)
    Q_PROPERTY(bool vpnSystemProxy READ vpnSystemProxy NOTIFY vpnChanged)

public:
    explicit NetworkRowsModel(QObject *parent = nullptr);
    ~NetworkRowsModel() override;

    // The first connection is ready.
    [[nodiscard]] bool isReady() const { return _stage.value() == providers::FirstConnectStage::ready; }

    [[nodiscard]] bool systemProxy() const { return _network.value().systemProxy(); }
    [[nodiscard]] QStringList bypassDomain() const;
    [[nodiscard]] bool autoSetSystemDns() const { return _network.value().autoSetSystemDns(); }
    // Whether the system's DNS servers join the engine's nameservers.
    [[nodiscard]] bool appendSystemDns() const { return _network.value().appendSystemDns(); }
    void setAppendSystemDns(bool enable);
    [[nodiscard]] bool tunEnable() const { return _tun.value().enable(); }
    // The stack's member name.
    [[nodiscard]] QString tunStack() const;
    [[nodiscard]] static QStringList tunStacks();
    [[nodiscard]] bool vpnEnable() const { return _vpn.value().enable(); }
    [[nodiscard]] bool vpnSystemProxy() const { return _vpn.value().systemProxy(); }

    // Gated: false (and the hint shown) before the first connection is ready.
    Q_INVOKABLE bool setSystemProxy(bool enable);
    Q_INVOKABLE bool setTunEnable(bool enable);
    Q_INVOKABLE bool setVpnSystemProxy(bool enable);
    // Always written.
    Q_INVOKABLE void setBypassDomain(const QStringList &domains);
    Q_INVOKABLE void setAutoSetSystemDns(bool enable);
    Q_INVOKABLE void setTunStack(const QString &stack);
    Q_INVOKABLE void setVpnEnable(bool enable);

Q_SIGNALS:
    void isReadyChanged();
    void networkChanged();
    void tunChanged();
    void vpnChanged();

private:
    // True once the first connection is ready; else the hint for turning
    // the row on or off is shown and nothing may be written.
    [[nodiscard]] bool _gate(bool enable) const;

    providers::PropertyValue<providers::FirstConnectStage> _stage;
    providers::PropertyValue<models::NetworkProps> _network;
    providers::PropertyValue<models::Tun> _tun;
    providers::PropertyValue<models::VpnProps> _vpn;
};

} // namespace app
