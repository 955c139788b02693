/*
 * Classifies network links by the files the kernel keeps for each interface, caching nothing, so
 * each call reads the current state. type and isTunnelLink answer separate questions through the
 * shared _path and _linkType, and only type consults the overrides. A link whose files cannot be
 * read comes out as other and as no tunnel.
 */
#include "interface_types.h"

#include <algorithm>
#include <array>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

using namespace Qt::StringLiterals;

namespace runner {

namespace {

constexpr int linkEthernet = 1; // ARPHRD_ETHER
// ARPHRD_PPP, ARPHRD_TUNNEL, ARPHRD_TUNNEL6, ARPHRD_SIT, ARPHRD_IPGRE, ARPHRD_NONE
constexpr std::array tunnelLinkTypes = {512, 768, 769, 776, 778, 65534};

} // namespace

InterfaceTypes::InterfaceTypes(QString sysClassNet, QHash<QString, InterfaceType> overrides)
    : _root(std::move(sysClassNet)), _overrides(std::move(overrides))
{ }

QString InterfaceTypes::_path(const QString &name, const QString &entry) const
{
    return _root + u'/' + name + u'/' + entry;
}

int InterfaceTypes::_linkType(const QString &name) const
{
    QFile file(_path(name, u"type"_s));
    // A slash in the name could lead out of the interface's own directory. The -1 equals neither
    // the Ethernet type nor any tunnel type.
    if (name.contains(u'/') || !file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    bool ok = false;
    const int type = file.read(16).trimmed().toInt(&ok);
    return ok ? type : -1;
}

InterfaceType InterfaceTypes::type(const QString &name) const
{
    if (const auto it = _overrides.constFind(name); it != _overrides.cend()) {
        return *it;
    }
    if (name.isEmpty() || name.contains(u'/')) {
        return InterfaceType::other;
    }
    // Tested before Ethernet, because wireless links commonly report the Ethernet type as well.
    if (QFileInfo::exists(_path(name, u"wireless"_s)) || QFileInfo::exists(_path(name, u"phy80211"_s))) {
        return InterfaceType::wifi;
    }
    if (_linkType(name) == linkEthernet && QFileInfo::exists(_path(name, u"device"_s))) {
        return InterfaceType::wired;
    }
    return InterfaceType::other;
}

bool InterfaceTypes::isTunnelLink(const QString &name) const
{
    if (name.isEmpty() || name.contains(u'/')) {
        return false;
    }
    // A tap link reports the Ethernet type, so the type alone would miss it.
    if (QFileInfo::exists(_path(name, u"tun_flags"_s))) {
        return true;
    }
    const int type = _linkType(name);
    return std::find(tunnelLinkTypes.begin(), tunnelLinkTypes.end(), type) != tunnelLinkTypes.end();
}

} // namespace runner
