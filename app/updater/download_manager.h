#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include <QtCore/QList>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "common/future_ext.h"
#include "qel_export.h"
#include "updater/package_downloader.h"
#include "updater/update_models.h"

namespace updater {

enum class UpdateFailReason {
    network,
    diskFull,
    hashMismatch,
    signatureInvalid,
    cancelled,
    unknown
};

[[nodiscard]] QString failReasonName(UpdateFailReason reason);

struct UpdateFlowIdle
{
    bool operator==(const UpdateFlowIdle &) const = default;
};
struct UpdateFlowDownloading
{
    qint64 received = 0;
    qint64 total = 0;

    // received / total in 0..1; none without a total.
    [[nodiscard]] std::optional<double> progress() const;
    bool operator==(const UpdateFlowDownloading &) const = default;
};
struct UpdateFlowVerifying
{
    bool operator==(const UpdateFlowVerifying &) const = default;
};
struct UpdateFlowReady
{
    QString path;
    bool operator==(const UpdateFlowReady &) const = default;
};
struct UpdateFlowFailed
{
    UpdateFailReason reason = UpdateFailReason::unknown;
    bool operator==(const UpdateFlowFailed &) const = default;
};

using UpdateFlowState =
    std::variant<UpdateFlowIdle, UpdateFlowDownloading, UpdateFlowVerifying, UpdateFlowReady, UpdateFlowFailed>;

// "UpdateFlowReady", "UpdateFlowFailed", ...
[[nodiscard]] QString flowStateTypeName(const UpdateFlowState &state);
[[nodiscard]] bool isFinalFlowState(const UpdateFlowState &state);

// The outcome of checking a package file against its digest and signature.
enum class PackageCheck {
    passed,
    hashMismatch,
    signatureInvalid,
    cancelled
};

// Hashes `path` in 1 MiB pieces (stopping when `cancelled` is set) and
// checks the Ed25519 signature over the raw 32-byte digest. Runs on any
// thread.
[[nodiscard]] PackageCheck checkPackageFile(const QString &path, const QString &sha256, const QString &signatureBase64,
                                            const QString &publicKeyBase64, const std::atomic_bool &cancelled);

// Brings the package of a release into the updates directory, resuming and
// trying mirrors, and proves it genuine. One fetch runs per directory;
// callers for the same build join it.
class QEL_EXPORT DownloadManager
{
public:
    using Listener = std::function<void(const UpdateFlowState &)>;

    explicit DownloadManager(QString updatesDir);
    DownloadManager(const DownloadManager &) = delete;
    DownloadManager &operator=(const DownloadManager &) = delete;

    // The manager of a directory, made at the first use.
    [[nodiscard]] static DownloadManager &forDir(const QString &updatesDir);

    // The final state: UpdateFlowReady or UpdateFlowFailed; never fails. A
    // call for the build being fetched joins that fetch; a call for another
    // build waits for the running fetch to end and then fetches its own.
    [[nodiscard]] QCoro::Task<UpdateFlowState> fetchPackage(Listener listener, AppUpdateInfo update);
    void cancel();
    // Deletes plain files of other builds in "download" and "ready".
    void cleanupStale(qint64 build) const;

    [[nodiscard]] const UpdateFlowState &state() const { return _state; }
    [[nodiscard]] const QString &updatesDir() const { return _updatesDir; }

    // The release key (Base64 of 32 bytes); the built-in one by default.
    void setPublicKey(QString publicKeyBase64) { _publicKey = std::move(publicKeyBase64); }
    void setPackageDownloader(PackageDownloader downloader) { _downloader = std::move(downloader); }
    // What a release without a size may reach; unsizedPackageCeiling by
    // default.
    void setUnsizedPackageCeiling(qint64 bytes) { _unsizedCeiling = bytes; }

    // The file name of a release's package: "<build>-<last URL segment>".
    [[nodiscard]] static QString packageFileName(const AppUpdateInfo &update);

private:
    struct Paths
    {
        QString part;
        QString meta;
        QString ready;
    };
    struct Failure;

    [[nodiscard]] Paths _paths(const AppUpdateInfo &update) const;
    [[nodiscard]] QCoro::Task<UpdateFlowState> _fetch(AppUpdateInfo update);
    [[nodiscard]] QCoro::Task<UpdateFlowState> _runFetch(AppUpdateInfo update, Paths paths);
    [[nodiscard]] QCoro::Task<PackageCheck> _verify(QString path, AppUpdateInfo update);
    [[nodiscard]] QCoro::Task<std::optional<qint64>> _freeSpace() const;
    // The release's size, or the ceiling when it states none.
    [[nodiscard]] qint64 _sizeBound(const AppUpdateInfo &update) const;
    [[nodiscard]] qint64 _resumeOffset(const AppUpdateInfo &update, const Paths &paths) const;
    void _writeMeta(const AppUpdateInfo &update, const Paths &paths, const std::optional<QString> &etag) const;
    [[nodiscard]] std::optional<QString> _storedEtag(const Paths &paths) const;
    void _writeState(const AppUpdateInfo &update, const QString &state, const QString &packagePath = {},
                     const QString &reason = {}) const;
    UpdateFlowState _fail(const AppUpdateInfo &update, const Paths &paths, UpdateFailReason reason,
                          const QString &detail, bool keepPartial);
    void _emit(const UpdateFlowState &state);

    QString _updatesDir;
    QString _publicKey;
    PackageDownloader _downloader;
    qint64 _unsizedCeiling = unsizedPackageCeiling;
    std::shared_ptr<std::atomic_bool> _cancelled = std::make_shared<std::atomic_bool>(false);
    UpdateFlowState _state;
    QList<Listener> _listeners;
    std::optional<common::Completer<UpdateFlowState>> _inFlight;
    qint64 _inFlightBuild = 0;
};

} // namespace updater
