// The files the updater keeps: its preferences, the installer's result, the
// health marker and the installed-build record, and the paths derived from
// the running executable.
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "package_fixture.h"
#include "updater/desktop_installer.h"
#include "updater/updater_prefs.h"

using namespace Qt::StringLiterals;
using nlohmann::json;
using updater::DesktopInstaller;
using updater::InstallPaths;
using updater::UpdaterPrefs;
using updater::UpdaterPrefsStore;
using updater_testing::readAll;
using updater_testing::writeAll;

// Checks how the updater's small files are written, read back and recovered when their content is
// damaged, and how the install paths follow from the executable's path. The preferences are tested
// first as JSON in memory and then through the store, which creates and replaces the file. The
// installer tests put raw content into a temporary directory, call DesktopInstaller and look at
// what is left on disk.
TEST(UpdaterPrefs, fileLayoutIsWrittenInOrderAndReadStrictly)
{
    UpdaterPrefs prefs;
    prefs.deviceId = u"d"_s;
    // Compared as text, so the key order belongs to the file format. Empty values are written out,
    // not left away. nlohmann::json sorts keys by name, so this order needs a type that keeps the
    // order of insertion.
    EXPECT_EQ(prefs.toJson().dump(), R"({"schema":1,"device_id":"d","etag":"","cached_response":null,)"
                                     R"("skipped_build":0,"failure_cooldown_build":0,"failure_cooldown_until_ms":0})");

    // A field of the wrong type falls back to its default on its own, without spoiling its
    // neighbours: the id and the build 9 survive beside four unusable values.
    const auto read = UpdaterPrefs::fromJson(json::parse(
        R"({"device_id": "dev", "etag": 5, "cached_response": [1], "skipped_build": "12",
            "failure_cooldown_build": 9, "failure_cooldown_until_ms": 1.5})"));
    EXPECT_EQ(read.deviceId, u"dev"_s);
    EXPECT_EQ(read.etag, QString());
    EXPECT_FALSE(read.cachedResponse);
    EXPECT_EQ(read.skippedBuild, 0) << "a numeric text is no build";
    EXPECT_EQ(read.failureCooldownBuild, 9);
    EXPECT_EQ(read.failureCooldownUntilMs, 0);

    // A missing, an empty and a non-text id are each replaced by a new one. A UUID has 32 digits
    // and 4 hyphens, hence 36.
    for (const char *stored : {R"({})", R"({"device_id": ""})", R"({"device_id": 3})"}) {
        EXPECT_EQ(UpdaterPrefs::fromJson(json::parse(stored)).deviceId.size(), 36) << stored;
    }

    // Fields that aren't named keep their value: the cooldown build stays 9 while its end moves
    // from 0 to 99.
    const auto changed = read.copyWith({.skippedBuild = 4, .failureCooldownUntilMs = 99});
    EXPECT_EQ(changed.deviceId, u"dev"_s);
    EXPECT_EQ(changed.skippedBuild, 4);
    EXPECT_EQ(changed.failureCooldownBuild, 9);
    EXPECT_EQ(changed.failureCooldownUntilMs, 99);
}

TEST(UpdaterPrefs, deviceIdsAreVersionFourUuids)
{
    // The fixed 4 is the UUID version and [89ab] holds the variant bits. Braces, which QUuid
    // writes by default, would not match.
    const QRegularExpression form(u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s);
    const QString first = UpdaterPrefs::generateDeviceId();
    EXPECT_TRUE(form.match(first).hasMatch()) << first.toStdString();
    EXPECT_NE(UpdaterPrefs::generateDeviceId(), first);
}

TEST(UpdaterPrefs, storeCreatesKeepsAndReplacesTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"updates/updater_prefs.json"_s);
    const UpdaterPrefsStore store(path);

    // The updates directory doesn't exist yet, so the first load has to create it along with the
    // file.
    const auto first = store.load();
    ASSERT_TRUE(QFile::exists(path)) << "the first load creates the file";
    // Rollout buckets are derived from the device id, so an id that changed between loads would
    // move the device in and out of a rollout.
    EXPECT_EQ(store.load().deviceId, first.deviceId) << "the stored id never changes";

    // The function gets the stored preferences, and its result is both saved and returned.
    const auto updated = store.update([](const UpdaterPrefs &p) { return p.copyWith({.skippedBuild = 42}); });
    EXPECT_EQ(updated.skippedBuild, 42);
    EXPECT_EQ(store.load(), updated);

    writeAll(path, "{not json");
    // An unreadable file costs everything it held: the id is new and the skipped build goes from
    // 42 back to 0.
    const auto replaced = store.load();
    EXPECT_NE(replaced.deviceId, first.deviceId);
    EXPECT_EQ(replaced.skippedBuild, 0);
    EXPECT_EQ(store.load(), replaced) << "the fresh preferences were saved";
}

TEST(DesktopInstaller, consumesTheInstallersResultOnce)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"last_result.json"_s);
    struct Row
    {
        const char *content;
        std::optional<updater::UpdaterResult> expected;
        bool deleted;
    };
    // Content that parses is deleted even when it holds no usable result, so it is read once.
    // Broken JSON stays on disk. A build given as text or as 0 is dropped, but the status still
    // counts.
    const Row rows[] = {
        {R"({"status": "unhealthy_rolled_back", "build": 20261122})", {{u"unhealthy_rolled_back"_s, 20261122}}, true},
        {R"({"status": "verify_failed", "build": "20261122"})", {{u"verify_failed"_s, std::nullopt}}, true},
        {R"({"status": "already_installed", "build": 0})", {{u"already_installed"_s, std::nullopt}}, true},
        {R"({"build": 5})", std::nullopt, true},
        {R"([1])", std::nullopt, true},
        {"{broken", std::nullopt, false},
    };
    for (const auto &row : rows) {
        writeAll(file, row.content);
        EXPECT_EQ(DesktopInstaller::consumeUpdateResult(dir.path()), row.expected) << row.content;
        EXPECT_EQ(!QFile::exists(file), row.deleted) << row.content;
    }
    // The last row leaves its broken file behind; it has to go before the case of no file at all
    // can be tested.
    QFile::remove(file);
    EXPECT_EQ(DesktopInstaller::consumeUpdateResult(dir.path()), std::nullopt);
}

TEST(DesktopInstaller, healthMarkerAndInstalledBuildRecordFollowTheRunningBuild)
{
    QTemporaryDir dir;
    const QString updates = dir.filePath(u"updates"_s);
    // Build 0 is an unknown build and must not be recorded as healthy.
    DesktopInstaller::writeHealthyMarker(updates, 0);
    EXPECT_FALSE(QFile::exists(updates + u"/healthy.json"_s));
    DesktopInstaller::writeHealthyMarker(updates, 300);
    // The second marker replaces the first, so the file names one build, the latest.
    DesktopInstaller::writeHealthyMarker(updates, 301);
    EXPECT_EQ(readAll(updates + u"/healthy.json"_s), R"({"build":301})");

    const QString record = dir.filePath(u".qel-installed-build"_s);
    // The record is compared as a whole number text apart from surrounding white space: 3000
    // begins with 300 and is still rewritten. A matching record isn't touched, so its newline
    // stays.
    const std::pair<QByteArray, QByteArray> rows[] = {
        {"300\n", "300\n"}, // the running build with a newline: kept as it is
        {"299", "300"},
        {"3000", "300"},
        {"abc", "300"},
    };
    for (const auto &[before, after] : rows) {
        writeAll(record, before);
        DesktopInstaller::repairInstalledBuildRecord(300, dir.path());
        EXPECT_EQ(readAll(record), after) << before.constData();
    }
    QFile::remove(record);
    // With an unknown build no record is created, while the call with 300 below does create the
    // missing file.
    DesktopInstaller::repairInstalledBuildRecord(0, dir.path());
    EXPECT_FALSE(QFile::exists(record));
    DesktopInstaller::repairInstalledBuildRecord(300, dir.path());
    EXPECT_EQ(readAll(record), "300");
}

TEST(DesktopInstaller, onlyABundleHasAnInstallationDirectory)
{
    const auto bundle = InstallPaths::fromExecutable(u"/Applications/Qel.app/Contents/MacOS/Qel"_s);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->installDir, u"/Applications"_s);
    EXPECT_EQ(bundle->bundle, u"/Applications/Qel.app"_s);
    EXPECT_EQ(bundle->bundleName, u"Qel.app"_s);
    EXPECT_EQ(bundle->processName, u"Qel"_s);
    EXPECT_EQ(bundle->updaterProgram, u"/Applications/Qel.app/Contents/MacOS/updater"_s);

    // In turn: no bundle at all, no .app directory above Contents, a bundle with nothing before
    // .app, and a program outside the MacOS directory.
    for (const char *plain : {"/home/u/qel/build/bin/Qel", "/opt/Contents/MacOS/Qel", "/x/.app/Contents/MacOS/Qel",
                              "/Qel.app/Contents/Linux/Qel"}) {
        EXPECT_FALSE(InstallPaths::fromExecutable(QString::fromUtf8(plain))) << plain;
    }
}
