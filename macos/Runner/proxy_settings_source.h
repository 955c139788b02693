#pragma once

#include <functional>
#include <optional>

#include <QtCore/QByteArray>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

namespace runner {

// The desktop's proxy settings as one map of switches, each 0 or 1:
// "HTTPEnable", "HTTPSEnable", "SOCKSEnable", "ProxyAutoConfigEnable" and
// "ProxyAutoDiscoveryEnable". A switch is on when the proxy variables of the
// environment, the GNOME settings or KDE's settings turn that proxy on.
class ProxySettingsSource
{
public:
    struct Options
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // KDE's settings file; none looks in the user's configuration directory.
        std::optional<QString> kioslaverc;
        // The lines of "gsettings list-recursively org.gnome.system.proxy",
        // or none when there are no GNOME settings to read.
        std::function<std::optional<QByteArray>()> gnomeSettings;
    };

    ProxySettingsSource();
    explicit ProxySettingsSource(Options options);

    // None when a settings store exists but cannot be read.
    [[nodiscard]] std::optional<QVariantMap> read() const;

private:
    Options _options;
};

// The switches a GNOME proxy listing turns on (the lines of "gsettings
// list-recursively org.gnome.system.proxy").
void applyGnomeProxySettings(const QByteArray &listing, QVariantMap &switches);
// The switches KDE's "[Proxy Settings]" turn on.
void applyKdeProxySettings(const QByteArray &kioslaverc, QVariantMap &switches);

} // namespace runner
