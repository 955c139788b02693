// The application's side of the hand-off: the install manifest, the
// installer program found in a package, the writability probe and the start
// of the installer.
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

#include "command_standins.h"
#include "package_fixture.h"
#include "updater/desktop_installer.h"

using namespace Qt::StringLiterals;
using updater::DesktopInstaller;
using updater_testing::readAll;

namespace {

// A zip archive of (name, content) entries; a name ending in "/" is a directory.
void writeZip(const QString &path, const QList<std::pair<QByteArray, QByteArray>> &entries)
{
    int error = 0;
    // ZIP_TRUNCATE drops what an existing file held, so the archive has just the given entries.
    // The ASSERT macros here return from this helper only; the calling test goes on.
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto &[name, content] : entries) {
        if (name.endsWith('/')) {
            ASSERT_GE(zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8), 0);
            continue;
        }
        // The last argument 0 leaves the buffer with the caller, and libzip reads it only in
        // zip_close(). The entries must therefore stay alive and unchanged until then, which the
        // reference parameter ensures.
        zip_source_t *source = zip_source_buffer(archive, content.constData(), content.size(), 0);
        ASSERT_GE(zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8), 0);
    }
    // The archive is written to disk here, so a failure to write shows up in this result.
    ASSERT_EQ(zip_close(archive), 0);
}

} // namespace

// The hash goes in as upper case and is expected in lower case. The updates directory is not made
// beforehand, so the manifest can be read back only if the code under test makes it. The text is
// compared as a whole, which fixes the key order and the compact form.
TEST(InstallerHandoff, manifestHoldsTheTenKeysInOrder)
{
    QTemporaryDir dir;
    const DesktopInstaller installer(dir.filePath(u"updates"_s));
    updater::AppUpdateInfo release;
    release.build = 20261122;
    release.package.sha256 = u"ABCDEF"_s;
    release.package.signature = u"c2ln"_s;
    installer.writeInstallManifest({.bundleName = u"Qel.app"_s,
                                    .fromBuild = 20261101,
                                    .installDir = u"/Applications"_s,
                                    .packagePath = u"/u/ready/20261122-App.zip"_s,
                                    .update = release,
                                    .processNames = {u"Qel"_s}});
    EXPECT_EQ(installer.installJsonPath(), dir.filePath(u"updates/install.json"_s));
    EXPECT_EQ(readAll(installer.installJsonPath()),
              R"({"schema":1,"package_zip":"/u/ready/20261122-App.zip","package_sha256":"abcdef","signature":"c2ln",)"
              R"("install_dir":"/Applications","exe_name":"Qel.app","wait_processes":["Qel"],"to_build":20261122,)"
              R"("from_build":20261101,"updates_dir":")"
                  + dir.filePath(u"updates"_s).toUtf8() + "\"}");
}

TEST(InstallerHandoff, theFirstInstallerEntryOfThePackageIsCopiedOut)
{
    testing_support::CommandStandins chmod({u"chmod"_s});
    QTemporaryDir dir;
    const QString package = dir.filePath(u"package.zip"_s);
    // The directory entry has nothing to copy and must be passed over. The file in Other.app then
    // wins over the one in Qel.app: order in the archive decides, not the bundle's name.
    writeZip(package, {{"Other.app/Contents/MacOS/updater/", {}},
                       {"Other.app/Contents/MacOS/updater", "first"},
                       {"Qel.app/Contents/MacOS/updater", "second"},
                       {"Qel.app/Contents/MacOS/Qel", "app"}});
    const DesktopInstaller installer(dir.filePath(u"updates"_s));
    // The outer value is the task's result, the inner optional the path of the copy.
    const auto copied = testing_support::runTask(installer.extractUpdaterFromZip(package)).value.value();
    ASSERT_TRUE(copied);
    EXPECT_EQ(*copied, dir.filePath(u"updates/updater-run"_s));
    EXPECT_EQ(readAll(*copied), "first");
    ASSERT_EQ(chmod.callsOf(u"chmod"_s).size(), 1);
    EXPECT_EQ(chmod.callsOf(u"chmod"_s)[0].arguments, (QStringList{u"+x"_s, *copied}));

    const QString without = dir.filePath(u"without.zip"_s);
    writeZip(without, {{"Qel.app/Contents/MacOS/Qel", "app"}});
    // A package without an installer and a package that does not exist both end as an ordinary
    // empty result, not as a failed task.
    EXPECT_EQ(testing_support::runTask(installer.extractUpdaterFromZip(without)).value.value(), std::nullopt);
    EXPECT_EQ(testing_support::runTask(installer.extractUpdaterFromZip(dir.filePath(u"missing.zip"_s))).value.value(),
              std::nullopt);
}

TEST(InstallerHandoff, probeAndStartReportFailures)
{
    QTemporaryDir dir;
    EXPECT_TRUE(DesktopInstaller::isDirWritable(dir.path()));
    // The probe must leave no file behind in the directory it tested.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(u".qel-write-probe"_s)));
    EXPECT_FALSE(DesktopInstaller::isDirWritable(dir.filePath(u"missing"_s)));

    const DesktopInstaller installer(dir.filePath(u"updates"_s));
    EXPECT_FALSE(installer.launchUpdater(dir.filePath(u"no-such-updater"_s)));
}
