#pragma once

// The view models of the dashboard's switch cards: the outbound mode (both
// forms) and the quick options TUN, system proxy and VPN.

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include "models/clash_config.h"
#include "models/config.h"
#include "providers/property_value.h"

namespace app {

// The outbound mode of the engine patch. The cards offer rule and global;
// with direct (set elsewhere) no choice is marked.
class OutboundModeModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(OutboundModeModel)
    Q_PROPERTY(int mode READ mode NOTIFY modeChanged)
    Q_PROPERTY(bool isGlobalMode READ isGlobalMode NOTIFY modeChanged)

public:
    explicit OutboundModeModel(QObject *parent = nullptr);
    ~OutboundModeModel() override;

    // A `Modes` value.
    [[nodiscard]] int mode() const { return static_cast<int>(_mode.value()); }
    [[nodiscard]] bool isGlobalMode() const { return _mode.value() == Mode::global; }

    // A `Modes` value, through the controller (global also selects the
    // "GLOBAL" group).
    Q_INVOKABLE void choose(int mode);

Q_SIGNALS:
    void modeChanged();

private:
    providers::PropertyValue<Mode> _mode;
};

// The switch values of the quick option cards, one setter per field; each
// write replaces only its field of its settings record.
class QuickOptionsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(QuickOptionsModel)
    Q_PROPERTY(bool tun READ tun WRITE setTun NOTIFY tunChanged)
    Q_PROPERTY(bool systemProxy READ systemProxy WRITE setSystemProxy NOTIFY systemProxyChanged)
    Q_PROPERTY(bool vpn READ vpn WRITE setVpn NOTIFY vpnChanged)

public:
    explicit QuickOptionsModel(QObject *parent = nullptr);
    ~QuickOptionsModel() override;

    [[nodiscard]] bool tun() const { return _tun.value(); }
    void setTun(bool enable);
    [[nodiscard]] bool systemProxy() const { return _systemProxy.value(); }
    void setSystemProxy(bool enable);
    [[nodiscard]] bool vpn() const { return _vpn.value(); }
    void setVpn(bool enable);

Q_SIGNALS:
    void tunChanged();
    void systemProxyChanged();
    void vpnChanged();

private:
    providers::PropertyValue<bool> _tun;
    providers::PropertyValue<bool> _systemProxy;
    providers::PropertyValue<bool> _vpn;
};

} // namespace app
