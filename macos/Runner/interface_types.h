#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>

namespace runner {

enum class InterfaceType {
    wifi,
    wired,
    other
};

// What kind of link an interface is, read from the kernel's interface
// directory (/sys/class/net). `overrides` fix the type of named interfaces;
// tests use them for links the kernel reports as virtual.
class InterfaceTypes
{
public:
    explicit InterfaceTypes(QString sysClassNet = QStringLiteral("/sys/class/net"),
                            QHash<QString, InterfaceType> overrides = {});

    // Wi-Fi when the link has wireless extensions or a radio; wired when it is
    // Ethernet backed by a device; anything else is other.
    [[nodiscard]] InterfaceType type(const QString &name) const;
    // Whether the link carries traffic around the physical network: a link of
    // type none, PPP, IP tunnel, GRE or SIT, or one made by the tun driver.
    [[nodiscard]] bool isTunnelLink(const QString &name) const;

private:
    [[nodiscard]] QString _path(const QString &name, const QString &entry) const;
    [[nodiscard]] int _linkType(const QString &name) const;

    QString _root;
    QHash<QString, InterfaceType> _overrides;
};

} // namespace runner
