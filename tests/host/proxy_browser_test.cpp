// The browser launcher channel end to end: installations found in a test
// directory, a stand-in browser started, handed over to and quit for real.
#include <atomic>
#include <csignal>
#include <thread>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QVariantMap>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "browser_discovery.h"
#include "common/host_channels.h"
#include "common/method_channel.h"
#include "proxy_browser_bridge.h"
#include "serial_queue.h"
#include "task_runner.h"
#include "virtual_scheduler.h"

using namespace Qt::StringLiterals;
namespace names = common::host_channels;
using runner::ProxyBrowserKind;

namespace {

// The Linux system under a test directory; every blocking call fails the
// test when it comes on the main thread.
class OffMainThreadSystem final : public runner::BrowserSystem
{
public:
    explicit OffMainThreadSystem(runner::LinuxBrowserSystem::Options options) : _system(std::move(options)) { }

    std::optional<QString> installed(ProxyBrowserKind kind) override
    {
        _check("installed");
        // A job of the bridge's queue is asking: mark its end with a job of
        // the same queue, which runs once it has posted what it answers.
        auto *marker = new QObject;
        QMetaObject::invokeMethod(
            marker,
            [marker, ended = _lookingJobsEnded] {
            ++*ended;
            delete marker;
            },
            Qt::QueuedConnection);
        return _system.installed(kind);
    }
    QList<runner::ProxyBrowserRoot> roots(ProxyBrowserKind kind, const QString &executable) override
    {
        _check("roots");
        return _system.roots(kind, executable);
    }
    std::optional<QStringList> processArguments(int pid) override
    {
        _check("processArguments");
        return _system.processArguments(pid);
    }
    std::unique_ptr<runner::BrowserChild> spawn(const QString &executable, const QStringList &arguments) override
    {
        _check("spawn");
        return _system.spawn(executable, arguments);
    }
    bool terminate(const runner::ProxyBrowserRoot &root) override
    {
        _check("terminate");
        return _system.terminate(root);
    }

    // Jobs that looked for an installation and have ended since.
    [[nodiscard]] int lookingJobsEnded() const { return *_lookingJobsEnded; }

private:
    static void _check(const char *operation)
    {
        if (runner::onMainThread()) {
            ADD_FAILURE() << operation << " ran on the main thread";
        }
    }

    runner::LinuxBrowserSystem _system;
    std::shared_ptr<std::atomic_int> _lookingJobsEnded = std::make_shared<std::atomic_int>(0);
};

// One record a stand-in browser wrote at its start.
struct Record
{
    QString role;
    qint64 parent = 0;
    int argc = 0;
    QStringList arguments;
    QString fds;
    QString out;
    QString err;
    QString blocked;
    QString ignored;
};

class ProxyBrowserChannel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(_root.isValid());
        _options.installations = {
            {ProxyBrowserKind::chrome, {_chromeName, chromeBinary(), {u"google-chrome"_s}, u"google-chrome.desktop"_s}},
            {ProxyBrowserKind::edge, {_edgeName, edgeBinary(), {u"microsoft-edge"_s}, u"microsoft-edge.desktop"_s}},
        };
        _options.searchPath = QStringList{_root.filePath(u"bin"_s)};
        _options.dataDirs = QStringList{_root.filePath(u"share"_s)};
        QDir().mkpath(_root.filePath(u"bin"_s));
    }

    void TearDown() override
    {
        _bridge.reset();
        // Every stand-in browser still running from this test's directory ends.
        const auto standIns = [&] {
            QList<int> pids;
            for (const QString &entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
                const QString exe = QFile::symLinkTarget(u"/proc/"_s + entry + u"/exe"_s);
                if (!exe.isEmpty() && exe.startsWith(_root.path())) {
                    pids.append(entry.toInt());
                }
            }
            return pids;
        };
        for (const int pid : standIns()) {
            ::kill(pid, SIGKILL);
        }
        EXPECT_TRUE(testing_support::waitUntil([&] { return standIns().isEmpty(); }));
        for (QProcess *process : _userProcesses) {
            process->waitForFinished();
            delete process;
        }
    }

    QString chromeDir() const { return _root.filePath(u"opt/google/chrome"_s); }
    QString chromeBinary() const { return chromeDir() + u'/' + _chromeName; }
    QString edgeBinary() const { return edgeDir() + u'/' + _edgeName; }
    QString edgeDir() const { return _root.filePath(u"opt/microsoft/msedge"_s); }

    // Copies the stand-in browser to `path`.
    static void install(const QString &path, QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner
                                                                              | QFile::ExeOwner | QFile::ReadGroup
                                                                              | QFile::ExeGroup | QFile::ReadOther
                                                                              | QFile::ExeOther)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(QStringLiteral(QEL_FAKE_BROWSER), path));
        ASSERT_TRUE(QFile::setPermissions(path, permissions));
    }

    void start(runner::ProxyBrowserBridge::Options options = longConfirmation())
    {
        _bridge.reset();
        _system = std::make_shared<OffMainThreadSystem>(_options);
        _bridge = std::make_unique<runner::ProxyBrowserBridge>(_messenger, _system, options);
    }
    static runner::ProxyBrowserBridge::Options longConfirmation()
    {
        // A loaded machine may take its time to start a process.
        runner::ProxyBrowserBridge::Options options;
        options.launchConfirmation = std::chrono::seconds(10);
        return options;
    }

    common::MethodResult call(const QString &method, QVariant arguments = {})
    {
        const common::MethodChannel channel(names::proxyBrowser, &_messenger);
        auto outcome =
            testing_support::runTask(channel.invokeMethod(method, std::move(arguments)), std::chrono::seconds(30));
        EXPECT_TRUE(outcome.done) << method.toStdString();
        return outcome.value.value_or(common::MethodResult::error(u"not-done"_s));
    }
    QVariant launch(int port, const QString &kind = u"chrome"_s)
    {
        const common::MethodResult result =
            call(names::proxyBrowserLaunch, QVariantMap{{u"kind"_s, kind}, {u"port"_s, port}});
        if (result.value == QVariant(u"launched"_s)) {
            // The instance has settled once it has written down its pid.
            EXPECT_TRUE(testing_support::waitUntil([&] { return instanceRuns(); }));
        }
        return result.isSuccess() ? result.value : QVariant(result.code);
    }
    QVariant quit(const QString &kind = u"chrome"_s)
    {
        return call(names::proxyBrowserQuit, QVariantMap{{u"kind"_s, kind}}).value;
    }

    // A browser the user started, with the given arguments.
    qint64 startByUser(const QStringList &arguments)
    {
        auto *process = new QProcess;
        process->start(chromeBinary(), arguments);
        EXPECT_TRUE(process->waitForStarted());
        _userProcesses.append(process);
        EXPECT_TRUE(testing_support::waitUntil([&] { return QFile::exists(chromeDir() + u"/instance.pid"_s); }));
        return process->processId();
    }

    QList<Record> records() const
    {
        QList<Record> result;
        for (const QString &name :
             QDir(chromeDir()).entryList({u"record-*"_s}, QDir::Files, QDir::Time | QDir::Reversed)) {
            QFile file(chromeDir() + u'/' + name);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            Record record;
            for (const QByteArray &raw : file.readAll().split('\n')) {
                const QString line = QString::fromUtf8(raw);
                const QString key = line.section(u' ', 0, 0);
                const QString value = line.section(u' ', 1);
                if (key == u"role"_s) {
                    record.role = value;
                } else if (key == u"parent"_s) {
                    record.parent = value.toLongLong();
                } else if (key == u"argc"_s) {
                    record.argc = value.toInt();
                } else if (key == u"arg"_s) {
                    record.arguments.append(value);
                } else if (key == u"fds"_s) {
                    record.fds = value;
                } else if (key == u"stdout"_s) {
                    record.out = value;
                } else if (key == u"stderr"_s) {
                    record.err = value;
                } else if (key == u"blocked"_s) {
                    record.blocked = value;
                } else if (key == u"ignored"_s) {
                    record.ignored = value;
                }
            }
            result.append(record);
        }
        return result;
    }
    bool instanceRuns() const
    {
        QFile file(chromeDir() + u"/instance.pid"_s);
        if (!file.open(QIODevice::ReadOnly)) {
            return false;
        }
        return QFile::symLinkTarget(u"/proc/"_s + QString::fromUtf8(file.readAll().trimmed()) + u"/exe"_s)
               == chromeBinary();
    }

    // Names of this test's own, so that the stand-ins of tests running at the
    // same time on this machine are none of its browsers.
    static QString uniqueName(const char *binary)
    {
        static int counter = 0;
        return QLatin1StringView(binary) + u'-' + QString::number(::getpid()) + u'-' + QString::number(++counter);
    }

    QTemporaryDir _root;
    QString _chromeName = uniqueName("chrome");
    QString _edgeName = uniqueName("msedge");
    runner::LinuxBrowserSystem::Options _options;
    common::BinaryMessenger _messenger;
    std::shared_ptr<OffMainThreadSystem> _system;
    std::unique_ptr<runner::ProxyBrowserBridge> _bridge;
    QList<QProcess *> _userProcesses;
};

TEST_F(ProxyBrowserChannel, ArgumentErrorsAreAnsweredAtOnceInTheirOrder)
{
    start();
    const QString unsupported = u"Unsupported browser"_s;
    const QString invalidPort = u"Invalid SOCKS port"_s;
    const struct
    {
        const char *name;
        QString method;
        QVariant arguments;
        QString message;
    } cases[] = {
        {"launch without arguments", names::proxyBrowserLaunch, {}, unsupported},
        {"kind in another case", names::proxyBrowserLaunch, QVariantMap{{u"kind"_s, u"Chrome"_s}, {u"port"_s, 1080}},
         unsupported},
        {"kind not text", names::proxyBrowserLaunch, QVariantMap{{u"kind"_s, 1}, {u"port"_s, 1080}}, unsupported},
        {"both wrong", names::proxyBrowserLaunch, QVariantMap{{u"kind"_s, u"safari"_s}, {u"port"_s, 0}}, unsupported},
        {"quit without kind", names::proxyBrowserQuit, QVariantMap{}, unsupported},
        {"arguments not a map", names::proxyBrowserQuit, QVariantList{u"chrome"_s}, unsupported},
        {"port missing", names::proxyBrowserLaunch, QVariantMap{{u"kind"_s, u"chrome"_s}}, invalidPort},
        {"port true", names::proxyBrowserLaunch, QVariantMap{{u"kind"_s, u"chrome"_s}, {u"port"_s, true}}, invalidPort},
        {"port 0", names::proxyBrowserLaunch, QVariantMap{{u"kind"_s, u"chrome"_s}, {u"port"_s, 0}}, invalidPort},
        {"port 65536", names::proxyBrowserLaunch, QVariantMap{{u"kind"_s, u"edge"_s}, {u"port"_s, 65536}}, invalidPort},
        {"port 1080.5", names::proxyBrowserLaunch, QVariantMap{{u"kind"_s, u"chrome"_s}, {u"port"_s, 1080.5}},
         invalidPort},
        {"port as text", names::proxyBrowserLaunch, QVariantMap{{u"kind"_s, u"chrome"_s}, {u"port"_s, u"1080"_s}},
         invalidPort},
    };
    for (const auto &c : cases) {
        const common::MethodResult result = call(c.method, c.arguments);
        EXPECT_TRUE(result.isError()) << c.name;
        EXPECT_EQ(result.code, u"invalid_arguments"_s) << c.name;
        EXPECT_EQ(result.message, c.message) << c.name;
        EXPECT_FALSE(result.details.isValid()) << c.name;
    }
    // Accepted ports reach the launch, which finds no browser here.
    for (const QVariant &port : {QVariant(1), QVariant(65535), QVariant(1080.0), QVariant(qlonglong(443))}) {
        const common::MethodResult result =
            call(names::proxyBrowserLaunch, QVariantMap{{u"kind"_s, u"chrome"_s}, {u"port"_s, port}});
        EXPECT_EQ(result.code, u"launch_failed"_s) << port.toString().toStdString();
        EXPECT_EQ(result.message, u"Browser could not be launched"_s);
    }
    EXPECT_TRUE(call(u"open"_s).isNotImplemented());
}

TEST_F(ProxyBrowserChannel, DiscoverFindsTheFirstTrustedInstallation)
{
    start();
    const auto discovered = [&] { return call(names::proxyBrowserDiscover, u"ignored"_s).value; };
    EXPECT_FALSE(discovered().isValid());

    // Only Edge, found through its vendor's launcher script on PATH.
    install(edgeBinary());
    {
        QFile script(edgeDir() + u"/microsoft-edge"_s);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexec \"$(dirname \"$0\")/msedge\" \"$@\"\n");
    }
    _options.installations[ProxyBrowserKind::edge].optPath = _root.filePath(u"missing/"_s + _edgeName);
    ASSERT_TRUE(QFile::link(edgeDir() + u"/microsoft-edge"_s, _root.filePath(u"bin/microsoft-edge"_s)));
    start();
    EXPECT_EQ(discovered(), QVariant(QVariantMap{{u"kind"_s, u"edge"_s}, {u"name"_s, u"Microsoft Edge"_s}}));

    // Chrome comes first once it is installed; here through its desktop entry.
    const QString elsewhere = _root.filePath(u"apps/"_s + _chromeName);
    install(elsewhere);
    _options.installations[ProxyBrowserKind::chrome].optPath = _root.filePath(u"missing/"_s + _chromeName);
    QDir().mkpath(_root.filePath(u"share/applications"_s));
    {
        QFile entry(_root.filePath(u"share/applications/google-chrome.desktop"_s));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nName=Chrome\nExec=\"" + elsewhere.toUtf8() + "\" %U\n");
    }
    start();
    EXPECT_EQ(discovered(), QVariant(QVariantMap{{u"kind"_s, u"chrome"_s}, {u"name"_s, u"Google Chrome"_s}}));
}

TEST_F(ProxyBrowserChannel, AnUnsafeBinaryIsNotInstalledAndIsNeverStarted)
{
    const struct
    {
        const char *name;
        QFile::Permissions permissions;
    } cases[] = {
        {"world-writable",
         QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::WriteOther | QFile::ExeOther},
        {"group-writable", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::WriteGroup},
        {"not executable", QFile::ReadOwner | QFile::WriteOwner},
    };
    for (const auto &c : cases) {
        install(chromeBinary(), c.permissions);
        start();
        EXPECT_FALSE(call(names::proxyBrowserDiscover).value.isValid()) << c.name;
        EXPECT_EQ(launch(1080), QVariant(u"launch_failed"_s)) << c.name;
        EXPECT_TRUE(records().isEmpty()) << c.name;
    }
    // A directory in the binary's place.
    QFile::remove(chromeBinary());
    QDir().mkpath(chromeBinary());
    start();
    EXPECT_FALSE(call(names::proxyBrowserDiscover).value.isValid());
}

TEST_F(ProxyBrowserChannel, LaunchStartsOneInstanceReusesItAndQuitsIt)
{
    install(chromeBinary());
    start();

    EXPECT_EQ(launch(1080), QVariant(u"launched"_s));
    QList<Record> started = records();
    ASSERT_EQ(started.size(), 1);
    const Record &first = started.front();
    EXPECT_EQ(first.role, u"instance"_s);
    // Exactly the five arguments, straight from us, no shell in between.
    EXPECT_EQ(first.argc, 6);
    EXPECT_EQ(first.arguments, runner::ProxyBrowserPolicy::arguments(1080));
    EXPECT_EQ(first.parent, QCoreApplication::applicationPid());
    EXPECT_EQ(first.fds, u"0 1 2"_s);
    EXPECT_EQ(first.out, u"/dev/null"_s);
    EXPECT_EQ(first.err, u"/dev/null"_s);
    EXPECT_EQ(first.blocked, u"0000000000000000"_s);
    // Signals 1 to 31 at their defaults; the C library keeps its own
    // real-time signals out of every full set.
    EXPECT_EQ(first.ignored.toULongLong(nullptr, 16) & 0x7FFFFFFFU, 0U) << first.ignored.toStdString();

    // The same port again: the new process hands over to our instance and exits.
    EXPECT_EQ(launch(1080), QVariant(u"launched"_s));
    started = records();
    ASSERT_EQ(started.size(), 2);
    EXPECT_EQ(started.back().role, u"handover"_s);

    // Another port needs the browser restarted; nothing is started.
    EXPECT_EQ(launch(1081), QVariant(u"needsRestart"_s));
    EXPECT_EQ(records().size(), 2);

    EXPECT_EQ(quit(), QVariant(true));
    EXPECT_FALSE(instanceRuns());
    // Nothing runs any more: quit answers true at once.
    EXPECT_EQ(quit(), QVariant(true));

    EXPECT_EQ(launch(1081), QVariant(u"launched"_s));
    EXPECT_EQ(records().size(), 3);
    EXPECT_EQ(records().back().arguments.front(), u"--proxy-server=socks5://127.0.0.1:1081"_s);
}

TEST_F(ProxyBrowserChannel, AHandoverThatFailsIsNotConfirmed)
{
    install(chromeBinary());
    start();
    ASSERT_EQ(launch(1080), QVariant(u"launched"_s));
    QFile(chromeDir() + u"/handover-fails"_s).open(QIODevice::WriteOnly);
    EXPECT_EQ(launch(1080), QVariant(u"needsRestart"_s));
}

TEST_F(ProxyBrowserChannel, TheUsersOwnBrowserIsNeverReusedButMayBeQuit)
{
    install(chromeBinary());
    start();
    startByUser({});
    EXPECT_EQ(launch(1080), QVariant(u"needsRestart"_s));
    EXPECT_EQ(records().size(), 1);

    EXPECT_EQ(quit(), QVariant(true));
    EXPECT_EQ(launch(1080), QVariant(u"launched"_s));
    EXPECT_EQ(records().size(), 2);
}

TEST_F(ProxyBrowserChannel, ProtectedOrUnknownInstancesAreNeitherReusedNorQuit)
{
    const struct
    {
        const char *name;
        QStringList arguments;
        bool fromElsewhere;
    } cases[] = {
        {"remote debugging", {u"--remote-debugging-port=0"_s}, false},
        {"own data directory", {u"--user-data-dir"_s, u"/tmp/p"_s}, false},
        {"headless", {u"--headless"_s}, false},
        {"a copy from another place", {}, true},
    };
    for (const auto &c : cases) {
        install(chromeBinary());
        if (c.fromElsewhere) {
            // The copy the user runs is the one under /opt; the installed one is on PATH.
            const QString other = _root.filePath(u"other/"_s + _chromeName);
            install(other);
            _options.installations[ProxyBrowserKind::chrome].optPath = other;
        }
        start();
        const qint64 pid = startByUser(c.arguments);
        EXPECT_EQ(quit(), QVariant(false)) << c.name;
        EXPECT_EQ(launch(1080), QVariant(u"needsRestart"_s)) << c.name;
        EXPECT_EQ(::kill(static_cast<pid_t>(pid), 0), 0) << c.name << ": was asked to quit";
        TearDown();
        _userProcesses.clear();
        _options.installations[ProxyBrowserKind::chrome].optPath = chromeBinary();
        QFile::remove(chromeDir() + u"/instance.pid"_s);
        for (const QString &name : QDir(chromeDir()).entryList({u"record-*"_s})) {
            QFile::remove(chromeDir() + u'/' + name);
        }
    }
}

// A browser that exits while its process entry is read: the kernel drops its
// memory first, so its arguments read empty and its binary link goes. A
// table of processes of our own, whose arguments come through a pipe, holds
// the read until the "exit" has happened.
TEST_F(ProxyBrowserChannel, ABrowserEndingWhileItIsReadIsGoneNotUnknown)
{
    const QString procRoot = _root.filePath(u"proc"_s);
    const QString entry = procRoot + u"/4242"_s;
    ASSERT_TRUE(QDir().mkpath(entry));
    {
        QFile boot(procRoot + u"/stat"_s);
        ASSERT_TRUE(boot.open(QIODevice::WriteOnly));
        boot.write("cpu  1 2 3 4\nbtime 1767225600\n");
        QFile stat(entry + u"/stat"_s);
        ASSERT_TRUE(stat.open(QIODevice::WriteOnly));
        stat.write("4242 (chrome) S 1 4242 4242 0 -1 4194560 0 0 0 0 0 0 0 0 20 0 1 0 12345 0 0 "
                   "18446744073709551615 0 0 0 0 0 0 0 0 0 0 0 0 17 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
    }
    const QByteArray exeLink = QFile::encodeName(entry + u"/exe"_s);
    const QByteArray cmdline = QFile::encodeName(entry + u"/cmdline"_s);
    ASSERT_EQ(::mkfifo(cmdline.constData(), 0600), 0);
    _options.procRoot = procRoot;
    runner::LinuxBrowserSystem system(_options);

    for (const bool ends : {true, false}) {
        ::unlink(exeLink.constData());
        ASSERT_EQ(::symlink(QFile::encodeName(chromeBinary()).constData(), exeLink.constData()), 0);
        QList<runner::ProxyBrowserRoot> roots;
        std::thread reader([&] { roots = system.roots(ProxyBrowserKind::chrome, chromeBinary()); });
        // The pipe's end opens once the reader has opened the other, and the
        // reader's read ends when it closes.
        int writer = -1;
        const bool opened = testing_support::waitUntil([&] {
            writer = ::open(cmdline.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return writer >= 0;
        });
        if (opened) {
            if (ends) {
                ::unlink(exeLink.constData());
            }
            ::close(writer);
        }
        reader.join();
        ASSERT_TRUE(opened);
        if (ends) {
            EXPECT_TRUE(roots.isEmpty());
        } else {
            // Still there, its arguments unreadable: an instance nobody may touch.
            ASSERT_EQ(roots.size(), 1);
            EXPECT_EQ(roots.front().pid, 4242);
            EXPECT_FALSE(roots.front().argumentsKnown);
        }
    }
}

TEST_F(ProxyBrowserChannel, QuitGivesUpOnABrowserThatDoesNotEnd)
{
    install(chromeBinary());
    QFile(chromeDir() + u"/ignore-term"_s).open(QIODevice::WriteOnly);
    start();
    ASSERT_EQ(launch(1080), QVariant(u"launched"_s));

    testing_support::ScopedVirtualTime time;
    const common::MethodChannel channel(names::proxyBrowser, &_messenger);
    auto watched =
        testing_support::watch(channel.invokeMethod(names::proxyBrowserQuit, QVariantMap{{u"kind"_s, u"chrome"_s}}));
    // The first look, and the first poll timer, come from the queue.
    ASSERT_TRUE(testing_support::waitUntil([&] { return time->pendingCount() >= 2; }));
    time->advance(std::chrono::milliseconds(14900));
    // The last poll fired looks again, then arms its successor beside the
    // give-up timer or ends the wait: either shows that the look is done.
    ASSERT_TRUE(testing_support::waitUntil([&] { return watched.done() || time->pendingCount() >= 2; }));
    EXPECT_FALSE(watched.done());
    ASSERT_TRUE(testing_support::waitUntil([&] {
        time->advance(std::chrono::milliseconds(100));
        return watched.done();
    }));
    EXPECT_GE(time->nowMs() - 1'767'225'600'000, 15000);
    EXPECT_EQ(watched.outcome().value->value, QVariant(false));
    EXPECT_TRUE(instanceRuns());
}

TEST_F(ProxyBrowserChannel, NoReplyAfterDeactivation)
{
    install(chromeBinary());
    start();
    const common::MethodChannel channel(names::proxyBrowser, &_messenger);
    bool replied = false;
    auto watched = testing_support::watch(channel.invokeMethod(names::proxyBrowserDiscover));
    // The call reaches the bridge, which queues the discovery.
    testing_support::VirtualScheduler::flushEvents();
    _bridge->deactivate();
    // Once the discovery has ended on the queue its answer is on the main
    // thread's queue, where the posted events now run.
    ASSERT_TRUE(testing_support::waitUntil([&] { return _system->lookingJobsEnded() >= 1; }));
    testing_support::VirtualScheduler::flushEvents();
    if (watched.done()) {
        replied = watched.outcome().value->isSuccess();
    }
    EXPECT_FALSE(replied);
    EXPECT_FALSE(_messenger.hasHandler(names::proxyBrowser));
}

} // namespace
