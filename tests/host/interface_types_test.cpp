// Link kinds read from a tree laid out as the kernel's interface directory.
#include "interface_types.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using runner::InterfaceType;

namespace {

// Lays out a temporary directory like the kernel's and checks the kind and the tunnel flag that
// InterfaceTypes gives for a table of names. The fixture's helper writes the links first, the
// object under test is then built on that root, and the table is compared name by name.
class InterfaceTypesTree : public ::testing::Test
{
protected:
    // One interface directory with its link type and the named entries.
    void link(const QString &name, int type, const QStringList &entries = {})
    {
        const QString dir = _root.filePath(name);
        ASSERT_TRUE(QDir().mkpath(dir));
        // The file is closed, and so flushed, when the helper returns, before a reader opens it.
        QFile typeFile(dir + u"/type"_s);
        ASSERT_TRUE(typeFile.open(QIODevice::WriteOnly));
        typeFile.write(QByteArray::number(type) + '\n');
        for (const QString &entry : entries) {
            ASSERT_TRUE(QDir().mkpath(dir + u'/' + entry));
        }
    }

    QTemporaryDir _root;
};

TEST_F(InterfaceTypesTree, KindsAndTunnels)
{
    link(u"wlan0"_s, 1, {u"device"_s, u"wireless"_s});
    link(u"wlp2s0"_s, 1, {u"device"_s, u"phy80211"_s});
    link(u"eth0"_s, 1, {u"device"_s});
    link(u"veth0"_s, 1);
    link(u"lo"_s, 772);
    link(u"tun0"_s, 65534, {u"tun_flags"_s});
    // Has link type 1 like eth0, so the tun_flags entry is what makes it a tunnel.
    link(u"tap0"_s, 1, {u"tun_flags"_s});
    link(u"wg0"_s, 65534);
    link(u"ppp0"_s, 512);
    link(u"gre1"_s, 778);
    link(u"sit1"_s, 776);
    link(u"ipip0"_s, 768);

    // veth1 has no directory and gets its kind from this map, while veth0, with type 1 but no
    // device entry, stays other.
    const runner::InterfaceTypes types(_root.path(), {{u"veth1"_s, InterfaceType::wired}});
    const struct
    {
        QString name;
        InterfaceType type;
        bool tunnel;
    } cases[] = {
        {u"wlan0"_s, InterfaceType::wifi, false},    {u"wlp2s0"_s, InterfaceType::wifi, false},
        {u"eth0"_s, InterfaceType::wired, false},    {u"veth0"_s, InterfaceType::other, false},
        {u"veth1"_s, InterfaceType::wired, false},   {u"lo"_s, InterfaceType::other, false},
        {u"tun0"_s, InterfaceType::other, true},     {u"tap0"_s, InterfaceType::other, true},
        {u"wg0"_s, InterfaceType::other, true},      {u"ppp0"_s, InterfaceType::other, true},
        {u"gre1"_s, InterfaceType::other, true},     {u"sit1"_s, InterfaceType::other, true},
        {u"ipip0"_s, InterfaceType::other, true},    {u"missing0"_s, InterfaceType::other, false},
        {u"../eth0"_s, InterfaceType::other, false},
    };
    // Printing the name tells which row failed, since the loop goes on after a mismatch.
    for (const auto &c : cases) {
        EXPECT_EQ(types.type(c.name), c.type) << c.name.toStdString();
        EXPECT_EQ(types.isTunnelLink(c.name), c.tunnel) << c.name.toStdString();
    }
}

} // namespace
