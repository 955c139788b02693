#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include "proxies_harness.h"

namespace views_testing {

// The update flow: a scripted update API with signed packages on a loopback
// server, the running installation, the installer's result, and the flow's
// messages and progress dialog over the root's dialog layer.
class UpdatesHarness : public ProxiesHarness
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdatesHarness)
    // The texts of the update messages shown so far; the last one stays
    // open until closeUpdateMessage.
    Q_PROPERTY(QStringList updateMessages READ updateMessages NOTIFY updateMessagesChanged)
    // The progress dialog of showProgress: its cancel presses, and whether
    // its handle reported the close.
    Q_PROPERTY(int progressCancels READ progressCancels NOTIFY progressCancelsChanged)
    Q_PROPERTY(bool progressClosed READ progressClosed NOTIFY progressClosedChanged)

public:
    // The update API offers a release above the running build 100 from now
    // on: {build, mandatory, fallbackUrl, notes, size, package}, the package
    // (signed with the test key, on a loopback server) "good", "paced",
    // "stall" (stops half-way), "dropped" (the connection closes unanswered),
    // "corrupt" (another digest),
    // "badSignature", or "noLink" (an ftp address: no link to offer).
    Q_INVOKABLE void offerUpdate(const QVariantMap &offer);
    Q_INVOKABLE void answerUpToDate();
    // Checks fail (the update API answers 500) until the next offer.
    Q_INVOKABLE void failUpdateChecks();
    // Fresh update checks, stopped or running.
    Q_INVOKABLE void setUpdateChecksStopped(bool stopped);
    // A check of the update flow (the user's own when `manual`), once the
    // application has finished starting.
    Q_INVOKABLE void checkForUpdates(bool manual);
    // The running executable: "bundle" (a writable installation without an
    // installer), "readOnly" (an installation directory nobody can write)
    // or "" (the test program, outside any bundle).
    Q_INVOKABLE void setInstallation(const QString &kind);
    // The installer left this result; the update flow reports it as at a
    // start.
    Q_INVOKABLE void reportUpdaterResult(const QString &status, int build);
    Q_INVOKABLE QString updaterPrefs() const;
    // The progress dialog through the update host, with a model of the
    // release "2.0 (101)" (already ready when `final`), then its states:
    // "downloading" with the received and total bytes, "verifying",
    // "ready" or "failed".
    Q_INVOKABLE void showProgress(bool final);
    Q_INVOKABLE void setProgress(const QString &state, double received, double total);
    // Closes the open update message with its confirm button.
    Q_INVOKABLE void closeUpdateMessage();
    // The update log's text.
    Q_INVOKABLE QString updateLog() const;

    [[nodiscard]] QStringList updateMessages() const { return _updateMessages; }
    [[nodiscard]] int progressCancels() const { return _progressCancels; }
    [[nodiscard]] bool progressClosed() const { return _progressClosed; }

Q_SIGNALS:
    void updateMessagesChanged();
    void progressCancelsChanged();
    void progressClosedChanged();

protected:
    explicit UpdatesHarness(bool dark, QObject *parent);

private:
    QStringList _updateMessages;
    int _progressCancels = 0;
    bool _progressClosed = false;
};

} // namespace views_testing
