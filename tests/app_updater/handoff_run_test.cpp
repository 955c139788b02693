// The downloaded package handed to the real installer on a temporary
// installation: the stand-in of the new build reports its health, or does not
// and the installer rolls back and leaves its result for the next start.
#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

#include "command_standins.h"
#include "fake_http_server.h"
#include "installed_bundle.h"
#include "package_fixture.h"
#include "updater/desktop_installer.h"
#include "updater/download_manager.h"

using namespace Qt::StringLiterals;
using testing_support::FakeFile;
using testing_support::FakeHttpServer;
using updater::DesktopInstaller;
using updater::DownloadManager;
using updater::InstallPaths;
using updater::UpdateFlowReady;
using updater::UpdateFlowState;
using updater_testing::InstalledBundle;

namespace {

// Fixture that takes a package from the server to an installed bundle: serve() builds and
// publishes it, download() fetches and verifies it, and handOff() writes the manifest and launches
// the installer. The bundle must be installed first, because handOff() derives its paths from the
// executable.
class HandoffRun : public ::testing::Test
{
protected:
    // An empty df answer lets the download go ahead.
    HandoffRun() { df.script(u"df"_s, {}); }

    // Serves the package of `build` and downloads it; the ready path.
    QString download(const updater::AppUpdateInfo &release)
    {
        // The manager ends with this call; the ready file stays on disk for the installer.
        DownloadManager manager(bundle.updatesDir());
        manager.setPublicKey(updater_testing::SigningKey::instance().publicBase64());
        auto fetch = testing_support::watch(manager.fetchPackage([](const UpdateFlowState &) {}, release));
        EXPECT_TRUE(updater_testing::driveVirtual(*time, [&] { return fetch.done(); }));
        const auto state = fetch.outcome().value.value_or(UpdateFlowState{});
        const auto *ready = std::get_if<UpdateFlowReady>(&state);
        // Any state other than ready gives an empty path, which the tests check before handing
        // over.
        return ready ? ready->path : QString();
    }

    updater::AppUpdateInfo serve(qint64 build, const std::string &mode = "healthy")
    {
        const QByteArray content = bundle.package(build, mode);
        server.fileRoute("/r/App.zip", std::make_shared<FakeFile>(FakeFile{content, "\"p\"", false, {}}));
        return updater_testing::releaseOf(content, build, server.url(u"/r/App.zip"_s).toString());
    }

    // Writes the manifest the way the application does and starts `program`.
    bool handOff(const QString &packagePath, const updater::AppUpdateInfo &release, const QString &program)
    {
        const auto paths = InstallPaths::fromExecutable(bundle.executable());
        EXPECT_TRUE(paths);
        const DesktopInstaller installer(bundle.updatesDir());
        // Written before the launch, so that the installer finds it when it starts. fromBuild is
        // fixed at 100 because the tests here install that build.
        installer.writeInstallManifest({.bundleName = paths->bundleName,
                                        .fromBuild = 100,
                                        .installDir = paths->installDir,
                                        .packagePath = packagePath,
                                        .update = release,
                                        .processNames = {paths->processName}});
        bundle.handOver();
        return installer.launchUpdater(program);
    }

    InstalledBundle bundle;
    testing_support::ScopedVirtualTime time;
    testing_support::CommandStandins df{{u"df"_s}};
    FakeHttpServer server;
};

} // namespace

TEST_F(HandoffRun, healthyNewBuildStaysAndLeavesNoResult)
{
    bundle.install(100);
    const auto release = serve(200);
    const QString package = download(release);
    ASSERT_FALSE(package.isEmpty());
    const auto paths = InstallPaths::fromExecutable(bundle.executable());
    ASSERT_TRUE(handOff(package, release, paths->updaterProgram));
    // Waits for the installer itself to end, since launchUpdater just starts it; if the wait
    // fails, its log is printed.
    ASSERT_TRUE(bundle.waitForInstallerEnd())
        << updater_testing::readAll(bundle.updatesDir() + u"/updater.log"_s).constData();

    EXPECT_EQ(bundle.installedBuild(), 200);
    // The health report has to name the new build, 200, and not the one it replaced.
    EXPECT_EQ(updater_testing::readAll(bundle.updatesDir() + u"/healthy.json"_s), R"({"build":200})");
    // Success leaves no result, so the next start has nothing to report.
    EXPECT_EQ(DesktopInstaller::consumeUpdateResult(bundle.updatesDir()), std::nullopt);
    EXPECT_EQ(updater_testing::readAll(bundle.installDir() + u"/.qel-installed-build"_s), "200");
}

TEST_F(HandoffRun, unhealthyNewBuildIsRolledBackWithItsResult)
{
    bundle.install(100);
    const auto release = serve(200, "silent");
    const QString package = download(release);
    ASSERT_FALSE(package.isEmpty());
    ASSERT_TRUE(handOff(package, release, InstallPaths::fromExecutable(bundle.executable())->updaterProgram));
    ASSERT_TRUE(bundle.waitForInstallerEnd());

    // The files of build 100 are back in place.
    EXPECT_EQ(bundle.installedBuild(), 100);
    // The result names build 200, the one that was refused, and not the restored 100.
    EXPECT_EQ(DesktopInstaller::consumeUpdateResult(bundle.updatesDir()),
              (updater::UpdaterResult{u"unhealthy_rolled_back"_s, 200}));
    // Reading the result removes its file, so a second start does not report it again; this check
    // therefore has to follow the read.
    EXPECT_FALSE(QFileInfo::exists(bundle.updatesDir() + u"/last_result.json"_s));
}

TEST_F(HandoffRun, bundleWithoutInstallerRunsTheOneFromThePackage)
{
    bundle.install(100, /*withUpdater=*/false);
    const auto release = serve(200);
    const QString package = download(release);
    ASSERT_FALSE(package.isEmpty());
    const DesktopInstaller installer(bundle.updatesDir());
    // The task's value is itself optional; value_or folds a task without a value and a missing
    // installer into one empty result.
    const auto copied = testing_support::runTask(installer.extractUpdaterFromZip(package)).value.value_or(std::nullopt);
    ASSERT_TRUE(copied);
    EXPECT_EQ(*copied, bundle.updatesDir() + u"/updater-run"_s);
    // Without the executable bit the copy could not be launched in the next step.
    EXPECT_TRUE(QFileInfo(*copied).isExecutable());
    // Launches the extracted copy, because this bundle was installed without an updater of its
    // own.
    ASSERT_TRUE(handOff(package, release, *copied));
    ASSERT_TRUE(bundle.waitForInstallerEnd());
    EXPECT_EQ(bundle.installedBuild(), 200);
}
