#include <gtest/gtest.h>

#include "command_standins.h"
#include "common/mac_os.h"
#include "task_runner.h"

using common::MacOS;
using testing_support::CommandStandins;
using testing_support::runTask;

namespace {

const QByteArray routeOutput = "   route to: default\n"
                               "destination: default\n"
                               "    gateway: 192.168.1.1\n"
                               "  interface: en0\n"
                               "      flags: <UP,GATEWAY,DONE,STATIC,PRCLONING>\n";

const QByteArray serviceOrder = "An asterisk (*) denotes that a network service is disabled.\n"
                                "(1) USB 10/100/1000 LAN\n"
                                "(Hardware Port: USB 10/100/1000 LAN, Device: en7)\n"
                                "\n"
                                "(2) Home Wi-Fi Network\n"
                                "(Hardware Port: Wi-Fi, Device: en0)\n"
                                "\n"
                                "(3) Thunderbolt Bridge\n"
                                "(Hardware Port: Thunderbolt Bridge, Device: bridge0)\n";

const QString service = QStringLiteral("Home Wi-Fi Network");

// route and networksetup stand-ins: the service order for every
// networksetup call but the third, which answers with `dnsServers`.
struct DnsMachine
{
    explicit DnsMachine(const QByteArray &dnsServers)
        : standins({QStringLiteral("route"), QStringLiteral("networksetup")})
    {
        standins.script(QStringLiteral("route"), routeOutput);
        standins.script(QStringLiteral("networksetup"), serviceOrder);
        standins.script(QStringLiteral("networksetup"), dnsServers, 0, 3);
    }

    [[nodiscard]] QList<QStringList> setCalls() const
    {
        QList<QStringList> calls;
        for (const auto &call : standins.callsOf(QStringLiteral("networksetup"))) {
            if (call.arguments.value(0) == QLatin1String("-setdnsservers")) {
                calls.append(call.arguments);
            }
        }
        return calls;
    }

    CommandStandins standins;
};

} // namespace

TEST(MacOS, readsTheDeviceAndTheServiceOfTheDefaultRoute)
{
    EXPECT_EQ(MacOS::deviceFromRoute(QString::fromUtf8(routeOutput)), QStringLiteral("en0"));
    EXPECT_EQ(MacOS::deviceFromRoute(QStringLiteral("  interface: en0 extra\n")), std::nullopt);
    EXPECT_EQ(MacOS::deviceFromRoute(QStringLiteral("route: writing to routing socket: not in table\n")),
              std::nullopt);

    const QString order = QString::fromUtf8(serviceOrder);
    EXPECT_EQ(MacOS::serviceForDevice(order, QStringLiteral("en0")), service);
    EXPECT_EQ(MacOS::serviceForDevice(order, QStringLiteral("en7")), QStringLiteral("USB 10/100/1000 LAN"));
    EXPECT_EQ(MacOS::serviceForDevice(order, QStringLiteral("en9")), std::nullopt);
    EXPECT_EQ(MacOS::serviceForDevice(QStringLiteral("(4)\n(Hardware Port: X, Device: en4)\n"), QStringLiteral("en4")),
              std::nullopt);

    EXPECT_EQ(MacOS::parseDnsServers(QStringLiteral("There aren't any DNS Servers set on Wi-Fi.\n")), QStringList());
    EXPECT_EQ(MacOS::parseDnsServers(QStringLiteral("192.168.1.1\n8.8.4.4\n")),
              QStringList({QStringLiteral("192.168.1.1"), QStringLiteral("8.8.4.4")}));
}

TEST(MacOS, setAppendsTheFallbackResolverAndRestoreWritesBackTheListReadBefore)
{
    DnsMachine machine("192.168.1.1\n");
    MacOS macOS;
    ASSERT_TRUE(runTask(macOS.updateDns(false)).done);
    // Reading gave the list back without giving it away.
    EXPECT_EQ(macOS.savedDns(), std::optional<QStringList>(QStringList{QStringLiteral("192.168.1.1")}));
    ASSERT_TRUE(runTask(macOS.updateDns(true)).done);
    const auto calls = machine.setCalls();
    ASSERT_EQ(calls.size(), 2);
    // The service name of several words reaches networksetup as one argument.
    EXPECT_EQ(calls.at(0), QStringList({QStringLiteral("-setdnsservers"), service, QStringLiteral("192.168.1.1"),
                                        MacOS::fallbackResolver}));
    EXPECT_EQ(calls.at(1), QStringList({QStringLiteral("-setdnsservers"), service, QStringLiteral("192.168.1.1")}));
}

TEST(MacOS, serviceWithoutServersGetsTheResolverAloneAndIsClearedOnRestore)
{
    DnsMachine machine("There aren't any DNS Servers set on Home Wi-Fi Network.\n");
    MacOS macOS;
    ASSERT_TRUE(runTask(macOS.updateDns(false)).done);
    ASSERT_TRUE(runTask(macOS.updateDns(true)).done);
    const auto calls = machine.setCalls();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls.at(0), QStringList({QStringLiteral("-setdnsservers"), service, MacOS::fallbackResolver}));
    EXPECT_EQ(calls.at(1), QStringList({QStringLiteral("-setdnsservers"), service, QStringLiteral("Empty")}));
}

TEST(MacOS, nothingIsWrittenWhenTheResolverIsPresentOrNothingWasReadOrNoRouteIsKnown)
{
    {
        DnsMachine machine(QByteArray("1.0.0.1\n") + MacOS::fallbackResolver.toUtf8() + '\n');
        MacOS macOS;
        ASSERT_TRUE(runTask(macOS.updateDns(false)).done);
        EXPECT_TRUE(machine.setCalls().isEmpty());
    }
    {
        DnsMachine machine("192.168.1.1\n");
        MacOS macOS;
        ASSERT_TRUE(runTask(macOS.updateDns(true)).done);
        EXPECT_TRUE(machine.setCalls().isEmpty());
    }
    {
        DnsMachine machine("192.168.1.1\n");
        machine.standins.script(QStringLiteral("route"), "route: writing to routing socket: not in table\n", 1);
        MacOS macOS;
        ASSERT_TRUE(runTask(macOS.updateDns(false)).done);
        EXPECT_TRUE(machine.standins.callsOf(QStringLiteral("networksetup")).isEmpty());
        auto dns = runTask(macOS.systemDns());
        EXPECT_EQ(dns.value, std::optional<std::optional<QStringList>>(std::optional<QStringList>()));
    }
}
