/*
 * Checks where AppPath puts the application's files, what it does when a directory cannot be used,
 * and how the boot log and the single-instance lock build on those paths. Most tests work in a
 * temporary tree from ScopedFoundationPaths; those for an unusable directory build their own
 * AppPath below a regular file. Home accessors are asynchronous and throw through finish, while
 * the socket and boot log paths report failure as an empty string. bootLog takes no path, so an
 * AppPath must be installed before it is called.
 */
#include "common/app_path.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/future_ext.h"
#include "common/process_instance.h"
#include "common/random_source.h"
#include "common/single_instance_lock.h"
#include "foundation_fixture.h"
#include "virtual_scheduler.h"

using namespace Qt::StringLiterals;
using common::AppPath;
using common::SingleInstanceLock;
using foundation_testing::finish;
using foundation_testing::readAll;
using foundation_testing::ScopedFoundationPaths;
using foundation_testing::writeAll;

namespace {

// Uses lstat so that a link is reported itself, not its target. The mask drops the file type and
// keeps the permission, set-id and sticky bits. The structure starts zeroed, so a missing path
// gives 0, which equals none of the expected modes.
mode_t modeOf(const QString &path)
{
    struct stat info
    { };
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

} // namespace

TEST(AppPath, namesEveryFileInsideTheHomeDirectory)
{
    ScopedFoundationPaths paths;
    AppPath &appPath = paths.paths();
    const QString home = QDir(paths.home()).absolutePath();
    EXPECT_EQ(finish(appPath.homeDirPath()), home);
    EXPECT_EQ(finish(appPath.configFilePath()), home + u"/config.yaml"_s);
    EXPECT_EQ(finish(appPath.profilesPath()), home + u"/profiles"_s);
    EXPECT_EQ(finish(appPath.getProfilePath(u"abc"_s)), home + u"/profiles/abc.yaml"_s);
    EXPECT_EQ(finish(appPath.getProvidersRootPath()), home + u"/profiles/providers"_s);
    EXPECT_EQ(finish(appPath.getProvidersDirPath(u"abc"_s)), home + u"/profiles/providers/abc"_s);
    EXPECT_EQ(finish(appPath.lockFilePath()), home + u"/Kestrix.lock"_s);
    EXPECT_EQ(appPath.corePath(), paths.root() + u"/bin/KestrixCore"_s);

    // Each call must name a new file, even when two follow each other at once, so that two
    // validations do not share one.
    const QString first = finish(appPath.validateFilePath());
    const QString second = finish(appPath.validateFilePath());
    EXPECT_NE(first, second);
    // The home path is escaped because a temporary directory's name may hold characters with a
    // meaning in a pattern, such as a dot.
    EXPECT_TRUE(QRegularExpression(u"^"_s + QRegularExpression::escape(home) + u"/temp/validate\\d+[a-z]{8}\\.yaml$"_s)
                    .match(first)
                    .hasMatch())
        << first.toStdString();

    // The socket sits in the private directory, its number drawn once.
    const QString socket = appPath.unixSocketPath();
    EXPECT_TRUE(QRegularExpression(u"^"_s + QRegularExpression::escape(paths.root())
                                   + u"/private/KestrixSocket_\\d{1,4}\\.sock$"_s)
                    .match(socket)
                    .hasMatch())
        << socket.toStdString();
    EXPECT_EQ(appPath.unixSocketPath(), socket);
    EXPECT_EQ(modeOf(paths.root() + u"/private"_s), 0700u);
}

TEST(AppPath, profileIdsThatWouldLeaveTheProfilesDirectoryAreRefused)
{
    ScopedFoundationPaths paths;
    // An id must be a single path component. With "../config" the profile path would become
    // profiles/../config.yaml, which is the application's own config.yaml. "a/b" would stay inside
    // the directory but is refused too, and an empty id would name the providers' root itself.
    for (const QString &id : {u"../config"_s, u"a/b"_s, u".."_s, u""_s}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_THROW(finish(paths.paths().getProfilePath(id)), common::Error);
        EXPECT_THROW(finish(paths.paths().getProvidersDirPath(id)), common::Error);
    }
}

TEST(AppPath, homeThatCannotBeCreatedFailsEveryHomeAccessor)
{
    QTemporaryDir root;
    ASSERT_TRUE(writeAll(root.filePath(u"file"_s), "x"));
    // The home's parent is a regular file, so creating it fails for every user, root included; a
    // directory without write permission would not stop root.
    AppPath appPath({root.filePath(u"file/home"_s), root.filePath(u"downloads"_s), root.filePath(u"private"_s), {}});
    EXPECT_TRUE(appPath.resolvedHomeDir().isEmpty());
    EXPECT_THROW(finish(appPath.homeDirPath()), common::Error);
    EXPECT_THROW(finish(appPath.lockFilePath()), common::Error);
    EXPECT_THROW(finish(appPath.preferencesFilePath()), common::Error);
    // The download directory does not depend on the home and keeps working.
    EXPECT_EQ(finish(appPath.downloadDirPath()), QDir(root.filePath(u"downloads"_s)).absolutePath());
}

TEST(AppPath, unusablePrivateDirectoryGivesNoSocketOrBootLogPath)
{
    QTemporaryDir root;
    ASSERT_TRUE(writeAll(root.filePath(u"file"_s), "x"));
    AppPath appPath({root.filePath(u"home"_s), root.filePath(u"downloads"_s), root.filePath(u"file/private"_s), {}});
    EXPECT_EQ(appPath.privateTempDirPath(), QString());
    // Never a socket in the file system's root.
    EXPECT_EQ(appPath.unixSocketPath(), QString());
    EXPECT_EQ(appPath.bootLogPath(), QString());
    {
        // bootLog finds its path through the installed instance. With no usable path it must drop
        // the line without throwing. The inner scope ends the installation before appPath is
        // destroyed.
        const common::ScopedInstance appPathInstalled{appPath};
        common::bootLog(u"nowhere to go"_s);
    }
    EXPECT_EQ(readAll(root.filePath(u"file"_s)), QByteArray("x"));
}

TEST(AppPath, corePathIsAlwaysTheCoreBesideTheExecutable)
{
    // Another program of the user must not choose what is started (and made
    // set-uid root) as the core.
    ScopedFoundationPaths paths;
    // The environment belongs to the whole process, so the variable must be removed before other
    // tests run. The check that follows is an EXPECT because an ASSERT would return before the
    // removal.
    qputenv("QEL_CORE_PATH", "/home/someone/evil");
    EXPECT_EQ(paths.paths().corePath(), paths.root() + u"/bin/KestrixCore"_s);
    qunsetenv("QEL_CORE_PATH");
    EXPECT_EQ(paths.paths().corePath(), paths.root() + u"/bin/KestrixCore"_s);
}

TEST(BootLog, linesCarryTheLocalTimeAndRedactedTextInAPrivateFile)
{
    // The virtual clock stands still between the calls, so the time read afterwards equals the one
    // written in the lines.
    testing_support::ScopedVirtualTime time;
    ScopedFoundationPaths paths;
    common::bootLog(u"=== boot pid=42 ==="_s);
    common::bootLog(u"fetch https://panel.example/api?token=abc failed"_s);
    const QStringList lines = paths.bootLogLines();
    ASSERT_EQ(lines.size(), 2);
    const QString expectedTime = time->now().toLocalTime().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
    EXPECT_EQ(lines[0], expectedTime + u" === boot pid=42 ==="_s);
    EXPECT_FALSE(lines[1].contains(u"abc"_s)) << lines[1].toStdString();
    EXPECT_EQ(modeOf(paths.paths().bootLogPath()), 0600u);
}

TEST(BootLog, fileIsEmptiedOnlyWhenLongerThan256KiB)
{
    struct Case
    {
        const char *name;
        qint64 size;
        bool emptied;
    };
    // 256 * 1024 = 262144 bytes is still allowed. The size is judged before the new line is added,
    // so the first case ends up above the limit and keeps its content.
    for (const Case &c : {Case{"exactly the limit", 262144, false}, Case{"one byte over", 262145, true}}) {
        SCOPED_TRACE(c.name);
        ScopedFoundationPaths paths;
        const QString path = paths.paths().bootLogPath();
        ASSERT_TRUE(writeAll(path, QByteArray(c.size, 'x')));
        common::bootLog(u"next"_s);
        const QByteArray content = readAll(path);
        if (c.emptied) {
            // What remains is the new line alone: 23 characters of time and the 6 of " next\n", 29
            // bytes in all.
            EXPECT_LT(content.size(), 100);
            EXPECT_TRUE(content.endsWith(" next\n"));
        } else {
            EXPECT_GT(content.size(), c.size);
            EXPECT_TRUE(content.startsWith(QByteArray(c.size, 'x')));
        }
    }
}

TEST(BootLog, plantedLinkIsNeverFollowedAndASharedDirectoryIsMadePrivate)
{
    ScopedFoundationPaths paths;
    const QString directory = paths.root() + u"/private"_s;
    ASSERT_TRUE(QDir().mkpath(directory));
    // Set with chmod because the mode mkpath gives depends on the process's umask.
    ASSERT_EQ(::chmod(QFile::encodeName(directory).constData(), 0777), 0);
    const QString victim = paths.root() + u"/victim"_s;
    ASSERT_TRUE(writeAll(victim, "precious"));
    // The link must bear the boot log's own file name; under another name the test would pass
    // without bootLog ever meeting a link.
    ASSERT_TRUE(QFile::link(victim, directory + u"/qel_startup.log"_s));

    common::bootLog(u"line"_s);
    EXPECT_EQ(readAll(victim), QByteArray("precious"));
    EXPECT_EQ(modeOf(directory), 0700u);
}

TEST(SingleInstanceLock, secondHolderInTheSameProcessLosesAndDoesNotTouchTheFile)
{
    ScopedFoundationPaths paths;
    SingleInstanceLock first(&paths.paths());
    SingleInstanceLock second(&paths.paths());
    EXPECT_TRUE(finish(first.acquire()));
    const QString lockFile = finish(paths.paths().lockFilePath());
    // Replaces the content while the first lock is held, so that any write by the loser would
    // show.
    ASSERT_TRUE(writeAll(lockFile, "marker"));
    const SingleInstanceLock::Result lost = finish(second.tryAcquire());
    // POSIX record locks do not conflict within one process, so this result cannot rest on them
    // alone.
    EXPECT_EQ(lost.outcome, SingleInstanceLock::Outcome::heldElsewhere);
    EXPECT_EQ(readAll(lockFile), QByteArray("marker"));
    EXPECT_FALSE(second.isHeld());
}

TEST(SingleInstanceLock, unusableHomeIsAFailureNotASecondInstance)
{
    QTemporaryDir root;
    ASSERT_TRUE(writeAll(root.filePath(u"file"_s), "x"));
    AppPath appPath({root.filePath(u"file/home"_s), root.filePath(u"downloads"_s), root.filePath(u"private"_s), {}});
    SingleInstanceLock lock(&appPath);
    const SingleInstanceLock::Result result = finish(lock.tryAcquire());
    // Kept apart from heldElsewhere so that a caller can tell a broken home from a running
    // instance. acquire() gives only a bool, and there both cases are false.
    EXPECT_EQ(result.outcome, SingleInstanceLock::Outcome::failed);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_FALSE(finish(lock.acquire()));
}
