// The orderly exit of a real process whose DNS restore hangs: it still ends
// within 3 s, and the system proxy and the core were cleared on the way.
#include <csignal>

#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>

#include <gtest/gtest.h>

#include "command_standins.h"
#include "standin_harness.h"
#include "task_runner.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

bool isAlive(long long pid)
{
    return ::kill(static_cast<pid_t>(pid), 0) == 0;
}

TEST(ExitProcess, aHangingDnsRestoreStillEndsWithinThreeSecondsAfterTheProxyAndCoreSteps)
{
    standin::StandinHarness harness;
    ASSERT_TRUE(harness.isValid());
    testing_support::CommandStandins commands{{u"networksetup"_s, u"route"_s}};
    commands.script(u"networksetup"_s,
                    "An asterisk (*) denotes that a network service is disabled.\nWi-Fi\n*Bluetooth PAN\n");
    // `route` is the first command of the DNS restore: it never answers in time.
    commands.delay(u"route"_s, 10s);

    QProcess probe;
    QProcessEnvironment environment = harness.environment();
    environment.insert(u"PATH"_s, qEnvironmentVariable("PATH"));
    environment.insert(u"QEL_STANDIN_DIR"_s, qEnvironmentVariable("QEL_STANDIN_DIR"));
    // The application's log lines on its standard error.
    environment.insert(u"QT_LOGGING_RULES"_s, u"app.debug=true"_s);
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(QEL_EXIT_PROBE),
                {harness.homeDir(), harness.socketPath(), standin::StandinHarness::corePath()});
    ASSERT_TRUE(probe.waitForStarted());
    ASSERT_TRUE(
        testing_support::waitUntil([&] { return probe.canReadLine() || probe.state() == QProcess::NotRunning; }));
    ASSERT_EQ(probe.readLine().trimmed(), "probe: exiting") << probe.readAllStandardError().toStdString();
    QElapsedTimer exit;
    exit.start();
    ASSERT_TRUE(probe.waitForFinished(10000));
    const qint64 elapsed = exit.elapsed();
    const QString log = QString::fromUtf8(probe.readAllStandardError());
    EXPECT_LT(elapsed, 3000) << log.toStdString();
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0);

    // The system proxy step asked for the services to give back.
    QStringList networksetup;
    for (const auto &call : commands.callsOf(u"networksetup"_s)) {
        networksetup.append(call.arguments.join(u' '));
    }
    EXPECT_TRUE(networksetup.contains(u"-listallnetworkservices"_s)) << networksetup.join(u" | ").toStdString();
    EXPECT_TRUE(log.contains(u"exit step systemProxy"_s));
    // The DNS restore ran; the core and its socket went after it.
    EXPECT_TRUE(log.contains(u"exit step dns"_s)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"exit step core"_s));
    EXPECT_FALSE(QFileInfo::exists(harness.socketPath()));
    long long corePid = 0;
    for (const auto &record : harness.records()) {
        if (record.value("note", std::string()) == "started") {
            corePid = record.value("pid", 0LL);
        }
    }
    ASSERT_NE(corePid, 0);
    EXPECT_TRUE(testing_support::waitUntil([&] { return !isAlive(corePid); }, 2s));
}

} // namespace
