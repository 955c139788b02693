#include "plugins/system_proxy.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "command_standins.h"
#include "common/private_file.h"
#include "common/process_instance.h"
#include "common/system_settings_journal.h"
#include "log_capture.h"
#include "mac_machine.h"
#include "plugins/system_settings_recovery.h"
#include "task_runner.h"

using common::ProxySetting;
using common::ServiceProxySettings;
using plugins::Proxy;
using testing_support::LogCapture;
using testing_support::MacMachine;
using testing_support::runTask;
using namespace Qt::StringLiterals;

namespace {

// The names contain spaces, a hyphen and slashes on purpose: each must reach the tool as one
// unsplit argument.
const QString wifi = u"Home Wi-Fi Network"_s;
const QString lan = u"USB 10/100/1000 LAN"_s;
const QString bridge = u"Thunderbolt Bridge"_s;

const ProxySetting corporate{.enabled = true, .server = u"proxy.corp.example"_s, .port = 3128};
// Equals what a start on port 7890 writes, so a service holding this value looks like a leftover
// of our own.
const ProxySetting ours{.enabled = true, .server = u"127.0.0.1"_s, .port = 7890};

// The outer optional is the one runTask puts around a task's result, the inner one is what
// startProxy and stopProxy themselves give. Comparing against both layers tells a task without a
// result from one that reported false.
std::optional<std::optional<bool>> done(bool value)
{
    return std::optional<bool>(value);
}

// Takes the list by value, so the caller's order survives for position checks. Expected and actual
// runs must both go through the same sorting before they are compared.
QList<QStringList> sorted(QList<QStringList> runs)
{
    std::sort(runs.begin(), runs.end());
    return runs;
}

// The seven runs that point `service` at 127.0.0.1:7890.
QList<QStringList> setRuns(const QString &service, const QStringList &bypass)
{
    // Each bypass domain becomes an argument of its own after the service. With an empty list the
    // last run would have just two elements, whereas the code passes the word Empty, so a caller
    // expecting no bypass domains has to hand in that word.
    return sorted({
        {u"-setwebproxystate"_s, service, u"on"_s},
        {u"-setwebproxy"_s, service, u"127.0.0.1"_s, u"7890"_s},
        {u"-setsecurewebproxystate"_s, service, u"on"_s},
        {u"-setsecurewebproxy"_s, service, u"127.0.0.1"_s, u"7890"_s},
        {u"-setsocksfirewallproxystate"_s, service, u"on"_s},
        {u"-setsocksfirewallproxy"_s, service, u"127.0.0.1"_s, u"7890"_s},
        QStringList{u"-setproxybypassdomains"_s, service} + bypass,
    });
}

// Position of a run in the log of changes; -1 when it did not run.
qsizetype positionOf(const QList<QStringList> &runs, const QStringList &run)
{
    return runs.indexOf(run);
}

// Gives each test two enabled services and a disabled one. The disabled bridge is there to show
// that it is left alone.
class SystemProxyTest : public ::testing::Test
{
protected:
    SystemProxyTest() { machine.setServices({wifi, lan}, {bridge}); }

    // Declared before the proxy, so it is built first and destroyed last, and the proxy exists
    // only while the simulated machine does.
    MacMachine machine;
    Proxy proxy;
};

} // namespace

TEST_F(SystemProxyTest, startJournalsTheOriginalsThenSetsSevenSettingsPerEnabledService)
{
    // Only Wi-Fi gets settings. The LAN keeps the defaults, which must be journalled as a value
    // too, not left out.
    machine.setProxies(wifi, {.web = corporate, .bypassDomains = {u"*.corp.example"_s}});

    EXPECT_EQ(runTask(proxy.startProxy(7890, {u"localhost"_s, u"*.local"_s})).value, done(true));

    for (const QString &service : {wifi, lan}) {
        EXPECT_EQ(machine.sortedChangesOf(service), setRuns(service, {u"localhost"_s, u"*.local"_s}))
            << service.toStdString();
    }
    EXPECT_TRUE(machine.sortedChangesOf(bridge).isEmpty());
    // The listing marks a disabled service with a leading asterisk. Looking under the starred name
    // as well catches a parser that treats the mark as part of the name.
    EXPECT_TRUE(machine.sortedChangesOf(u"*"_s + bridge).isEmpty());

    // Journalled before the first change, privately.
    struct stat info
    { };
    ASSERT_EQ(::stat(QFile::encodeName(machine.journalPath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A second journal object reads the file anew, so the checks below see what was stored on disk
    // and not what another object holds in memory.
    common::SystemSettingsJournal reread(machine.journalPath());
    const auto wifiEntry = reread.entry(wifi);
    ASSERT_TRUE(wifiEntry && wifiEntry->proxy);
    EXPECT_EQ(*wifiEntry->proxy, (ServiceProxySettings{.web = corporate, .bypassDomains = {u"*.corp.example"_s}}));
    EXPECT_EQ(wifiEntry->proxyPort, 7890);
    ASSERT_TRUE(reread.entry(lan));
    EXPECT_EQ(reread.entry(lan)->proxy, ServiceProxySettings{});
    const QList<QStringList> runs = machine.networksetupRuns();
    // The originals have to be read before the first switch is set, otherwise the journal would
    // record our own values as the user's.
    EXPECT_LT(positionOf(runs, {u"-getproxybypassdomains"_s, wifi}),
              positionOf(runs, {u"-setwebproxystate"_s, wifi, u"on"_s}));
}

TEST_F(SystemProxyTest, stopGivesBackExactlyWhatWasJournalledAndTheUsersOwnProxy)
{
    const ServiceProxySettings usersOwn{.web = corporate,
                                        .secureWeb = {.enabled = false, .server = u"10.0.0.8"_s, .port = 8443},
                                        .bypassDomains = {u"*.corp.example"_s, u"169.254/16"_s}};
    machine.setProxies(wifi, usersOwn);
    ASSERT_EQ(runTask(proxy.startProxy(7890, {u"localhost"_s})).value, done(true));
    // Marks where the start's runs end, so that the part after it holds the runs of the stop
    // alone.
    const qsizetype afterStart = machine.changes().size();

    EXPECT_EQ(runTask(proxy.stopProxy(7890)).value, done(true));

    const QList<QStringList> restore = machine.changes().mid(afterStart);
    const auto restoreOf = [&](const QString &service) {
        QList<QStringList> runs;
        for (const QStringList &run : restore) {
            // The service is the second element of a run, after the option. value() gives an empty
            // string for a shorter run instead of failing.
            if (run.value(1) == service) {
                runs.append(run);
            }
        }
        return sorted(runs);
    };
    // Six runs and not seven: the SOCKS proxy had no server before the start, so only its switch
    // is put back.
    EXPECT_EQ(restoreOf(wifi), sorted({
                                   {u"-setwebproxy"_s, wifi, u"proxy.corp.example"_s, u"3128"_s},
                                   {u"-setsecurewebproxy"_s, wifi, u"10.0.0.8"_s, u"8443"_s},
                                   {u"-setproxybypassdomains"_s, wifi, u"*.corp.example"_s, u"169.254/16"_s},
                                   {u"-setwebproxystate"_s, wifi, u"on"_s},
                                   {u"-setsecurewebproxystate"_s, wifi, u"off"_s},
                                   {u"-setsocksfirewallproxystate"_s, wifi, u"off"_s},
                               }));
    // None of the three LAN proxies had a server, which leaves three switches and the bypass list.
    // The word Empty clears that list.
    EXPECT_EQ(restoreOf(lan), sorted({
                                  {u"-setproxybypassdomains"_s, lan, u"Empty"_s},
                                  {u"-setwebproxystate"_s, lan, u"off"_s},
                                  {u"-setsecurewebproxystate"_s, lan, u"off"_s},
                                  {u"-setsocksfirewallproxystate"_s, lan, u"off"_s},
                              }));
    // A server is written before its switch (writing a server turns it on).
    EXPECT_LT(positionOf(restore, {u"-setsecurewebproxy"_s, wifi, u"10.0.0.8"_s, u"8443"_s}),
              positionOf(restore, {u"-setsecurewebproxystate"_s, wifi, u"off"_s}));
    // Nothing Qel never set is touched, and nothing is left to restore.
    for (const QStringList &run : machine.changes()) {
        EXPECT_NE(run.value(0), u"-setautoproxystate"_s);
    }
    EXPECT_FALSE(QFile::exists(machine.journalPath()));
}

// With no journal there are no originals to return to, so the stop may only switch off what
// matches both our address and our port.
TEST_F(SystemProxyTest, withoutAJournalOnlyProxiesStillPointingAtOurPortAreTurnedOff)
{
    // A crash of an older version left Wi-Fi pointing at us; the LAN has the
    // user's own proxy; the bridge points at another local program's port.
    machine.setServices({wifi, lan, bridge});
    machine.setProxies(wifi, {.web = ours, .secureWeb = ours, .bypassDomains = {u"localhost"_s}});
    machine.setProxies(lan, {.web = corporate, .socks = corporate});
    // Same address as ours but port 8080 instead of 7890: the address alone must not be enough for
    // a match.
    machine.setProxies(bridge, {.web = {.enabled = true, .server = u"127.0.0.1"_s, .port = 8080}});

    EXPECT_EQ(runTask(proxy.stopProxy(7890)).value, done(true));

    // Two runs in total. Wi-Fi's SOCKS proxy did not point at us, and its bypass list stays as it
    // is because nothing tells what it was before.
    EXPECT_EQ(sorted(machine.changes()),
              sorted({{u"-setwebproxystate"_s, wifi, u"off"_s}, {u"-setsecurewebproxystate"_s, wifi, u"off"_s}}));
    EXPECT_FALSE(QFile::exists(machine.journalPath()));
}

TEST_F(SystemProxyTest, aLeftoverFoundAtStartIsJournalledAsOffAndASecondStartKeepsTheFirstOriginals)
{
    machine.setProxies(wifi, {.web = ours, .socks = corporate});
    ASSERT_EQ(runTask(proxy.startProxy(7890, {})).value, done(true));
    // The second pass reads what the first one set: those are not originals.
    machine.setProxies(wifi, {.web = ours, .secureWeb = ours, .socks = ours});
    // The port changes from 7890 to 7891 while the settings still point at 7890. The existing
    // entry must keep its originals and take over only the new port.
    ASSERT_EQ(runTask(proxy.startProxy(7891, {u"localhost"_s})).value, done(true));

    const auto entry = machine.journal.entry(wifi);
    ASSERT_TRUE(entry && entry->proxy);
    // The web proxy is back at its default, switched off, so a later stop does not bring back the
    // leftover.
    EXPECT_EQ(*entry->proxy, (ServiceProxySettings{.socks = corporate}));
    EXPECT_EQ(entry->proxyPort, 7891);
    // Without a bypass list the tool's word for none is passed.
    EXPECT_TRUE(machine.changes().contains(QStringList{u"-setproxybypassdomains"_s, wifi, u"Empty"_s}));
}

// Each case breaks one command and expects three things: a result of false, a logged warning, and
// changes and journal entries for just the services that were not left alone.
TEST(SystemProxyFailures, areReportedAndNeverAssumedDone)
{
    struct Case
    {
        const char *name;
        std::function<void(MacMachine &)> script;
        // Services that must have been left alone.
        QStringList untouched;
    };
    const QList<Case> cases{
        {"a set run exits with an error",
         [](MacMachine &m) {
        // Just this one run fails. Wi-Fi is still journalled, since its other settings were
        // changed and need restoring.
        m.standins.scriptFor(u"networksetup"_s, {u"-setsecurewebproxy"_s, wifi, u"127.0.0.1"_s, u"7890"_s}, "", 1,
                             "** Error: Unable to commit changes to network database.\n");
         },
         {}},
        {"a set run prints an error with exit code 0",
         [](MacMachine &m) {
        // No exit code is given here, so the failure shows only in the printed text. Success
        // cannot be judged by the exit code alone.
        m.standins.scriptFor(u"networksetup"_s, {u"-setwebproxystate"_s, lan, u"on"_s},
                             testing_support::mac_samples::unknownService(lan));
         },
         {}},
        {"a service whose proxies cannot be read",
         [](MacMachine &m) {
        // One unreadable setting is enough to leave the whole service alone, because its originals
        // could not be journalled completely.
        m.standins.scriptFor(u"networksetup"_s, {u"-getsecurewebproxy"_s, wifi},
                             testing_support::mac_samples::unknownService(wifi), 4);
         },
         {wifi}},
        {"output that is not a proxy setting",
         [](MacMachine &m) {
        // The command itself succeeds, but the value is neither of the known ones. It must count
        // as a failed read, not as switched off.
        m.standins.scriptFor(u"networksetup"_s, {u"-getwebproxy"_s, lan}, "Enabled: Perhaps\n");
         },
         {lan}},
        {"the services cannot be listed",
         [](MacMachine &m) { m.standins.scriptFor(u"networksetup"_s, {u"-listallnetworkservices"_s}, "", 1); },
         {wifi, lan}},
        };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A new machine per case, so that scripted answers, recorded changes and the journal do
        // not carry over.
        MacMachine local;
        local.setServices({wifi, lan});
        testCase.script(local);
        LogCapture log;
        EXPECT_EQ(runTask(Proxy().startProxy(7890, {})).value, done(false));
        EXPECT_TRUE(log.contains(u"networksetup"_s, LogLevel::warning)) << log.dump().toStdString();
        for (const QString &service : {wifi, lan}) {
            // A failure at one service does not stop the others: when Wi-Fi cannot be read, the
            // LAN is still set and journalled, and the result is false all the same.
            const bool leftAlone = testCase.untouched.contains(service);
            EXPECT_EQ(local.sortedChangesOf(service).isEmpty(), leftAlone) << service.toStdString();
            // Only what was changed is in the journal.
            EXPECT_EQ(!local.journal.entry(service), leftAlone) << service.toStdString();
        }
    }
}

TEST_F(SystemProxyTest, aRestoreThatFailsKeepsItsRecordForTheNextTry)
{
    machine.setProxies(wifi, {.web = corporate});
    ASSERT_EQ(runTask(proxy.startProxy(7890, {})).value, done(true));
    // Breaks a single restore run of Wi-Fi. The LAN's runs are not affected.
    machine.standins.scriptFor(u"networksetup"_s, {u"-setwebproxy"_s, wifi, u"proxy.corp.example"_s, u"3128"_s}, "", 1);
    EXPECT_EQ(runTask(proxy.stopProxy(7890)).value, done(false));
    EXPECT_TRUE(machine.journal.entry(wifi));
    // Entries are dropped service by service. The LAN is restored and gone from the journal, while
    // the file stays for the sake of Wi-Fi.
    EXPECT_FALSE(machine.journal.entry(lan));
    ASSERT_TRUE(QFile::exists(machine.journalPath()));

    // Scripts the same run again, now without an error, so the second stop can finish from the
    // record that was kept.
    machine.standins.scriptFor(u"networksetup"_s, {u"-setwebproxy"_s, wifi, u"proxy.corp.example"_s, u"3128"_s}, "");
    EXPECT_EQ(runTask(proxy.stopProxy(7890)).value, done(true));
    EXPECT_FALSE(QFile::exists(machine.journalPath()));
}

// Having nothing to do counts as success, and no journal file may be left behind.
TEST_F(SystemProxyTest, noEnabledServiceRunsNothing)
{
    machine.setServices({}, {u"Wi-Fi"_s});
    EXPECT_EQ(runTask(proxy.startProxy(7890, {})).value, done(true));
    EXPECT_EQ(runTask(proxy.stopProxy(7890)).value, done(true));
    EXPECT_TRUE(machine.changes().isEmpty());
    EXPECT_FALSE(QFile::exists(machine.journalPath()));
}

TEST(SystemProxyListing, skipsTheHeaderEmptyLinesAndDisabledServices)
{
    // The header and the last name both contain asterisks that do not mark a disabled service.
    // Only an asterisk at the very start of a line does, so "Office *VPN*" has to come through
    // unchanged.
    const QString listing = u"An asterisk (*) denotes that a network service is disabled.\n"
                            "Wi-Fi\n"
                            "\n"
                            "*Thunderbolt Bridge\n"
                            "USB 10/100/1000 LAN\n"
                            "Office *VPN*\n"_s;
    EXPECT_EQ(Proxy::enabledServices(listing), QStringList({u"Wi-Fi"_s, u"USB 10/100/1000 LAN"_s, u"Office *VPN*"_s}));
}

TEST(SystemSettingsRecovery, aJournalLeftByAnUncleanRunIsRestoredBeforeAnythingElse)
{
    MacMachine machine;
    machine.setServices({wifi});
    machine.setProxies(wifi, {.web = corporate});
    ASSERT_EQ(runTask(Proxy().startProxy(7890, {})).value, done(true));
    const qsizetype afterStart = machine.changes().size();

    // The run ends without a stop; the next start finds the journal.
    common::SystemSettingsJournal nextRun(machine.journalPath());
    {
        // Puts the new journal object in place of the machine's for this block, the way a fresh
        // process would open the file left by the previous one.
        const common::ScopedInstance nextRunInstalled{nextRun};
        EXPECT_EQ(runTask(plugins::restoreAfterUncleanExit()).value, std::optional<bool>(true));
    }

    EXPECT_TRUE(machine.changes()
                    .mid(afterStart)
                    .contains(QStringList{u"-setwebproxy"_s, wifi, u"proxy.corp.example"_s, u"3128"_s}));
    EXPECT_FALSE(QFile::exists(machine.journalPath()));
    // A clean start does nothing at all.
    const qsizetype runs = machine.networksetupRuns().size();
    EXPECT_EQ(runTask(plugins::restoreAfterUncleanExit()).value, std::optional<bool>(true));
    // This list includes the reading runs as well as the changes, so an equal count shows that the
    // tool was not even queried.
    EXPECT_EQ(machine.networksetupRuns().size(), runs);
}

namespace {

// The contents of the journals set aside beside the journal, oldest first.
QList<QByteArray> rejectedJournals(const MacMachine &machine)
{
    // Matches the journal's own name followed by ".rejected-" and any ending. QDir::Time alone
    // lists the newest first, hence the added Reversed.
    const QFileInfo journal(machine.journalPath());
    QList<QByteArray> contents;
    for (const QFileInfo &file :
         QDir(journal.absolutePath())
             .entryInfoList({journal.fileName() + u".rejected-*"_s}, QDir::Files, QDir::Time | QDir::Reversed)) {
        // A file that cannot be opened still adds an empty entry, so the number of entries equals
        // the number of files found.
        QFile read(file.filePath());
        contents.append(read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray());
    }
    return contents;
}

// Replaces whatever the journal file held. The assertion needs a void function and, when it fails,
// leaves only this helper, not the calling test. The file is closed on return, so a reader sees
// the full content.
void writeJournal(const MacMachine &machine, const QByteArray &content)
{
    QFile file(machine.journalPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

TEST(SystemSettingsRecovery, everyRejectedJournalIsKeptUnderANameOfItsOwn)
{
    MacMachine machine;
    machine.setServices({u"Wi-Fi"_s});
    // A truncated object, plain text and an unknown version. They are rejected right after one
    // another, so a reused name would lose an earlier copy.
    const QList<QByteArray> damaged{"{\"version\":1,", "not a journal", "{\"version\":9}"};
    for (const QByteArray &content : damaged) {
        writeJournal(machine, content);
        common::SystemSettingsJournal nextRun(machine.journalPath());
        const common::ScopedInstance nextRunInstalled{nextRun};
        // Recovery gives true even though nothing was applied: setting a bad journal aside is not
        // a failure.
        EXPECT_EQ(runTask(plugins::restoreAfterUncleanExit()).value, std::optional<bool>(true));
    }
    QList<QByteArray> kept = rejectedJournals(machine);
    // Files written this quickly may share a modification time, so the order by time is not relied
    // on here.
    std::sort(kept.begin(), kept.end());
    QList<QByteArray> expected = damaged;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kept, expected);
    EXPECT_TRUE(machine.changes().isEmpty());
}

TEST_F(SystemProxyTest, theJournalsRemovalIsOnDiskBeforeTheStopIsReported)
{
    // The start runs before the observer exists, so its own flushes are not counted.
    ASSERT_EQ(runTask(proxy.startProxy(7890, {})).value, done(true));
    ASSERT_TRUE(QFile::exists(machine.journalPath()));
    // The directory flushes heard once the journal is gone.
    const QString directory = QFileInfo(machine.journalPath()).absolutePath();
    int flushedWithoutJournal = 0;
    // Counts a flush only if it is for the journal's directory and the file is already gone. A
    // flush made before the removal would not put the removal on disk.
    const common::ScopedFlushObserver observer([&](const QString &path) {
        flushedWithoutJournal += path == directory && !QFile::exists(machine.journalPath()) ? 1 : 0;
    });
    const auto stopped = runTask(proxy.stopProxy(7890));
    EXPECT_EQ(stopped.value, done(true));
    EXPECT_FALSE(QFile::exists(machine.journalPath()));
    EXPECT_EQ(flushedWithoutJournal, 1);
}

TEST(SystemSettingsRecovery, aCorruptOrForeignJournalIsLoggedAndNotApplied)
{
    const QByteArray valid = R"({"version":1,"user":%1,"services":{"Wi-Fi":{"dns":["192.168.1.1"],)"
                             R"("proxy":{"port":7890,"web":{"enabled":true,"server":"10.1.1.1","port":80},)"
                             R"("secureWeb":{"enabled":false,"server":"","port":0},)"
                             R"("socks":{"enabled":false,"server":"","port":0},"bypassDomains":[]}}}})";
    // Fills the user field with the current user's id, which recovery compares with the user it
    // runs as.
    const QByteArray mine = QString::fromUtf8(valid).arg(::getuid()).toUtf8();
    struct Case
    {
        const char *name;
        QByteArray content;
        // Owner of the file; -1 keeps this user.
        int owner;
        QString reason;
    };
    // Each case spoils one point of the valid text. The replacement of "port":80 touches just the
    // web proxy, since the entry's own port reads 7890 and does not match.
    const QList<Case> cases{
        {"not JSON", "{\"version\":1,\"user\":", -1, u"not a JSON object"_s},
        {"a port that is not one", QByteArray(mine).replace("\"port\":80", "\"port\":\"80\""), -1,
         u"\"port\" is not a whole number"_s},
        {"another version", QByteArray(mine).replace("\"version\":1", "\"version\":7"), -1, u"an unknown version"_s},
        {"written for another user", QString::fromUtf8(valid).arg(::getuid() + 1).toUtf8(), -1,
         u"written for another user"_s},
        {"a file of another user", mine, static_cast<int>(::getuid()) + 1, u"owned by another user"_s},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        MacMachine machine;
        machine.setServices({u"Wi-Fi"_s});
        {
            // The inner block closes the file, so its content is written out before the owner
            // changes and recovery reads it.
            QFile file(machine.journalPath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(testCase.content);
        }
        // A group of -1 tells chown to leave the group as it is. Without root the call fails and
        // that case is skipped.
        if (testCase.owner >= 0
            && ::chown(QFile::encodeName(machine.journalPath()).constData(), static_cast<uid_t>(testCase.owner),
                       static_cast<gid_t>(-1))
                   != 0) {
            // Only root can give a file away.
            continue;
        }
        LogCapture log;
        EXPECT_EQ(runTask(plugins::restoreAfterUncleanExit()).value, std::optional<bool>(true));
        EXPECT_TRUE(machine.changes().isEmpty());
        EXPECT_TRUE(log.contains(u"system settings journal not applied ("_s + testCase.reason, LogLevel::warning))
            << log.dump().toStdString();
        EXPECT_FALSE(QFile::exists(machine.journalPath()));
        // The rejected copy must match byte for byte, so the damaged content can still be
        // examined.
        EXPECT_EQ(rejectedJournals(machine), QList<QByteArray>{testCase.content});
    }
    // The valid form is applied (the cases differ from it in one point only).
    MacMachine machine;
    machine.setServices({u"Wi-Fi"_s});
    {
        QFile file(machine.journalPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(mine);
    }
    // Uses the same text the cases were derived from, which shows that they were rejected for
    // their one difference and not for something they share.
    EXPECT_EQ(runTask(plugins::restoreAfterUncleanExit()).value, std::optional<bool>(true));
    EXPECT_TRUE(machine.changes().contains(QStringList{u"-setwebproxy"_s, u"Wi-Fi"_s, u"10.1.1.1"_s, u"80"_s}));
    // The DNS servers go back to the journalled service, whatever carries
    // the default route now.
    EXPECT_TRUE(machine.changes().contains(QStringList{u"-setdnsservers"_s, u"Wi-Fi"_s, u"192.168.1.1"_s}));
    EXPECT_FALSE(QFile::exists(machine.journalPath()));
}
