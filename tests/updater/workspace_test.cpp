// The journaled replacement, its rollback, the recovery of an interrupted run,
// the clean-up after success and the write check.
#include "workspace.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "updater_test_support.h"

using installer::CleanupOutcome;
using installer::PreflightErrorKind;
using installer::ReplaceStep;
using installer::Workspace;
using namespace updater_testing;

namespace {

// Thrown from the replace hook to leave backup_and_replace() halfway. It does not derive from
// std::exception, so a handler for that type would not catch it. Unlike a killed process,
// destructors still run.
struct SimulatedCrash
{ };

// Splits text into a set because the order of the journal's entry lines depends on the order of
// the directory. Repeated lines merge, and a final newline adds no empty line: "a\nb\n" gives a
// and b.
std::set<std::string> lines(const std::string &text)
{
    std::set<std::string> result;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        // On a last line without newline, end is npos and the length is huge; substr() cuts it to
        // what is left.
        result.insert(text.substr(start, end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return result;
}

// Sets up an old installation and a staged new version inside it. Staging, backup and marker sit
// in the installation directory itself, so the old entries can be moved within one directory tree.
class Replacement : public ::testing::Test
{
protected:
    void SetUp() override { prepare(tree / "case"); }

    // Can be called again with another root: it points the path members at a fresh tree, which the
    // recovery test does for each of its cases. The ASSERT inside leaves just this function, not
    // the test that called it.
    void prepare(const std::string &root)
    {
        install = root + "/Applications";
        staging = install + "/.qel-staging";
        backup = install + "/.qel-backup";
        marker = install + "/.qel-backup-committed";
        writeFile(install + "/Qel.app/Contents/MacOS/Qel", "old-exe", 0755);
        writeFile(install + "/Qel.app/Contents/Info.plist", "old-info");
        writeFile(install + "/Readme", "old-readme");
        // Has no counterpart in staging, so replacement, rollback and recovery must all leave it
        // alone.
        writeFile(install + "/Unrelated", "user file");

        writeFile(staging + "/Qel.app/Contents/MacOS/Qel", "new-exe", 0755);
        writeFile(staging + "/Qel.app/Contents/MacOS/updater", "new-updater", 0755);
        // The link is relative and names its sibling directory, so it stays valid after the copy.
        ASSERT_EQ(::symlink("MacOS", (staging + "/Qel.app/Contents/Current").c_str()), 0);
        writeFile(staging + "/Readme", "new-readme");
        writeFile(staging + "/Extra/data", "new-extra");
        // This entry and the two after it must be skipped: the build file, the __MACOSX folder and
        // names starting with ".qel-".
        writeFile(staging + "/QEL_BUILD", "9");
        writeFile(staging + "/__MACOSX/._Qel.app", "meta");
        writeFile(staging + "/.qel-note", "never installed");
        // Comes last because ownership changes just for files that already exist; the unprivileged
        // children need to own the whole tree.
        tree.handOver();
    }

    // Says nothing about Extra, since its fate differs: rollback removes it, while recovery may
    // leave it in place.
    void expectOldInstallation() const
    {
        EXPECT_EQ(readFile(install + "/Qel.app/Contents/MacOS/Qel"), "old-exe");
        EXPECT_EQ(readFile(install + "/Qel.app/Contents/Info.plist"), "old-info");
        EXPECT_FALSE(exists(install + "/Qel.app/Contents/MacOS/updater"));
        EXPECT_EQ(readFile(install + "/Readme"), "old-readme");
        EXPECT_EQ(readFile(install + "/Unrelated"), "user file");
    }

    void expectNewInstallation() const
    {
        EXPECT_EQ(readFile(install + "/Qel.app/Contents/MacOS/Qel"), "new-exe");
        EXPECT_EQ(permissions(install + "/Qel.app/Contents/MacOS/Qel"), 0755u);
        // Info.plist exists just in the old bundle. Its absence shows that a top-level entry is
        // replaced whole and not merged with the old one.
        EXPECT_FALSE(exists(install + "/Qel.app/Contents/Info.plist"));
        EXPECT_EQ(readFile(install + "/Readme"), "new-readme");
        EXPECT_EQ(readFile(install + "/Extra/data"), "new-extra");
        EXPECT_EQ(readFile(install + "/Unrelated"), "user file");
    }

    TempTree tree;
    std::string install;
    std::string staging;
    std::string backup;
    std::string marker;
};

} // namespace

TEST_F(Replacement, replacesJournalsAndRollsBack)
{
    Workspace workspace(install);
    const auto replaced = workspace.backup_and_replace(staging);
    ASSERT_TRUE(replaced.ok()) << replaced.error();
    std::vector<std::string> names = replaced.value();
    // The list follows the order in which entries were handled, which is not fixed, so it is
    // sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Extra", "Qel.app", "Readme"}));

    expectNewInstallation();
    // A link inside the bundle is installed as a link, not as a copy.
    ASSERT_TRUE(isSymlink(install + "/Qel.app/Contents/Current"));
    EXPECT_EQ(linkTarget(install + "/Qel.app/Contents/Current"), "MacOS");
    for (const char *skipped : {"QEL_BUILD", "__MACOSX", ".qel-note"}) {
        EXPECT_FALSE(exists(install + "/" + skipped)) << skipped;
    }
    // Extra had no old version, so there is nothing of it to back up.
    EXPECT_EQ(listNames(backup), (std::vector<std::string>{".qel-journal", "Qel.app", "Readme"}));
    // "moved" marks a name whose old entry is in the backup, "added" a name that was new. Rollback
    // needs the difference: Qel.app and Readme come back, while Extra is deleted.
    EXPECT_EQ(lines(readFile(workspace.journal_path())),
              (std::set<std::string>{"run " + workspace.run_id(), "moved Qel.app", "moved Readme", "added Extra"}));

    ASSERT_TRUE(workspace.rollback().ok());
    expectOldInstallation();
    EXPECT_FALSE(exists(install + "/Extra"));
    EXPECT_FALSE(exists(backup));
    EXPECT_FALSE(exists(staging));
}

TEST_F(Replacement, theNewVersionIsOnDiskBeforeTheOldOneCanGo)
{
    // After a power loss the journal must describe what is on disk, and the
    // backup may only be deleted (after the committed marker) once every
    // copied file and directory is flushed.
    Workspace workspace(install);
    // Created before the replacement, because it records just the syncs that happen during its
    // lifetime.
    SyncRecorder syncs;
    const auto replaced = workspace.backup_and_replace(staging);
    ASSERT_TRUE(replaced.ok()) << replaced.error();
    for (const char *copied : {"Qel.app", "Qel.app/Contents", "Qel.app/Contents/MacOS", "Qel.app/Contents/MacOS/Qel",
                               "Qel.app/Contents/MacOS/updater", "Readme", "Extra", "Extra/data"}) {
        EXPECT_TRUE(syncs.synced(install + "/" + copied)) << copied;
    }

    // Of the workspace's own syncs: the run line; per moved entry both
    // directories, then its journal line; per added entry its line; at the
    // end the installation directory with the copies' names.
    const std::string installPath = canonicalPath(install);
    const std::string backupPath = canonicalPath(backup);
    const std::string journalPath = canonicalPath(workspace.journal_path());
    // Built from the returned order, so it holds for whatever order the directory gave. With
    // Extra, Qel.app and Readme it has nine paths: one for the run line, one for Extra, three each
    // for the two moved entries, and the closing one.
    std::vector<std::string> expected{journalPath};
    for (const std::string &name : replaced.value()) {
        if (name != "Extra") {
            expected.push_back(backupPath);
            expected.push_back(installPath);
        }
        expected.push_back(journalPath);
    }
    expected.push_back(installPath);
    std::vector<std::string> seen;
    // Keeps the syncs of these three paths and drops those of the copied files, which come in
    // between.
    std::copy_if(syncs.paths().begin(), syncs.paths().end(), std::back_inserter(seen), [&](const std::string &path) {
        return path == installPath || path == backupPath || path == journalPath;
    });
    EXPECT_EQ(seen, expected);

    syncs.clear();
    EXPECT_EQ(workspace.cleanup_success(), CleanupOutcome::AllRemoved);
    // The marker is flushed first and then the directory that holds its name, so the commit itself
    // survives a power loss. The marker is already gone here, which canonicalPath() can cope with.
    EXPECT_EQ(syncs.paths(), (std::vector<std::string>{canonicalPath(marker), installPath}));
}

// With nothing to install the call still succeeds. It creates the backup directory and a journal
// holding just the run line, and touches no installed entry.
TEST_F(Replacement, onlySkippedNamesGiveAnEmptyList)
{
    const std::string onlySkipped = tree / "only-skipped";
    writeFile(onlySkipped + "/QEL_BUILD", "9");
    writeFile(onlySkipped + "/__MACOSX/x", "m");
    writeFile(onlySkipped + "/.qel-anything", "q");
    Workspace workspace(install);
    const auto replaced = workspace.backup_and_replace(onlySkipped);
    ASSERT_TRUE(replaced.ok()) << replaced.error();
    EXPECT_TRUE(replaced.value().empty());
    EXPECT_EQ(listNames(backup), std::vector<std::string>{".qel-journal"});
    EXPECT_EQ(readFile(workspace.journal_path()), "run " + workspace.run_id() + "\n");
    expectOldInstallation();
}

TEST_F(Replacement, danglingLinkInTheInstallationIsMovedNotWrittenThrough)
{
    // The target does not exist, so a check that follows links would take Extra for absent, and a
    // copy could then create files outside the installation. The link itself has to be moved to
    // the backup and put back by rollback.
    ASSERT_EQ(::symlink((tree / "outside-target").c_str(), (install + "/Extra").c_str()), 0);
    Workspace workspace(install);
    ASSERT_TRUE(workspace.backup_and_replace(staging).ok());
    EXPECT_FALSE(exists(tree / "outside-target"));
    EXPECT_EQ(readFile(install + "/Extra/data"), "new-extra");

    ASSERT_TRUE(workspace.rollback().ok());
    ASSERT_TRUE(isSymlink(install + "/Extra"));
    EXPECT_EQ(linkTarget(install + "/Extra"), tree / "outside-target");
}

TEST_F(Replacement, cleanupAfterSuccessRemovesTheWorkspace)
{
    Workspace workspace(install);
    ASSERT_TRUE(workspace.backup_and_replace(staging).ok());
    writeFile(marker, "1"); // a stale marker goes too
    EXPECT_EQ(workspace.cleanup_success(), CleanupOutcome::AllRemoved);
    expectNewInstallation();
    EXPECT_FALSE(exists(backup));
    EXPECT_FALSE(exists(staging));
    EXPECT_FALSE(exists(marker));
}

// Once the marker exists the new version is final. A rollback then reports success but leaves
// installation, backup, staging and marker as they are.
TEST_F(Replacement, committedMarkerMakesRollbackChangeNothing)
{
    Workspace workspace(install);
    ASSERT_TRUE(workspace.backup_and_replace(staging).ok());
    writeFile(marker, "1");
    ASSERT_TRUE(workspace.rollback().ok());
    expectNewInstallation();
    EXPECT_TRUE(exists(backup + "/Qel.app"));
    EXPECT_TRUE(exists(staging + "/Qel.app"));
    EXPECT_EQ(readFile(marker), "1");
}

// Each case stops at one hook point and then starts over with a new Workspace, which knows just
// what is on disk. The old entries must return from each of these points.
TEST_F(Replacement, recoveryAfterAnInterruptedRun)
{
    struct Case
    {
        const char *name;
        ReplaceStep step;
        const char *entry;
    };
    // Qel.app existed before, Extra did not.
    const Case cases[] = {
        {"afterMovingTheBundle", ReplaceStep::Journaled, "Qel.app"},
        {"afterCopyingTheBundle", ReplaceStep::Copied, "Qel.app"},
        {"afterJournalingANewName", ReplaceStep::Journaled, "Extra"},
        {"afterCopyingANewName", ReplaceStep::Copied, "Extra"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prepare(tree / c.name);

        // Entries have no fixed order, so when Qel.app is the stopping point Extra may or may not
        // be copied already. The flag records what really happened, and the last check relies on
        // it.
        bool copiedExtra = false;
        Workspace crashing(install, [&](ReplaceStep step, std::string_view name) {
            // Set before the throw below, so that stopping right after the copy of Extra also
            // counts as copied.
            if (step == ReplaceStep::Copied && name == "Extra") {
                copiedExtra = true;
            }
            if (step == c.step && name == c.entry) {
                throw SimulatedCrash{};
            }
        });
        EXPECT_THROW((void)crashing.backup_and_replace(staging), SimulatedCrash);
        ASSERT_TRUE(exists(backup));

        Workspace nextRun(install);
        ASSERT_TRUE(nextRun.recover_pending().ok());
        expectOldInstallation();
        EXPECT_FALSE(exists(backup));
        // Recovery does not read the journal: a name that was new stays.
        EXPECT_EQ(exists(install + "/Extra/data"), copiedExtra);
    }
}

// With the marker present, recovery deletes the backup and keeps the new version. Without it the
// same backup would be restored, as the test above shows.
TEST_F(Replacement, recoveryOfACommittedBackupRemovesIt)
{
    Workspace workspace(install);
    ASSERT_TRUE(workspace.backup_and_replace(staging).ok());
    writeFile(marker, "1");
    Workspace nextRun(install);
    ASSERT_TRUE(nextRun.recover_pending().ok());
    expectNewInstallation();
    EXPECT_FALSE(exists(backup));
    EXPECT_FALSE(exists(marker));

    // The state in which the backup is already gone but the marker is not; recovery has to clear
    // that too.
    writeFile(marker, "1"); // the marker alone
    ASSERT_TRUE(Workspace(install).recover_pending().ok());
    EXPECT_FALSE(exists(marker));
}

// A failed move leaves the old bundle in place with no copy in the backup. Rollback must not take
// it for a new entry and delete it.
TEST_F(Replacement, failedMoveNeverDeletesTheInstalledEntry)
{
    // Moving a directory to another parent needs write access to it.
    ASSERT_EQ(::chmod((install + "/Qel.app").c_str(), 0555), 0);
    // Root ignores permission bits, so the failure can be provoked just from an unprivileged
    // process.
    const int result = runUnprivileged([&] {
        Workspace workspace(install);
        const auto replaced = workspace.backup_and_replace(staging);
        // rfind() with position 0 tests whether the text starts with the prefix, without searching
        // further.
        if (replaced.ok() || replaced.error().rfind("backup Qel.app: ", 0) != 0) {
            return 1;
        }
        if (!workspace.rollback().ok()) {
            return 2;
        }
        return 0;
    });
    ::chmod((install + "/Qel.app").c_str(), 0755);
    // Some systems allow the move in spite of the mode, which makes the test meaningless there.
    // Write access is already back, so the tree can still be deleted.
    if (result == 1) {
        GTEST_SKIP() << "the move into the backup did not fail here";
    }
    ASSERT_EQ(result, 0);
    expectOldInstallation();
    EXPECT_FALSE(exists(install + "/Extra"));
    EXPECT_FALSE(exists(backup));
}

// The journal on disk belongs to another run, and this run stops before it has written its own.
// Rollback must not act on the foreign "added Extra" line, or it would delete an installed entry.
TEST_F(Replacement, staleJournalNamesAreNeverRemoved)
{
    // An earlier run added Extra and was interrupted; its recovery put the
    // old entries back but could not remove the backup with its journal.
    writeFile(install + "/Extra/data", "kept by recovery");
    writeFile(backup + "/.qel-journal", "run 0123\nmoved Qel.app\nadded Extra\n");
    // Needed again because the backup and Extra were written after prepare() had handed the tree
    // over.
    tree.handOver();
    // Without write access to the backup directory its journal cannot be deleted, which makes the
    // stale backup impossible to remove.
    ASSERT_EQ(::chmod(backup.c_str(), 0555), 0);
    const int result = runUnprivileged([&] {
        Workspace workspace(install);
        const auto replaced = workspace.backup_and_replace(staging);
        if (replaced.ok() || replaced.error().rfind("stale backup not removable: ", 0) != 0) {
            return 1;
        }
        (void)workspace.rollback();
        return 0;
    });
    ::chmod(backup.c_str(), 0755);
    // The result of rollback is ignored in the child; what counts is that the files checked below
    // are unchanged.
    ASSERT_EQ(result, 0);
    expectOldInstallation();
    EXPECT_EQ(readFile(install + "/Extra/data"), "kept by recovery");
}

// The old files exist just in the backup once a rollback has failed, so nothing may delete it
// until a restore succeeds. The child's codes 1 to 6 tell which step went wrong.
TEST_F(Replacement, incompleteRestoreKeepsTheBackupForTheNextRun)
{
    const int result = runUnprivileged([&] {
        Workspace workspace(install);
        if (!workspace.backup_and_replace(staging).ok()) {
            return 1;
        }
        // The installation directory turns read-only: nothing can move back.
        ::chmod(install.c_str(), 0555);
        const auto rolledBack = workspace.rollback();
        ::chmod(install.c_str(), 0755);
        if (rolledBack.ok() || rolledBack.error().rfind("rollback incomplete: ", 0) != 0) {
            return 2;
        }
        // The marker has to be absent as well: with it the next run would drop the backup instead
        // of restoring it.
        if (!exists(backup + "/Qel.app") || !exists(backup + "/Readme") || exists(marker)) {
            return 3;
        }
        // A new replacement must not throw the only old copy away.
        Workspace another(install);
        // The second replacement has to refuse before moving anything. Accepting would mean
        // clearing the backup first, and the old version with it.
        const auto again = another.backup_and_replace(staging);
        if (again.ok() || again.error().rfind("stale backup not removable: ", 0) != 0) {
            return 4;
        }
        if (!exists(backup + "/Qel.app")) {
            return 5;
        }
        // The installation directory is writable again at this point, so recovery can finish what
        // rollback could not.
        return Workspace(install).recover_pending().ok() ? 0 : 6;
    });
    ASSERT_EQ(result, 0);
    expectOldInstallation();
    EXPECT_FALSE(exists(backup));
}

// The read-only Contents directory stops the backup's removal, while the installation directory
// stays writable and can take the marker. The outcome is then LeftMarked: the update counts as
// done and just the deletion is left over.
TEST_F(Replacement, backupThatCannotBeRemovedIsMarkedCommitted)
{
    const int result = runUnprivileged([&] {
        Workspace workspace(install);
        if (!workspace.backup_and_replace(staging).ok()) {
            return 1;
        }
        ::chmod((backup + "/Qel.app/Contents").c_str(), 0555);
        if (workspace.cleanup_success() != CleanupOutcome::LeftMarked) {
            return 2;
        }
        if (readFile(marker) != "1") {
            return 3;
        }
        ::chmod((backup + "/Qel.app/Contents").c_str(), 0755);
        // The next run drops the committed backup instead of restoring it.
        if (!Workspace(install).recover_pending().ok()) {
            return 4;
        }
        return 0;
    });
    ASSERT_EQ(result, 0);
    expectNewInstallation();
    EXPECT_FALSE(exists(backup));
    EXPECT_FALSE(exists(marker));
}

// Here the installation directory is read-only too, so the marker cannot be created either.
// LeftUnmarked tells the caller that the next recovery would restore the old version.
TEST_F(Replacement, cleanupThatCanNeitherRemoveNorMarkSaysSo)
{
    const int result = runUnprivileged([&] {
        Workspace workspace(install);
        if (!workspace.backup_and_replace(staging).ok()) {
            return 1;
        }
        ::chmod((backup + "/Qel.app/Contents").c_str(), 0555);
        ::chmod(install.c_str(), 0555);
        const CleanupOutcome outcome = workspace.cleanup_success();
        ::chmod(install.c_str(), 0755);
        ::chmod((backup + "/Qel.app/Contents").c_str(), 0755);
        // Both modes are back to 0755 by now, so a failed check still leaves a tree that can be
        // deleted.
        return outcome == CleanupOutcome::LeftUnmarked && !exists(marker) ? 0 : 2;
    });
    ASSERT_EQ(result, 0);
}

// Cleanup has to secure the marker before it deletes anything. The backup directory itself stays
// writable, so deleting first would already destroy the old executable and leave a broken version
// to restore.
TEST_F(Replacement, unmarkedBackupIsLeftWholeForTheNextRecovery)
{
    // The old bundle's Contents holds only MacOS, so a removal that cannot
    // take Contents apart always gets as far as deleting the old executable.
    ASSERT_EQ(::unlink((install + "/Qel.app/Contents/Info.plist").c_str()), 0);
    const int result = runUnprivileged([&] {
        Workspace workspace(install);
        if (!workspace.backup_and_replace(staging).ok()) {
            return 1;
        }
        ::chmod((backup + "/Qel.app/Contents").c_str(), 0555);
        ::chmod(install.c_str(), 0555);
        const CleanupOutcome outcome = workspace.cleanup_success();
        ::chmod(install.c_str(), 0755);
        ::chmod((backup + "/Qel.app/Contents").c_str(), 0755);
        if (outcome != CleanupOutcome::LeftUnmarked) {
            return 2;
        }
        // Without the marker the next run restores the backup, so it must
        // still be a complete old version.
        return Workspace(install).recover_pending().ok() ? 0 : 3;
    });
    ASSERT_EQ(result, 0);
    // Checked one by one because expectOldInstallation() also wants Info.plist, which this test
    // has deleted.
    EXPECT_EQ(readFile(install + "/Qel.app/Contents/MacOS/Qel"), "old-exe");
    EXPECT_EQ(readFile(install + "/Readme"), "old-readme");
    EXPECT_FALSE(exists(backup));
}

// An empty result means that the directory can be written to. The check has to be free of traces,
// hence the two comparisons with an empty listing.
TEST(Preflight, writeCheckOfTheInstallationDirectory)
{
    TempTree tree;
    const std::string install = tree / "Applications";
    makeDirectories(install);
    writeFile(tree / "plain-file", "x");
    ASSERT_EQ(::symlink(install.c_str(), (tree / "link-to-install").c_str()), 0);
    tree.handOver();

    EXPECT_FALSE(Workspace(install).preflight_writable().has_value());
    // A link to a directory is as good as the directory, so the path must be followed here.
    EXPECT_FALSE(Workspace(tree / "link-to-install").preflight_writable().has_value());
    EXPECT_EQ(listNames(install), std::vector<std::string>{});

    // A plain file at the path is reported like a missing directory, since neither can hold an
    // installation.
    for (const std::string &missing : {tree / "absent", tree / "plain-file"}) {
        const auto error = Workspace(missing).preflight_writable();
        ASSERT_TRUE(error.has_value()) << missing;
        EXPECT_EQ(error->kind, PreflightErrorKind::InstallDirMissing);
        EXPECT_EQ(error->name(), "InstallDirMissing");
    }

    ASSERT_EQ(::chmod(install.c_str(), 0555), 0);
    // Runs unprivileged because root could write in spite of mode 0555 and would see no error.
    const int result = runUnprivileged([&] {
        const auto error = Workspace(install).preflight_writable();
        if (!error || error->kind != PreflightErrorKind::NotWritable || error->description.empty()) {
            return 1;
        }
        return 0;
    });
    ::chmod(install.c_str(), 0755);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(listNames(install), std::vector<std::string>{});
}
