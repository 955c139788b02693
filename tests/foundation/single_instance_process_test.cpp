/*
 * Starts the lock probe and the real program as separate processes and checks how a second start
 * ends: at once, with exit code 0, a line in the boot log and no file of the first instance
 * changed. Start-ups that cannot get their lock or socket must end with code 1 and a FATAL line
 * instead. ProbeEnvironment points the processes at private directories, and snapshot, taken
 * before and after the second start, shows whether anything below the application's home was
 * touched.
 */
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QMap>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "foundation_fixture.h"
#include "frozen_process.h"

using namespace Qt::StringLiterals;
using foundation_testing::readAll;
using foundation_testing::writeAll;

namespace {

// Every file below `directory` with its content and its change and
// modification times in nanoseconds.
QMap<QString, QByteArray> snapshot(const QString &directory)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(directory, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Zeroed first, so a file that vanishes before lstat is recorded with zero times. lstat
        // reads a link itself, not its target.
        struct stat info
        { };
        ::lstat(QFile::encodeName(path).constData(), &info);
        // The times stand beside the content so that rewriting a file with the same bytes still
        // shows. The change time catches a rewrite whose modification time was set back.
        files.insert(path, readAll(path) + "|" + QByteArray::number(qint64(info.st_mtim.tv_sec)) + "."
                               + QByteArray::number(qint64(info.st_mtim.tv_nsec)) + "|"
                               + QByteArray::number(qint64(info.st_ctim.tv_sec)) + "."
                               + QByteArray::number(qint64(info.st_ctim.tv_nsec)));
    }
    return files;
}

class ProbeEnvironment
{
public:
    ProbeEnvironment()
    {
        QDir().mkpath(dataHome());
        QDir().mkpath(runtimeDir());
        // Owner-only, as the XDG specification asks of a runtime directory.
        QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_s, _root.filePath(u"home"_s));
        environment.insert(u"XDG_DATA_HOME"_s, dataHome());
        environment.insert(u"XDG_CACHE_HOME"_s, _root.filePath(u"cache"_s));
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtimeDir());
    }

    [[nodiscard]] QString dataHome() const { return _root.filePath(u"data"_s); }
    [[nodiscard]] QString runtimeDir() const { return _root.filePath(u"runtime"_s); }
    [[nodiscard]] QString appHome() const { return dataHome() + u"/Qel"_s; }
    [[nodiscard]] QString root() const { return _root.path(); }
    [[nodiscard]] QString bootLog() const
    {
        // The log lies under the runtime directory and not under appHome, so the line a second
        // instance writes does not show in a snapshot.
        return QString::fromUtf8(readAll(runtimeDir() + u"/qel/qel_startup.log"_s));
    }

    void start(QProcess &process, const QString &program = QStringLiteral(QEL_SINGLE_INSTANCE_PROBE)) const
    {
        // The process gets the environment as it stands now: a test must insert its variables
        // before calling start.
        process.setProcessEnvironment(environment);
        process.start(program, {});
    }

    QProcessEnvironment environment;

private:
    // Removes the directories when destroyed. The tests declare the environment before their
    // processes, so the QProcess objects are gone by then.
    QTemporaryDir _root;
};

} // namespace

TEST(SingleInstanceProcess, secondInstanceExitsAtOnceWithZeroAndTouchesNoFileOfTheFirst)
{
    ProbeEnvironment env;
    QProcess first;
    env.start(first);
    // The probe prints only after taking the lock, so its first output means that the lock is
    // held.
    ASSERT_TRUE(first.waitForReadyRead(20000)) << first.readAllStandardError().constData();
    EXPECT_EQ(first.readAllStandardOutput().trimmed(), QByteArray("locked"));
    const auto before = snapshot(env.appHome());
    ASSERT_TRUE(before.contains(env.appHome() + u"/Kestrix.lock"_s));

    QProcess second;
    env.start(second);
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
    EXPECT_EQ(snapshot(env.appHome()), before);
    EXPECT_TRUE(env.bootLog().contains(u"another instance is running"_s));

    // The lock ends with its holder: the next start runs.
    first.closeWriteChannel();
    // Closing its input ended the probe's read loop, which makes it return 0.
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitCode(), 0);
    QProcess third;
    env.start(third);
    ASSERT_TRUE(third.waitForReadyRead(20000));
    EXPECT_EQ(third.readAllStandardOutput().trimmed(), QByteArray("locked"));
    third.closeWriteChannel();
    ASSERT_TRUE(third.waitForFinished(20000));
}

TEST(SingleInstanceProcess, unusableHomeEndsNonZeroWithABootLogLine)
{
    ProbeEnvironment env;
    // The data directory is a file: the application-support directory cannot exist.
    ASSERT_TRUE(QDir(env.dataHome()).removeRecursively());
    // The constructor made this path a directory, hence the removal first. The runtime directory
    // stays usable, so the boot log can still be written.
    ASSERT_TRUE(writeAll(env.dataHome(), "not a directory"));
    QProcess probe;
    env.start(probe);
    ASSERT_TRUE(probe.waitForFinished(20000));
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 1);
    EXPECT_TRUE(env.bootLog().contains(u"FATAL: single-instance lock failed: "_s)) << env.bootLog().toStdString();
}

TEST(SingleInstanceProcess, secondQelExitsAtOnceWhileTheFirstRuns)
{
    ProbeEnvironment env;
    env.environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    const QString qel = QStringLiteral(QEL_HOST_PROGRAM);
    QProcess first;
    env.start(first, qel);
    ASSERT_TRUE(first.waitForStarted(20000));
    const QString lockFile = env.appHome() + u"/Kestrix.lock"_s;
    QDeadlineTimer deadline(20000);
    // Looks every 20 ms for up to 20 s; the assertion after the loop tells a created file from a
    // time-out.
    while (!QFile::exists(lockFile) && !deadline.hasExpired()) {
        QThread::msleep(20);
    }
    ASSERT_TRUE(QFile::exists(lockFile)) << env.bootLog().toStdString();
    // The controller's start ends with the core's configuration written: by
    // then the first instance holds the lock and hears other instances.
    QDeadlineTimer started(20000);
    while (!QFile::exists(env.appHome() + u"/config.yaml"_s) && !started.hasExpired()) {
        QThread::msleep(20);
    }
    ASSERT_TRUE(QFile::exists(env.appHome() + u"/config.yaml"_s)) << env.bootLog().toStdString();

    QProcess second;
    {
        // Frozen, the first instance and its children change no file: every
        // change meanwhile would be the second's.
        const testing_support::FrozenProcess frozen(first.processId());
        ASSERT_TRUE(frozen.isFrozen());
        // Taken after the freeze: before it, the first instance could still write between the two
        // snapshots.
        const auto before = snapshot(env.appHome());
        env.start(second, qel);
        // The second must end while the first cannot run, so its exit may not depend on an answer
        // from the first.
        ASSERT_TRUE(second.waitForFinished(20000));
        EXPECT_EQ(snapshot(env.appHome()), before);
    }
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_TRUE(env.bootLog().contains(u"another instance is running"_s));

    first.terminate();
    EXPECT_TRUE(first.waitForFinished(20000));
}

TEST(SingleInstanceProcess, qelEndsNonZeroWithABootLogLineWhenTheCoreSocketCannotBeBound)
{
    ProbeEnvironment env;
    env.environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    // A runtime directory whose socket path exceeds what a Unix-domain address holds.
    const QString deep = env.root() + u"/"_s + QString(120, u'r');
    ASSERT_TRUE(QDir().mkpath(deep));
    QFile::setPermissions(deep, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.environment.insert(u"XDG_RUNTIME_DIR"_s, deep);
    QProcess qel;
    env.start(qel, QStringLiteral(QEL_HOST_PROGRAM));
    ASSERT_TRUE(qel.waitForFinished(30000));
    EXPECT_EQ(qel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(qel.exitCode(), 1);
    // Read directly, because bootLog() looks in the default runtime directory, which this test has
    // replaced.
    const QString bootLog = QString::fromUtf8(readAll(deep + u"/qel/qel_startup.log"_s));
    EXPECT_TRUE(bootLog.contains(u"FATAL: "_s)) << bootLog.toStdString();
}
