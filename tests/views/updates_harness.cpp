/*
 * Lets a test play the update API, the package server and the installer against the controller's
 * own update flow. offerUpdate, answerUpToDate and failUpdateChecks rewrite a script that the
 * scripted checks share, and checkForUpdates then starts the flow, whose messages come back
 * through the root's dialogChanged signal. The progress dialog is separate from that path:
 * showProgress opens it on a model of its own, and setProgress moves that model along. The shared
 * state lives in the parts of the base class, so they must exist before this constructor's body
 * runs.
 */
#include "updates_harness.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>

#include "common/future_ext.h"
#include "harness_parts.h"
#include "package_fixture.h"
#include "providers/runtime_providers.h"
#include "updater/download_manager.h"
#include "updater/update_dialogs.h"
#include "updater/updater_constants.h"

namespace views_testing {

UpdatesHarness::UpdatesHarness(bool dark, QObject *parent) : ProxiesHarness(dark, parent)
{
    const HarnessParts &parts = *_parts;
    // The texts of the update flow's messages, as the root shows them.
    connect(parts.root.get(), &app::RootView::dialogChanged, this, [this] {
        // The signal says only that the dialog changed, so dialogs of other flows are filtered out
        // here.
        const app::RootView &root = *_parts->root;
        if (root.dialogForUpdate()) {
            _updateMessages.append(root.dialogText());
            Q_EMIT updateMessagesChanged();
        }
    });
    // The packages are signed with the test key, so its public half has to be in place before the
    // first download is checked.
    updater::DownloadManager::forDir(parts.harness.homeDir() + u"/"_s + updater::updatesDirName)
        .setPublicKey(updater_testing::SigningKey::instance().publicBase64());
}

void UpdatesHarness::offerUpdate(const QVariantMap &offer)
{
    HarnessParts &parts = *_parts;
    // Made at the first offer and kept, so the routes and the port stay the same for the offers
    // after it.
    if (!parts.server) {
        parts.server = std::make_unique<testing_support::FakeHttpServer>();
    }
    const qint64 build = offer.value(u"build"_s, 101).toLongLong();
    const QString kind = offer.value(u"package"_s, u"good"_s).toString();
    // A path of its own per offer, so no partial download of an earlier
    // test is resumed.
    const QByteArray path = "/packages/" + QByteArray::number(++parts.packages) + "/Qel.zip";
    const QByteArray content = updater_testing::patterned(offer.value(u"size"_s, 3072).toLongLong(), char(build));
    testing_support::FakeFile file{content, "\"p" + QByteArray::number(parts.packages) + "\"", false, {}};
    if (kind == u"stall"_s) {
        file.shape.stallAfterBytes = content.size() / 2;
    } else if (kind == u"paced"_s) {
        file.shape.paceBytes = 512;
        file.shape.paceInterval = std::chrono::milliseconds(400);
    }
    // These two kinds have no file behind the path; any other name, an unknown one too, serves the
    // file.
    if (kind == u"dropped"_s) {
        parts.server->route("GET", path, testing_support::FakeResponse{.drop = true});
    } else if (kind == u"missing"_s) {
        parts.server->route("GET", path, testing_support::FakeResponse::text("gone", 404));
    } else {
        parts.server->fileRoute(path, std::make_shared<testing_support::FakeFile>(file));
    }
    // Digest and signature are taken from the served bytes, so an offer is valid until one field
    // is replaced below.
    updater::AppUpdateInfo release =
        updater_testing::releaseOf(content, build, parts.server->url(QString::fromUtf8(path)).toString());
    if (kind == u"noLink"_s) {
        // A package address the user could not open by hand.
        release.package.url = u"ftp://downloads.test/Qel.zip"_s;
    } else if (kind == u"corrupt"_s) {
        release.package.sha256 = QString(64, u'0');
    } else if (kind == u"badSignature"_s) {
        release.package.signature = updater_testing::SigningKey::instance().sign("another package");
    }
    release.mandatory = offer.value(u"mandatory"_s).toBool();
    release.releaseNotes = offer.value(u"notes"_s).toString();
    parts.updateScript->fails = false;
    parts.updateScript->body = nlohmann::json::parse(
        updater::UpdateCheckResponse{release, offer.value(u"fallbackUrl"_s).toString()}.toCacheJson().dump());
}

void UpdatesHarness::answerUpToDate()
{
    *_parts->updateScript = UpdateScript{};
}

void UpdatesHarness::failUpdateChecks()
{
    _parts->updateScript->fails = true;
}

void UpdatesHarness::setUpdateChecksStopped(bool stopped)
{
    HarnessParts &parts = *_parts;
    // The installed instance refers to the checks, so it is withdrawn before they are destroyed
    // and put back after they are made again.
    parts.updateChecksInstance.reset();
    parts.updateChecks.reset();
    parts.updateChecks.emplace(scriptedChecks(parts.updateScript));
    parts.updateChecksInstance.emplace(*parts.updateChecks);
    if (stopped) {
        parts.updateChecks->stop();
    }
}

void UpdatesHarness::checkForUpdates(bool manual)
{
    providers::notifier(providers::initProvider)->setValue(true);
    common::detach(_parts->controller->updateFlow().autoCheckUpdate(manual));
}

void UpdatesHarness::setInstallation(const QString &kind)
{
    HarnessParts &parts = *_parts;
    if (kind == u"readOnly"_s) {
        // Nobody may create a file there, not even the superuser.
        parts.executable = u"/proc/Qel.app/Contents/MacOS/Qel"_s;
    } else if (kind == u"bundle"_s) {
        // A writable installation whose bundle and package hold no installer.
        const QString install = parts.harness.homeDir() + u"/install"_s;
        parts.executable = install + u"/Qel.app/Contents/MacOS/Qel"_s;
        QDir().mkpath(QFileInfo(parts.executable).absolutePath());
    } else {
        parts.executable.clear();
    }
}

void UpdatesHarness::reportUpdaterResult(const QString &status, int build)
{
    providers::notifier(providers::initProvider)->setValue(true);
    const QString updates = _parts->harness.homeDir() + u"/"_s + updater::updatesDirName;
    // The JSON is joined as text without escaping, so the status must hold no quote or backslash:
    // "ok" and 101 give {"status":"ok","build":101}.
    updater_testing::writeAll(updates + u"/last_result.json"_s, QByteArray(R"({"status":")") + status.toUtf8()
                                                                    + R"(","build":)" + QByteArray::number(build)
                                                                    + "}");
    common::detach([](app::AppController *controller, QString directory) -> QCoro::Task<void> {
        auto surface = controller->updateFlow().surfaceUpdaterResult(std::move(directory));
        (void)co_await std::move(surface);
    }(_parts->controller.get(), updates));
}

QString UpdatesHarness::updaterPrefs() const
{
    return QString::fromUtf8(updater_testing::readAll(_parts->harness.homeDir() + u"/"_s + updater::updatesDirName
                                                      + u"/updater_prefs.json"_s));
}

void UpdatesHarness::showProgress(bool final)
{
    HarnessParts &parts = *_parts;
    // The old handle goes before the model it was opened with is replaced in the next line.
    parts.progressHandle.reset();
    parts.progress = std::make_unique<updater::UpdateProgressModel>(u"2.0 (101)"_s);
    parts.progress->setCancelAction([this] {
        ++_progressCancels;
        Q_EMIT progressCancelsChanged();
    });
    if (final) {
        parts.progress->setState(updater::UpdateFlowReady{u"/tmp/Qel.zip"_s});
    }
    _progressClosed = false;
    Q_EMIT progressClosedChanged();
    parts.progressHandle = parts.updateDialogs->showModal(updater::updateProgressDialog, parts.progress.get());
    common::detach(
        [](QPointer<UpdatesHarness> self, std::shared_ptr<pannel::DialogHandle> handle) -> QCoro::Task<void> {
            auto closed = handle->closed();
            co_await std::move(closed);
            // The dialog may close after the harness is gone; the guarded pointer is null then and
            // the result is dropped.
            if (self) {
                self->_progressClosed = true;
                Q_EMIT self->progressClosedChanged();
            }
        }(this, parts.progressHandle));
}

void UpdatesHarness::setProgress(const QString &state, double received, double total)
{
    // Without a showProgress before it there is no model to move, and the call does nothing.
    if (!_parts->progress) {
        return;
    }
    if (state == u"downloading"_s) {
        _parts->progress->setState(updater::UpdateFlowDownloading{qint64(received), qint64(total)});
    } else if (state == u"verifying"_s) {
        _parts->progress->setState(updater::UpdateFlowVerifying{});
    } else if (state == u"ready"_s) {
        _parts->progress->setState(updater::UpdateFlowReady{u"/tmp/Qel.zip"_s});
    } else if (state == u"failed"_s) {
        _parts->progress->setState(updater::UpdateFlowFailed{updater::UpdateFailReason::cancelled});
    }
}

void UpdatesHarness::closeUpdateMessage()
{
    if (_parts->root->dialogForUpdate()) {
        _parts->root->answerDialog(true);
    }
}

QString UpdatesHarness::updateLog() const
{
    QFile file(_parts->harness.homeDir() + u"/"_s + updater::updatesDirName + u"/"_s + updater::logFileName);
    // A log that was not written yet reads as an empty text, the same as an empty log.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace views_testing
