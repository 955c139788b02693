// The host's shell: termination requests, the window staying open, reopen
// and launch at login as an XDG autostart entry.
#include <csignal>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "common/auto_launch.h"
#include "common/debouncer.h"
#include "common/future_ext.h"
#include "common/host_channels.h"
#include "common/method_channel.h"
#include "launch_at_login.h"
#include "task_runner.h"
#include "virtual_scheduler.h"

using namespace Qt::StringLiterals;
namespace names = common::host_channels;

namespace {

// The shell in its own process, read line by line.
class ShellProcess
{
public:
    // Starts the probe without a display and returns only once it has printed "ready", so a test
    // can send commands or signals at once. A failed start makes the line read empty, which fails
    // the expectation here.
    explicit ShellProcess(bool withHandler)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        _process.setProcessEnvironment(environment);
        // Standard output carries the answers alone. With the error channel merged in, a warning
        // printed by the shell would be read as the answer to a command.
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start(QStringLiteral(QEL_HOST_SHELL_PROBE), withHandler ? QStringList{u"--handler"_s} : QStringList{});
        EXPECT_EQ(nextLine(), "ready");
    }
    // Ends a shell that the test left running, as those tests do that never send "exit", and waits
    // until it is gone.
    ~ShellProcess()
    {
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            _process.waitForFinished();
        }
    }
    ShellProcess(const ShellProcess &) = delete;
    ShellProcess &operator=(const ShellProcess &) = delete;

    // QProcess only buffers the bytes here; they go out while its events are processed, which
    // happens during the next wait for a line or for the end.
    void send(const QByteArray &command) { _process.write(command + '\n'); }
    // Only to the shell: a shell that already ended has no id, and a signal
    // to id 0 would reach the whole process group, the test runner included.
    void signal(int number)
    {
        const auto pid = static_cast<pid_t>(_process.processId());
        // The assertion leaves only this method: the test goes on and fails again at its next
        // expectation.
        ASSERT_GT(pid, 0) << "the shell is not running";
        ::kill(pid, number);
    }

    // Gives the next line without its line break, or an empty array when the shell ended or the
    // wait ran out with no line to read. Tests therefore compare with a non-empty text.
    QByteArray nextLine()
    {
        testing_support::waitUntil([&] { return _process.canReadLine() || _process.state() == QProcess::NotRunning; });
        return _process.readLine().trimmed();
    }
    // What it printed before it ended, and how it ended.
    QByteArray finish(int *exitCode)
    {
        // An end by a signal is reported as -1, which keeps it apart from a program that exits by
        // itself with a code such as 143.
        testing_support::waitUntil([&] { return _process.state() == QProcess::NotRunning; });
        *exitCode = _process.exitStatus() == QProcess::NormalExit ? _process.exitCode() : -1;
        return _process.readAllStandardOutput();
    }

private:
    QProcess _process;
};

TEST(HostShell, EveryQuitRequestBecomesOneShouldTerminateAndOnlyTheApplicationEnds)
{
    ShellProcess shell(true);
    // Each answer is read before the next request goes out, so every request has to produce a line
    // of its own and none can be merged with its neighbour.
    shell.signal(SIGTERM);
    EXPECT_EQ(shell.nextLine(), "shouldTerminate");
    shell.send("quit");
    EXPECT_EQ(shell.nextLine(), "shouldTerminate");
    shell.signal(SIGHUP);
    EXPECT_EQ(shell.nextLine(), "shouldTerminate");
    shell.signal(SIGINT);
    EXPECT_EQ(shell.nextLine(), "shouldTerminate");
    // Still running: it answers, and ends only through the application's exit.
    shell.send("state");
    EXPECT_EQ(shell.nextLine(), "visible");
    shell.send("exit 7");
    int exitCode = 0;
    // Nothing may be left to read: a request reported twice would show up here as a surplus
    // "shouldTerminate".
    EXPECT_EQ(shell.finish(&exitCode), "");
    EXPECT_EQ(exitCode, 7);
}

TEST(HostShell, ASignalWithNobodyToRunTheExitEndsTheProgramAsTheSignalWould)
{
    // The codes are 128 plus the signal's number: 15 gives 143, 2 gives 130 and 1 gives 129. They
    // are real exit codes, since finish would give -1 for a process killed by the signal itself.
    for (const auto &[signal, expected] : {std::pair{SIGTERM, 143}, std::pair{SIGINT, 130}, std::pair{SIGHUP, 129}}) {
        ShellProcess shell(false);
        shell.signal(signal);
        int exitCode = 0;
        shell.finish(&exitCode);
        EXPECT_EQ(exitCode, expected) << "signal " << signal;
    }
}

TEST(HostShell, AQuitEventWithNobodyToRunTheExitIsRefused)
{
    ShellProcess shell(false);
    shell.send("quit");
    shell.send("state");
    // The refused quit prints nothing, so the first line is already the answer to "state". Had the
    // shell ended instead, the line would be empty.
    EXPECT_EQ(shell.nextLine(), "visible");
}

TEST(HostShell, ClosingTheWindowKeepsRunningAndReopenShowsIt)
{
    ShellProcess shell(true);
    shell.send("close");
    shell.send("state");
    EXPECT_EQ(shell.nextLine(), "hidden");
    shell.send("reopen");
    shell.send("state");
    EXPECT_EQ(shell.nextLine(), "visible");
    // A second reopen with the window visible changes nothing.
    shell.send("reopen");
    shell.send("state");
    EXPECT_EQ(shell.nextLine(), "visible");
}

// Two layers of escaping add up. Inside the quotes a backslash goes before each quote, dollar
// sign, backtick and backslash, then the entry's string format doubles every backslash: one
// backslash in the path ends up as four, a dollar sign gets two before it. A percent sign is
// doubled because it would start a field code.
TEST(LaunchAtLogin, ExecArgumentIsQuotedAndEscaped)
{
    const struct
    {
        QString program;
        // Empty when the path holds a line break, which a one-line value cannot carry.
        std::optional<QString> exec;
    } cases[] = {
        {u"/usr/bin/qel"_s, u"\"/usr/bin/qel\""_s},
        {u"/home/a b/Qel"_s, u"\"/home/a b/Qel\""_s},
        {u"/opt/100%/Qel"_s, u"\"/opt/100%%/Qel\""_s},
        {u"/x/\"$`y/Qel"_s, u"\"/x/\\\\\"\\\\$\\\\`y/Qel\""_s},
        {u"/x\\y"_s, u"\"/x\\\\\\\\y\""_s},
        {u"/a\nb"_s, std::nullopt},
        {u"/a\rb"_s, std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(runner::desktopExecArgument(c.program), c.exec) << c.program.toStdString();
    }
}

class LaunchAtLoginChannel : public ::testing::Test
{
protected:
    common::MethodResult call(const QString &method, QVariant arguments = {})
    {
        const common::MethodChannel channel(names::launchAtLogin, &_messenger);
        auto outcome = testing_support::runTask(channel.invokeMethod(method, std::move(arguments)));
        EXPECT_TRUE(outcome.done);
        // The failed expectation above does not stop the test, so a call that never finished
        // yields an error result that no success check accepts.
        return outcome.value.value_or(common::MethodResult::error(u"not-done"_s));
    }
    common::MethodResult setEnabled(QVariant value)
    {
        return call(names::launchAtLoginSetEnabled, QVariantMap{{names::launchAtLoginEnabledKey, std::move(value)}});
    }
    // The object is a temporary that is gone when this returns, so the handler it registers has to
    // hold the paths itself. A test may call this again to serve another program.
    void serve(const QString &program) { runner::LaunchAtLogin(_autostart, program).serve(_messenger); }

    QTemporaryDir _home;
    // Built from the member above, as the entry's path is from this one, so their order must stay.
    // Only the path is made: the directory does not exist until something creates it.
    QString _autostart = _home.filePath(u"config/autostart"_s);
    QString _entry = _autostart + u"/qel.desktop"_s;
    common::BinaryMessenger _messenger;
};

TEST_F(LaunchAtLoginChannel, RoundTripWritesAnEntryThatStartsTheProgram)
{
    serve(u"/opt/my apps/50% off/Qel"_s);
    EXPECT_EQ(call(names::launchAtLoginIsEnabled).value, QVariant(false));

    const common::MethodResult set = setEnabled(true);
    EXPECT_TRUE(set.isSuccess());
    EXPECT_FALSE(set.value.isValid());
    EXPECT_EQ(call(names::launchAtLoginIsEnabled).value, QVariant(true));
    QFile entry(_entry);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray content = entry.readAll();
    EXPECT_TRUE(content.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(content.contains("\nType=Application\n"));
    EXPECT_TRUE(content.contains("\nExec=\"/opt/my apps/50%% off/Qel\"\n"));
    entry.close();
    // Nothing but the entry is left behind.
    EXPECT_EQ(QDir(_autostart).entryList(QDir::Files | QDir::Hidden), QStringList{u"qel.desktop"_s});

    EXPECT_TRUE(setEnabled(false).isSuccess());
    EXPECT_FALSE(QFile::exists(_entry));
    EXPECT_EQ(call(names::launchAtLoginIsEnabled).value, QVariant(false));
    // Removing what is not there is no failure.
    EXPECT_TRUE(setEnabled(false).isSuccess());
}

TEST_F(LaunchAtLoginChannel, AHiddenEntryIsNotRegistered)
{
    serve(u"/usr/bin/qel"_s);
    QDir().mkpath(_autostart);
    QFile entry(_entry);
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nExec=qel\nHidden=true\n");
    // Closing writes out what QFile still buffers, so the query below reads the whole entry.
    entry.close();
    EXPECT_EQ(call(names::launchAtLoginIsEnabled).value, QVariant(false));
    // Enabling again replaces it with a visible one.
    EXPECT_TRUE(setEnabled(true).isSuccess());
    EXPECT_EQ(call(names::launchAtLoginIsEnabled).value, QVariant(true));
}

TEST_F(LaunchAtLoginChannel, FailuresAreAnsweredAsErrors)
{
    // A path with a line break cannot be written.
    serve(u"/tmp/a\nExec=evil"_s);
    // Written as it stands, the path would put a second line, "Exec=evil", into the entry.
    common::MethodResult refused = setEnabled(true);
    EXPECT_TRUE(refused.isError());
    EXPECT_EQ(refused.code, names::launchAtLoginFailed);
    EXPECT_FALSE(QFile::exists(_entry));

    // The autostart directory cannot be made: a file stands in its place.
    serve(u"/usr/bin/qel"_s);
    QDir().mkpath(_home.filePath(u"config"_s));
    QFile blocker(_autostart);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const common::MethodResult unwritable = setEnabled(true);
    EXPECT_EQ(unwritable.code, names::launchAtLoginFailed);
    EXPECT_FALSE(unwritable.message.isEmpty());

    // The entry cannot be removed: a non-empty directory has its name.
    ASSERT_TRUE(QFile::remove(_autostart));
    // This makes a directory named qel.desktop with another inside. Neither removing a file nor
    // removing an empty directory works on it, whatever rights the test runs with.
    ASSERT_TRUE(QDir().mkpath(_entry + u"/inside"_s));
    EXPECT_EQ(setEnabled(false).code, names::launchAtLoginFailed);
}

TEST_F(LaunchAtLoginChannel, OtherArgumentsChangeNothingAndOtherMethodsAreNotImplemented)
{
    serve(u"/usr/bin/qel"_s);
    // The text "true" is the telling case: QVariant would convert it to a true boolean, so the
    // handler has to look at the value's type before it acts.
    for (const QVariant &arguments : {QVariant(), QVariant(true), QVariant(QVariantMap{{u"other"_s, true}}),
                                      QVariant(QVariantMap{{names::launchAtLoginEnabledKey, u"true"_s}})}) {
        const common::MethodResult result = call(names::launchAtLoginSetEnabled, arguments);
        EXPECT_TRUE(result.isSuccess());
        EXPECT_FALSE(result.value.isValid());
    }
    EXPECT_FALSE(QFile::exists(_entry));
    EXPECT_TRUE(call(u"launchNow"_s).isNotImplemented());
}

} // namespace

TEST(LaunchAtLogin, ThreeTogglesWithinTheDebounceWriteOneEntryThatReadsBack)
{
    // Declared first, so virtual time outlasts the debouncer and everything else here that may
    // hold a timer.
    testing_support::ScopedVirtualTime time;
    common::Debouncer debouncer;
    QTemporaryDir home;
    const runner::LaunchAtLogin entry(home.filePath(u"autostart"_s), u"/usr/bin/qel"_s);
    // The host's handler, counting the changes it makes.
    int changes = 0;
    common::BinaryMessenger messenger;
    common::MethodChannel(names::launchAtLogin, &messenger)
        .setMethodCallHandler([&](const common::MethodCall &call, const common::ReplyCallback &reply) {
            if (call.method == names::launchAtLoginIsEnabled) {
                reply(common::MethodResult::success(entry.isEnabled()));
                return;
            }
            ++changes;
            // An empty result stands for success.
            EXPECT_FALSE(entry.setEnabled(call.arguments.toMap().value(names::launchAtLoginEnabledKey).toBool()));
            reply(common::MethodResult::success());
        });
    const common::AutoLaunch autoLaunch(&messenger);

    // The window manager hands each toggle to the debouncer (key autoLaunch).
    for (const bool wanted : {true, false, true}) {
        // The toggles come at 0, 200 and 400 ms, each replacing the one still waiting. The wish is
        // captured by value because the callback runs after its loop turn has ended.
        debouncer.call(FunctionTag::autoLaunch,
                       [&autoLaunch, wanted] { common::detach(autoLaunch.updateStatus(wanted)); });
        time->advance(std::chrono::milliseconds(200));
    }
    // The clock stands at 600 ms and moves to 1000, which is 600 ms after the last toggle.
    time->advance(std::chrono::milliseconds(400));
    ASSERT_TRUE(testing_support::waitUntil([&] { return changes == 1; }));
    EXPECT_TRUE(QFile::exists(entry.entryPath()));
    EXPECT_TRUE(*testing_support::runTask(autoLaunch.isEnable()).value);

    // The same wish again changes nothing.
    debouncer.call(FunctionTag::autoLaunch, [&autoLaunch] { common::detach(autoLaunch.updateStatus(true)); });
    time->advance(std::chrono::milliseconds(600));
    // No change is expected, so there is nothing to wait for. Running the posted events gives an
    // unwanted write its chance to be counted before the check.
    testing_support::VirtualScheduler::flushEvents();
    EXPECT_TRUE(*testing_support::runTask(autoLaunch.isEnable()).value);
    EXPECT_EQ(changes, 1);
}
