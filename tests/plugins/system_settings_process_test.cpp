#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "mac_machine.h"
#include "task_runner.h"

using common::ProxySetting;
using testing_support::MacMachine;
using testing_support::waitUntil;
using namespace Qt::StringLiterals;

namespace {

const QString wifi = u"Wi-Fi"_s;
const QString ethernet = u"Belkin USB-C LAN"_s;

// One run of the application's start-up and system proxy start in a
// process of its own, with its application-support directory in `dataHome`.
class ProbeRun
{
public:
    explicit ProbeRun(const QString &dataHome)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_DATA_HOME"_s, dataHome);
        environment.insert(u"HOME"_s, dataHome);
        _process.setProcessEnvironment(environment);
        _process.start(QStringLiteral(QEL_SYSTEM_SETTINGS_PROBE), {u"7890"_s, u"localhost"_s, u"*.local"_s});
    }
    ~ProbeRun()
    {
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            _process.waitForFinished();
        }
    }

    // Waits until the proxy start has finished; gives what the probe printed.
    QString waitForStart()
    {
        waitUntil([&] {
            _output += QString::fromUtf8(_process.readAllStandardOutput());
            return _output.contains(u"started"_s) || _process.state() == QProcess::NotRunning;
        });
        return _output;
    }
    // Ends the process the hard way: nothing of it runs after the signal.
    void kill()
    {
        _process.kill();
        _process.waitForFinished();
    }

private:
    QProcess _process;
    QString _output;
};

} // namespace

TEST(SystemSettingsProcess, aKilledRunsChangesAreRestoredAtTheNextStartBeforeAnythingIsSet)
{
    MacMachine machine;
    machine.setServices({wifi, ethernet});
    machine.setProxies(wifi, {.web = {.enabled = true, .server = u"proxy.corp.example"_s, .port = 3128},
                              .bypassDomains = {u"*.corp.example"_s}});
    QTemporaryDir dataHome;
    const QString journal = dataHome.filePath(u"Qel/system_settings_journal.json"_s);

    {
        ProbeRun first(dataHome.path());
        EXPECT_EQ(first.waitForStart(), u"recovered 1\nstarted 1\n"_s);
        first.kill();
    }
    ASSERT_TRUE(QFile::exists(journal));
    const qsizetype firstRun = machine.changes().size();
    EXPECT_EQ(firstRun, 14);

    ProbeRun second(dataHome.path());
    EXPECT_EQ(second.waitForStart(), u"recovered 1\nstarted 1\n"_s);
    const QList<QStringList> changes = machine.changes().mid(firstRun);
    // The journalled values come back first (five runs for Wi-Fi, four for
    // the Ethernet service: a proxy without a server only gets its switch),
    // then the new start sets its seven runs per service.
    ASSERT_EQ(changes.size(), 9 + 14);
    QList<QStringList> restore = changes.mid(0, 9);
    std::sort(restore.begin(), restore.end());
    QList<QStringList> expected{
        {u"-setwebproxy"_s, wifi, u"proxy.corp.example"_s, u"3128"_s},
        {u"-setproxybypassdomains"_s, wifi, u"*.corp.example"_s},
        {u"-setwebproxystate"_s, wifi, u"on"_s},
        {u"-setsecurewebproxystate"_s, wifi, u"off"_s},
        {u"-setsocksfirewallproxystate"_s, wifi, u"off"_s},
        {u"-setproxybypassdomains"_s, ethernet, u"Empty"_s},
        {u"-setwebproxystate"_s, ethernet, u"off"_s},
        {u"-setsecurewebproxystate"_s, ethernet, u"off"_s},
        {u"-setsocksfirewallproxystate"_s, ethernet, u"off"_s},
    };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(restore, expected);
    for (const QStringList &run : changes.mid(9)) {
        EXPECT_TRUE(run.contains(u"on"_s) || run.contains(u"127.0.0.1"_s) || run.contains(u"localhost"_s))
            << run.join(u' ').toStdString();
    }
    EXPECT_TRUE(QFile::exists(journal));
}
