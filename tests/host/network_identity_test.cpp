// The pure rules of the network identity: proxy settings, tunnels, the token.
#include "network_identity.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using runner::InterfaceEntry;

namespace {

// Checks the rules behind the network identity on values built by hand: which proxy settings are
// acceptable, which interfaces count as an active tunnel, and what the token depends on. The rules
// are tables of named cases, so a failure prints the case it belongs to. One test reads the
// machine's real interface list instead and looks for its loopback entry.
TEST(NetworkIdentity, ProxySettingsSafe)
{
    // Nests settings under one interface name, the form of per-interface settings. Applied twice
    // it gives a scope within a scope.
    const auto scoped = [](QVariantMap inner) {
        return QVariantMap{{u"__SCOPED__"_s, QVariantMap{{u"en0"_s, std::move(inner)}}}};
    };
    // Settings that can't be read are refused, while an empty map is accepted. A switch must be a
    // number whose integer value is 0: 0.5 passes, but the text "0" and the Boolean false do not,
    // although both look like off.
    const struct
    {
        const char *name;
        std::optional<QVariantMap> settings;
        bool safe;
    } cases[] = {
        {"absent", std::nullopt, false},
        {"empty", QVariantMap{}, true},
        {"all switches 0",
         QVariantMap{{u"HTTPEnable"_s, 0},
                     {u"HTTPSEnable"_s, 0LL},
                     {u"SOCKSEnable"_s, 0U},
                     {u"ProxyAutoConfigEnable"_s, 0.0},
                     {u"ProxyAutoDiscoveryEnable"_s, 0}},
         true},
        {"HTTP on", QVariantMap{{u"HTTPEnable"_s, 1}}, false},
        {"SOCKS on", QVariantMap{{u"SOCKSEnable"_s, 1}, {u"HTTPEnable"_s, 0}}, false},
        {"switch as text", QVariantMap{{u"HTTPEnable"_s, u"0"_s}}, false},
        {"switch as Boolean", QVariantMap{{u"HTTPEnable"_s, false}}, false},
        {"integer value of 0.5 is 0", QVariantMap{{u"HTTPEnable"_s, 0.5}}, true},
        {"other keys ignored", QVariantMap{{u"HTTPProxy"_s, u"127.0.0.1"_s}, {u"HTTPPort"_s, 7890}}, true},
        {"scoped off", scoped({{u"HTTPEnable"_s, 0}}), true},
        {"scoped PAC on", scoped({{u"ProxyAutoConfigEnable"_s, 1}}), false},
        {"scoped not a map", QVariantMap{{u"__SCOPED__"_s, u"en0"_s}}, false},
        {"scoped entry not a map", QVariantMap{{u"__SCOPED__"_s, QVariantMap{{u"en0"_s, 1}}}}, false},
        {"nested scoped on", scoped(scoped({{u"HTTPSEnable"_s, 1}})), false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(runner::OperationsInterfacePolicy::proxySettingsSafe(c.settings), c.safe) << c.name;
    }
}

TEST(NetworkIdentity, ActiveTunnels)
{
    // A null address makes an entry without one, as for an interface that has none assigned.
    const auto entry = [](const char *name, const char *address, bool up = true, bool tunnelLink = false) {
        return InterfaceEntry{QString::fromLatin1(name), up, tunnelLink,
                              address ? std::optional(QHostAddress(QString::fromLatin1(address))) : std::nullopt};
    };
    // A list that can't be read counts as a tunnel. Otherwise an entry has to be up, carry an
    // address that is not link-local, and be known as a tunnel by its name or by its link flag:
    // wg0 counts through the flag alone.
    const struct
    {
        const char *name;
        std::optional<QList<InterfaceEntry>> interfaces;
        bool tunnel;
    } cases[] = {
        {"unreadable list", std::nullopt, true},
        {"physical only", QList{entry("eth0", "192.168.1.2"), entry("lo", "127.0.0.1")}, false},
        {"tun with IPv4", QList{entry("eth0", "192.168.1.2"), entry("tun0", "10.8.0.2")}, true},
        {"ppp with global IPv6", QList{entry("ppp0", "2001:db8::1")}, true},
        {"ipsec with unique-local IPv6", QList{entry("ipsec0", "fd00::1")}, true},
        {"tun with link-local IPv6 only", QList{entry("tun0", "fe80::1")}, false},
        {"tun down", QList{entry("tun0", "10.8.0.2", false)}, false},
        {"tun without address", QList{entry("tun0", nullptr)}, false},
        {"WireGuard-like link by type", QList{entry("wg0", "10.7.0.2", true, true)}, true},
        {"tunnel name is case-sensitive", QList{entry("TUN0", "10.8.0.2")}, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(runner::hasActiveTunnel(c.interfaces), c.tunnel) << c.name;
    }
}

TEST(NetworkIdentity, LiveInterfaceListHoldsLoopback)
{
    const std::optional<QList<InterfaceEntry>> live = runner::readInterfaceList(runner::InterfaceTypes());
    ASSERT_TRUE(live.has_value());
    // All conditions must hold for a single entry. An interface with several addresses has an
    // entry for each, so the one with ::1 doesn't match and the search goes on.
    const bool loopback = std::any_of(live->begin(), live->end(), [](const InterfaceEntry &entry) {
        return entry.name == u"lo"_s && entry.up && !entry.tunnelLink && entry.address == QHostAddress::LocalHost;
    });
    EXPECT_TRUE(loopback);
}

TEST(NetworkIdentity, Token)
{
    const runner::SipHash::Key zero{};
    // Given out of sorted order; the reversed list further down must lead to the same token.
    const QStringList addresses{u"fe80::1"_s, u"192.168.1.2"_s};
    // Known answers under the zero key.
    EXPECT_EQ(runner::identityToken(zero, 1, u"eth0"_s, u"eth0"_s, std::nullopt, addresses), u"-2959202570307865816"_s);
    // Differs from the case before in the number alone, 2 in place of 1, and has to give an
    // unrelated token.
    EXPECT_EQ(runner::identityToken(zero, 2, u"eth0"_s, u"eth0"_s, std::nullopt, addresses), u"4745498889405911818"_s);
    EXPECT_EQ(runner::identityToken(zero, 7, u"wlan0"_s, std::nullopt, u"wlan0"_s, {u"2001:db8::5"_s}),
              u"5656937538894010513"_s);
    // The order of the list does not matter; another key gives another token.
    EXPECT_EQ(runner::identityToken(zero, 1, u"eth0"_s, u"eth0"_s, std::nullopt, {addresses[1], addresses[0]}),
              u"-2959202570307865816"_s);
    // Changing one byte of the key is enough to change the token for the same network.
    runner::SipHash::Key other{};
    other[0] = 1;
    EXPECT_NE(runner::identityToken(other, 1, u"eth0"_s, u"eth0"_s, std::nullopt, addresses),
              u"-2959202570307865816"_s);
    // Absent and empty texts differ.
    EXPECT_NE(runner::identityToken(zero, 1, u"eth0"_s, u""_s, std::nullopt, addresses),
              runner::identityToken(zero, 1, u"eth0"_s, std::nullopt, std::nullopt, addresses));
}

} // namespace
