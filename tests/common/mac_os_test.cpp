/*
 * Tests how the system DNS servers of a Mac are changed and given back, with the route and
 * networksetup commands answered by a scripted machine. The default route names a device, the
 * service order maps the device to a service, and that service gets a fallback resolver appended
 * to its servers. updateDns(false) makes this change and first writes the earlier list to a
 * journal; updateDns(true) restores from it. Most checks look at the recorded -setdnsservers calls
 * and at whether the journal file exists.
 */
#include "common/mac_os.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

#include "log_capture.h"
#include "mac_machine.h"
#include "task_runner.h"

using common::MacOS;
using testing_support::LogCapture;
using testing_support::MacMachine;
using testing_support::runTask;
namespace mac_samples = testing_support::mac_samples;

namespace {

const QByteArray routeOutput = "   route to: default\n"
                               "destination: default\n"
                               "    gateway: 192.168.1.1\n"
                               "  interface: en0\n"
                               "      flags: <UP,GATEWAY,DONE,STATIC,PRCLONING>\n";

// Each service takes two lines: the number and name, then the port with its device. The second
// service has a name that differs from its port, so a parser that returns the port would be
// caught.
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
const QString ethernet = QStringLiteral("Belkin USB-C LAN");

// The device en10 begins with en1, which lets tests check that device names are compared whole.
const QList<mac_samples::OrderedService> order{{service, QStringLiteral("Wi-Fi"), QStringLiteral("en0")},
                                               {ethernet, QStringLiteral("Belkin USB-C LAN"), QStringLiteral("en10")}};

// A machine whose default route runs over the Wi-Fi service.
struct DnsMachine : MacMachine
{
    // Each service has servers of its own, so a list written to the wrong service can be
    // recognised. Only the Wi-Fi list is chosen by the test.
    explicit DnsMachine(const QStringList &servers)
    {
        setDefaultRoute(QStringLiteral("en0"), order);
        setDns(service, servers);
        setDns(ethernet, {QStringLiteral("10.0.0.1")});
    }

    [[nodiscard]] QList<QStringList> setCalls() const
    {
        QList<QStringList> calls;
        for (const QStringList &run : changes()) {
            // Leaves only the calls that write DNS servers. value(0) gives an empty string for a
            // run without arguments, where indexing would be invalid.
            if (run.value(0) == QLatin1String("-setdnsservers")) {
                calls.append(run);
            }
        }
        return calls;
    }
};

QStringList withResolver(QStringList servers)
{
    // The resolver goes last, after the user's servers; the restore without a journal depends on
    // this position.
    servers.append(MacOS::fallbackResolver);
    return servers;
}

QStringList setDnsServers(const QString &name, const QStringList &servers)
{
    return QStringList{QStringLiteral("-setdnsservers"), name} + servers;
}

} // namespace

TEST(MacOS, readsTheDeviceAndTheServiceOfTheDefaultRoute)
{
    EXPECT_EQ(MacOS::deviceFromRoute(QString::fromUtf8(routeOutput)), QStringLiteral("en0"));
    // A further word after the device makes the line unusable; the result is empty and not a guess
    // at en0.
    EXPECT_EQ(MacOS::deviceFromRoute(QStringLiteral("  interface: en0 extra\n")), std::nullopt);
    EXPECT_EQ(MacOS::deviceFromRoute(QStringLiteral("route: writing to routing socket: not in table\n")), std::nullopt);

    const QString orderText = QString::fromUtf8(serviceOrder);
    EXPECT_EQ(MacOS::serviceForDevice(orderText, QStringLiteral("en0")), service);
    EXPECT_EQ(MacOS::serviceForDevice(orderText, QStringLiteral("en7")), QStringLiteral("USB 10/100/1000 LAN"));
    EXPECT_EQ(MacOS::serviceForDevice(orderText, QStringLiteral("en9")), std::nullopt);
    // "en" is the start of both en0 and en7 but names neither, so a match by prefix would pick a
    // wrong service.
    EXPECT_EQ(MacOS::serviceForDevice(orderText, QStringLiteral("en")), std::nullopt);
    EXPECT_EQ(MacOS::serviceForDevice(QString::fromUtf8(mac_samples::serviceOrder(order)), QStringLiteral("en1")),
              std::nullopt);
    // The line has a number but no name, so there is no service to return even though the device
    // matches.
    EXPECT_EQ(MacOS::serviceForDevice(QStringLiteral("(4)\n(Hardware Port: X, Device: en4)\n"), QStringLiteral("en4")),
              std::nullopt);

    // With no servers set, networksetup prints a sentence. It has to become an empty list, not a
    // server made of its words.
    EXPECT_EQ(MacOS::parseDnsServers(QStringLiteral("There aren't any DNS Servers set on Wi-Fi.\n")), QStringList());
    EXPECT_EQ(MacOS::parseDnsServers(QStringLiteral("192.168.1.1\n8.8.4.4\n")),
              QStringList({QStringLiteral("192.168.1.1"), QStringLiteral("8.8.4.4")}));
}

TEST(MacOS, setJournalsTheServersAndAppendsTheResolverAndRestoreGivesThemBack)
{
    struct Case
    {
        const char *name;
        QStringList servers;
        QStringList restored;
    };
    // A service without servers is restored with the word "Empty", which networksetup takes as the
    // order to clear the list.
    const QList<Case> cases{
        {"servers of the user's own",
         {QStringLiteral("192.168.1.1"), QStringLiteral("8.8.4.4")},
         {QStringLiteral("192.168.1.1"), QStringLiteral("8.8.4.4")}},
        {"no servers", {}, {QStringLiteral("Empty")}},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        DnsMachine machine(testCase.servers);
        MacOS macOS;
        ASSERT_TRUE(runTask(macOS.updateDns(false)).done);
        const auto entry = machine.journal.entry(service);
        // An empty list is still journalled: the entry must hold a list even when there were no
        // servers, or the restore could not tell this from nothing recorded.
        ASSERT_TRUE(entry && entry->dnsServers);
        EXPECT_EQ(*entry->dnsServers, testCase.servers);
        ASSERT_TRUE(runTask(macOS.updateDns(true)).done);
        // The service name of several words reaches networksetup as one argument.
        EXPECT_EQ(machine.setCalls(), QList<QStringList>({setDnsServers(service, withResolver(testCase.servers)),
                                                          setDnsServers(service, testCase.restored)}));
        // A restore that succeeds also removes the journal, so a later one does not write the same
        // list again.
        EXPECT_FALSE(QFile::exists(machine.journalPath()));
    }
}

TEST(MacOS, aSecondSetNeverJournalsTheResolverAsTheOriginal)
{
    DnsMachine machine({QStringLiteral("192.168.1.1")});
    MacOS macOS;
    ASSERT_TRUE(runTask(macOS.updateDns(false)).done);
    // The service now holds the resolver; the next set changes nothing.
    machine.setDns(service, withResolver({QStringLiteral("192.168.1.1")}));
    ASSERT_TRUE(runTask(macOS.updateDns(false)).done);
    // Still the single call of the first set: a list that already has the resolver is left alone.
    EXPECT_EQ(machine.setCalls().size(), 1);
    // The user replaced the servers meanwhile: the resolver is added again,
    // the journal keeps the list from before the first set.
    machine.setDns(service, {QStringLiteral("1.1.1.1")});
    ASSERT_TRUE(runTask(macOS.updateDns(false)).done);
    EXPECT_EQ(machine.journal.entry(service)->dnsServers, QStringList{QStringLiteral("192.168.1.1")});
    ASSERT_TRUE(runTask(macOS.updateDns(true)).done);
    EXPECT_EQ(machine.setCalls().last(), setDnsServers(service, {QStringLiteral("192.168.1.1")}));
}

TEST(MacOS, aFailedReadAbortsTheSetAndLeavesTheJournalAlone)
{
    struct Case
    {
        const char *name;
        QByteArray output;
        int exitCode;
    };
    // The second case exits with 0, so the exit code alone is not enough: the text has to be
    // recognised as an error, or it would pass for a list of servers.
    const QList<Case> cases{
        {"a non-zero exit", "", 1},
        {"an error text with exit code 0", mac_samples::unknownService(service), 0},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        DnsMachine machine({QStringLiteral("192.168.1.1")});
        machine.standins.scriptFor(QStringLiteral("networksetup"), {QStringLiteral("-getdnsservers"), service},
                                   testCase.output, testCase.exitCode);
        LogCapture log;
        MacOS macOS;
        ASSERT_TRUE(runTask(macOS.updateDns(false)).done);
        // Without a known original list nothing is changed, since a change could not be taken
        // back.
        EXPECT_TRUE(machine.setCalls().isEmpty());
        EXPECT_FALSE(QFile::exists(machine.journalPath()));
        EXPECT_TRUE(log.contains(QStringLiteral("system DNS not set"), LogLevel::warning));
        // A restore after the aborted set finds no journal and cannot read the servers either, so
        // it writes nothing.
        ASSERT_TRUE(runTask(macOS.updateDns(true)).done);
        EXPECT_TRUE(machine.setCalls().isEmpty());
    }
}

TEST(MacOS, restoreGivesEachServiceItsOwnListAfterTheDefaultRouteMoved)
{
    DnsMachine machine({QStringLiteral("192.168.1.1")});
    MacOS macOS;
    ASSERT_TRUE(runTask(macOS.updateDns(false)).done);
    // Wi-Fi to Ethernet: "en10" must not be mistaken for another device.
    machine.setDefaultRoute(QStringLiteral("en10"), order);
    ASSERT_TRUE(runTask(macOS.updateDns(true)).done);
    // The restore goes to the Wi-Fi service named in the journal, although the default route now
    // runs over Ethernet.
    EXPECT_EQ(machine.setCalls(),
              QList<QStringList>({setDnsServers(service, withResolver({QStringLiteral("192.168.1.1")})),
                                  setDnsServers(service, {QStringLiteral("192.168.1.1")})}));
    // A set on the new service journals that one; a restore gives it back.
    ASSERT_TRUE(runTask(macOS.updateDns(false)).done);
    ASSERT_TRUE(runTask(macOS.updateDns(true)).done);
    // The first two calls belong to the Wi-Fi round checked above; only those for the Ethernet
    // service are compared here.
    EXPECT_EQ(machine.setCalls().mid(2),
              QList<QStringList>({setDnsServers(ethernet, withResolver({QStringLiteral("10.0.0.1")})),
                                  setDnsServers(ethernet, {QStringLiteral("10.0.0.1")})}));
}

TEST(MacOS, nothingIsWrittenWhenTheResolverIsPresentOrNothingWasJournalledOrNoRouteIsKnown)
{
    {
        // The resolver is there before any set, so there is nothing to add and nothing to journal.
        DnsMachine machine(withResolver({QStringLiteral("1.0.0.1")}));
        MacOS macOS;
        ASSERT_TRUE(runTask(macOS.updateDns(false)).done);
        EXPECT_TRUE(machine.setCalls().isEmpty());
        EXPECT_FALSE(QFile::exists(machine.journalPath()));
    }
    {
        DnsMachine machine({QStringLiteral("192.168.1.1")});
        MacOS macOS;
        ASSERT_TRUE(runTask(macOS.updateDns(true)).done);
        EXPECT_TRUE(machine.setCalls().isEmpty());
    }
    {
        DnsMachine machine({QStringLiteral("192.168.1.1")});
        machine.standins.script(QStringLiteral("route"), "route: writing to routing socket: not in table\n", 1);
        MacOS macOS;
        ASSERT_TRUE(runTask(macOS.updateDns(false)).done);
        // With no device from the route no service can be found, so networksetup is not run even
        // for reading.
        EXPECT_TRUE(machine.networksetupRuns().isEmpty());
        auto dns = runTask(macOS.systemDns());
        // The outer optional shows that the task finished, the inner one that no server list is
        // known, which differs from a known but empty list.
        EXPECT_EQ(dns.value, std::optional<std::optional<QStringList>>(std::optional<QStringList>()));
    }
}

TEST(MacOS, aResolverLeftWithoutARecordIsRemovedAtTheNextRestore)
{
    const QString own = QStringLiteral("1.0.0.1");
    struct Case
    {
        const char *name;
        QStringList servers;
        QList<QStringList> writes;
    };
    // Without a journal the position decides. A resolver at the end is taken off, leaving the
    // user's servers or "Empty"; one in front of another server is kept, and nothing is written.
    const QList<Case> cases{
        {"after the user's servers", withResolver({own}), {setDnsServers(service, {own})}},
        {"alone", withResolver({}), {setDnsServers(service, {QStringLiteral("Empty")})}},
        {"not last", {MacOS::fallbackResolver, own}, {}},
        {"absent", {own}, {}},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        DnsMachine machine(testCase.servers);
        MacOS macOS;
        ASSERT_TRUE(runTask(macOS.updateDns(true)).done);
        EXPECT_EQ(machine.setCalls(), testCase.writes);
        EXPECT_FALSE(QFile::exists(machine.journalPath()));
    }
}
