/*
 * Fetches a release package into a partial file, checks its digest and signature, and moves it to
 * the ready directory while telling listeners about each change of state. fetchPackage runs one
 * fetch at a time per manager: callers for the same build join it, callers for another build wait.
 * Behind it, _fetch turns exceptions into a failed state and _runFetch does the work: reuse a
 * ready package, check the free space, then try the main URL and the mirrors. A meta file beside
 * the partial file ties the kept bytes to a build and digest, which lets a later fetch resume. A
 * shared cancel flag is polled by the transfer, the package check and the loops between them.
 */
#include "download_manager.h"

#include <map>

#include <QtConcurrent/QtConcurrent>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

#include <qcoro/qcorofuture.h>
#include <sodium.h>
#include <unistd.h>

#include "common/command_runner.h"
#include "common/common_print.h"
#include "common/exceptions.h"
#include "common/run_identity.h"
#include "common/scheduler.h"

namespace updater {

using namespace Qt::StringLiterals;

namespace {

const QString downloadDirName = u"download"_s;
const QString readyDirName = u"ready"_s;
constexpr qint64 hashPiece = 1024 * 1024;

// Gives each temporary file of this process its own number, so two writes to the same target do
// not share a temporary file.
std::atomic<quint64> tempCounter{0};

// The table is built on first use, which avoids depending on the initialisation order of statics.
// It holds pointers, so references handed out by forDir stay valid while the table grows.
std::map<QString, std::unique_ptr<DownloadManager>> &managers()
{
    static std::map<QString, std::unique_ptr<DownloadManager>> table;
    return table;
}

// A file-system failure on the partial file.
class PartialFileError : public common::Error
{
public:
    using common::Error::Error;
};

// flush() empties Qt's buffer into the system and fsync() then forces the system's copy to disk;
// neither is enough alone.
bool flushToDisk(QFile &file)
{
    return file.flush() && ::fsync(file.handle()) == 0;
}

// Writes `json` beside `target` under "<name>.<n>.tmp" and renames it over
// the target, deleting the target first when a plain rename fails.
void writeJsonReplacing(const QString &target, const nlohmann::ordered_json &json, bool dropTemporaryOnFailure)
{
    QDir().mkpath(QFileInfo(target).absolutePath());
    const QString temporary = target + u"."_s + QString::number(++tempCounter) + u".tmp"_s;
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return;
    }
    const QByteArray bytes = QByteArray::fromStdString(json.dump());
    // The bytes are on disk before the rename, so a crash around it does not leave the target name
    // pointing at half-written JSON.
    if (file.write(bytes) != bytes.size() || !flushToDisk(file)) {
        file.close();
        QFile::remove(temporary);
        return;
    }
    file.close();
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) == 0) {
        return;
    }
    // QFile::rename refuses to overwrite, so the old target has to go first.
    QFile::remove(target);
    if (!QFile::rename(temporary, target) && dropTemporaryOnFailure) {
        QFile::remove(temporary);
    }
}

// None stands for a missing, unreadable or malformed file alike. The value returned may be any
// JSON type, so callers test for an object before looking up keys.
std::optional<nlohmann::json> readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray text = file.readAll();
    auto decoded = nlohmann::json::parse(text.constBegin(), text.constEnd(), nullptr, false);
    if (decoded.is_discarded()) {
        return std::nullopt;
    }
    return decoded;
}

void removeBoth(const QString &part, const QString &meta)
{
    QFile::remove(part);
    QFile::remove(meta);
}

} // namespace

QString failReasonName(UpdateFailReason reason)
{
    switch (reason) {
    case UpdateFailReason::network:
        return u"network"_s;
    case UpdateFailReason::diskFull:
        return u"diskFull"_s;
    case UpdateFailReason::hashMismatch:
        return u"hashMismatch"_s;
    case UpdateFailReason::signatureInvalid:
        return u"signatureInvalid"_s;
    case UpdateFailReason::cancelled:
        return u"cancelled"_s;
    case UpdateFailReason::unknown:
        break;
    }
    // Reached for `unknown` and for a value outside the enumeration. Having no default label lets
    // the compiler warn when a new reason is not handled.
    return u"unknown"_s;
}

std::optional<double> UpdateFlowDownloading::progress() const
{
    // A total of 0 or less means the size is not known, so there is no fraction to show and no
    // division by zero.
    if (total < 1) {
        return std::nullopt;
    }
    // The clamp keeps a transfer that delivers more than announced at 1.0, for example 120 of 100
    // bytes.
    return std::clamp(static_cast<double>(received) / static_cast<double>(total), 0.0, 1.0);
}

QString flowStateTypeName(const UpdateFlowState &state)
{
    // Indexed by the variant's alternative number, so the order here must follow the order of
    // types in UpdateFlowState.
    static const QString names[] = {u"UpdateFlowIdle"_s, u"UpdateFlowDownloading"_s, u"UpdateFlowVerifying"_s,
                                    u"UpdateFlowReady"_s, u"UpdateFlowFailed"_s};
    return names[state.index()];
}

bool isFinalFlowState(const UpdateFlowState &state)
{
    return std::holds_alternative<UpdateFlowReady>(state) || std::holds_alternative<UpdateFlowFailed>(state);
}

// Hashes the file piece by piece, then compares the digest, and verifies the signature last. A
// file that cannot be opened or read counts as signatureInvalid, since PackageCheck is the only
// channel back to the caller.
PackageCheck checkPackageFile(const QString &path, const QString &sha256, const QString &signatureBase64,
                              const QString &publicKeyBase64, const std::atomic_bool &cancelled)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return PackageCheck::signatureInvalid;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray piece(hashPiece, Qt::Uninitialized);
    while (true) {
        // Looked at once per piece of 1 MiB, so a cancel takes effect in the middle of a large
        // file.
        if (cancelled.load()) {
            return PackageCheck::cancelled;
        }
        const qint64 read = file.read(piece.data(), hashPiece);
        if (read < 0) {
            return PackageCheck::signatureInvalid;
        }
        if (read == 0) {
            break;
        }
        hash.addData(QByteArrayView(piece.constData(), read));
    }
    const QByteArray digest = hash.result();
    if (QString::fromLatin1(digest.toHex()) != sha256.toLower()) {
        return PackageCheck::hashMismatch;
    }
    // By default Qt skips invalid base64 characters; with this option a damaged signature or key
    // is rejected instead.
    const auto options = QByteArray::AbortOnBase64DecodingErrors;
    const auto signature = QByteArray::fromBase64Encoding(signatureBase64.toLatin1(), options);
    const auto key = QByteArray::fromBase64Encoding(publicKeyBase64.toLatin1(), options);
    // The verify call reads a fixed number of bytes from both buffers, so their lengths must be
    // right beforehand. sodium_init returns 1 when already initialised, so only a negative value
    // is a failure.
    if (!signature || !key || signature.decoded.size() != crypto_sign_BYTES
        || key.decoded.size() != crypto_sign_PUBLICKEYBYTES || sodium_init() < 0) {
        return PackageCheck::signatureInvalid;
    }
    // The signed message is the 32 raw bytes of the SHA-256 digest, not the package itself and not
    // the hex text.
    const int verdict = crypto_sign_verify_detached(
        reinterpret_cast<const unsigned char *>(signature.decoded.constData()),
        reinterpret_cast<const unsigned char *>(digest.constData()), static_cast<unsigned long long>(digest.size()),
        reinterpret_cast<const unsigned char *>(key.decoded.constData()));
    return verdict == 0 ? PackageCheck::passed : PackageCheck::signatureInvalid;
}

DownloadManager::DownloadManager(QString updatesDir)
    : _updatesDir(std::move(updatesDir)),
      _publicKey(common::runIdentity().releasePublicKey),
      _downloader(&HttpPackageDownloader::_download)
{ }

// Callers that pass the same path string get the same manager, and with it the same running fetch
// and state.
DownloadManager &DownloadManager::forDir(const QString &updatesDir)
{
    auto &slot = managers()[updatesDir];
    if (!slot) {
        slot = std::make_unique<DownloadManager>(updatesDir);
    }
    return *slot;
}

// Build 42 with a URL path of "/dl/My App.zip" gives "42-My_App.zip". A path that ends in a slash
// has no last segment and gives "42-package". cleanupStale relies on the leading build number and
// dash.
QString DownloadManager::packageFileName(const AppUpdateInfo &update)
{
    static const QRegularExpression unsafe(u"[^A-Za-z0-9._-]"_s);
    const QUrl url(update.package.url);
    QString segment;
    if (url.isValid()) {
        const QString path = url.path(QUrl::FullyDecoded);
        segment = path.mid(path.lastIndexOf(u'/') + 1);
    }
    if (segment.isEmpty()) {
        segment = u"package"_s;
    }
    return QString::number(update.build) + u"-"_s + segment.replace(unsafe, u"_"_s);
}

// For the name "42-My_App.zip" these are "download/42-My_App.zip.part", the same with ".meta"
// added, and "ready/42-My_App.zip".
DownloadManager::Paths DownloadManager::_paths(const AppUpdateInfo &update) const
{
    const QDir root(_updatesDir);
    const QString name = packageFileName(update);
    const QString part = root.filePath(downloadDirName + u"/"_s + name + u".part"_s);
    return {part, part + u".meta"_s, root.filePath(readyDirName + u"/"_s + name)};
}

// Just raises the flag and returns; the running fetch ends at its next look at it. fetchPackage
// lowers the flag at the start of a new fetch, so a cancel while idle has no lasting effect.
void DownloadManager::cancel()
{
    _cancelled->store(true);
}

void DownloadManager::cleanupStale(qint64 build) const
{
    // The dash belongs to the prefix: for build 42 it keeps "42-a.zip" and its partial files but
    // not "421-a.zip".
    const QString prefix = QString::number(build) + u"-"_s;
    for (const QString &sub : {downloadDirName, readyDirName}) {
        const QDir dir(QDir(_updatesDir).filePath(sub));
        if (!dir.exists()) {
            continue;
        }
        const auto entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::System);
        for (const QFileInfo &entry : entries) {
            // The first file that cannot be deleted ends the whole sweep, including a directory
            // not yet visited.
            if (!entry.fileName().startsWith(prefix) && !QFile::remove(entry.absoluteFilePath())) {
                return;
            }
        }
    }
}

void DownloadManager::_emit(const UpdateFlowState &state)
{
    // Stored before the listeners run, because a caller that joins is handed _state as its first
    // event.
    _state = state;
    // Iterates over a copy, as a listener may call fetchPackage and so append to the list during
    // the loop.
    const auto listeners = _listeners;
    for (const auto &listener : listeners) {
        try {
            listener(state);
        } catch (...) {
            // A listener's failure does not stop the download.
        }
    }
}

QCoro::Task<UpdateFlowState> DownloadManager::fetchPackage(Listener listener, AppUpdateInfo update)
{
    // A fetch of another build runs: wait for it to end, then fetch this one.
    // Joining it would hand this caller another build's package.
    while (_inFlight && _inFlightBuild != update.build) {
        // The future is held in a local because the running fetch resets _inFlight before it
        // completes. The loop then tests again: another waiter may have started its own fetch in
        // the meantime.
        auto other = _inFlight->future();
        (void)co_await other;
    }
    // Registered only after the wait above, since the end of the other fetch clears the list and
    // would drop this listener.
    if (listener) {
        _listeners.append(listener);
    }
    if (_inFlight) {
        // A joining caller missed the earlier events, so it gets the current state at once and the
        // later ones through the list.
        if (listener) {
            listener(_state);
        }
        auto joined = _inFlight->future();
        co_return co_await joined;
    }
    common::Completer<UpdateFlowState> done;
    // There is no suspension between the test of _inFlight and this assignment, so callers on the
    // same thread cannot both start a fetch.
    _inFlight = done;
    _inFlightBuild = update.build;
    _cancelled->store(false);
    _state = UpdateFlowIdle{};
    auto fetching = _fetch(update);
    const UpdateFlowState result = co_await std::move(fetching);
    // Cleared before done.complete(): a caller resumed by it must find no fetch in flight, or it
    // would wait on one that has ended.
    _inFlight.reset();
    _inFlightBuild = 0;
    _listeners.clear();
    done.complete(result);
    co_return result;
}

QCoro::Task<UpdateFlowState> DownloadManager::_fetch(AppUpdateInfo update)
{
    const Paths paths = _paths(update);
    try {
        auto running = _runFetch(update, paths);
        co_return co_await std::move(running);
    } catch (const PartialFileError &error) {
        // A disk failure keeps the partial file, so a later fetch can go on from there. The two
        // handlers below drop it, because the cause is not known.
        co_return _fail(update, paths, UpdateFailReason::diskFull, error.message(), true);
    } catch (const std::exception &error) {
        co_return _fail(update, paths, UpdateFailReason::unknown, QString::fromUtf8(error.what()), false);
    } catch (...) {
        co_return _fail(update, paths, UpdateFailReason::unknown, u"unknown error"_s, false);
    }
}

QCoro::Task<UpdateFlowState> DownloadManager::_runFetch(AppUpdateInfo update, Paths paths)
{
    cleanupStale(update.build);

    if (QFile::exists(paths.ready)) {
        // A package left by an earlier fetch is checked again in full, as the file or the expected
        // digest may have changed since. If it does not pass, it is removed and the download path
        // follows.
        auto checking = _verify(paths.ready, update);
        if (co_await std::move(checking) == PackageCheck::passed) {
            const UpdateFlowState ready = UpdateFlowReady{paths.ready};
            _emit(ready);
            _writeState(update, u"READY"_s, paths.ready);
            co_return ready;
        }
        QFile::remove(paths.ready);
    }

    // Creating these directories also creates _updatesDir, which df needs to exist in the step
    // below.
    QDir().mkpath(QFileInfo(paths.part).absolutePath());
    QDir().mkpath(QFileInfo(paths.ready).absolutePath());

    {
        auto measuring = _freeSpace();
        const auto free = co_await std::move(measuring);
        // Asks for twice the package size: a package of 300 MB needs 600 MB free. When the free
        // space cannot be determined, the check is skipped and the fetch goes on.
        if (free && *free < 2 * _sizeBound(update)) {
            co_return _fail(update, paths, UpdateFailReason::diskFull, {}, true);
        }
    }

    QList<QString> candidates;
    for (const QString &url : QList<QString>{update.package.url} + update.package.mirrors) {
        if (!url.isEmpty()) {
            candidates.append(url);
        }
    }
    _writeState(update, u"DOWNLOADING"_s);

    // The second pass is for one case: the first pass built on kept bytes and the result failed
    // the check.
    for (int pass = 0; pass < 2; ++pass) {
        qint64 offset = _resumeOffset(update, paths);
        // A partial file that already has the full size goes straight to the check, for example
        // 5000 bytes kept of 5000. It counts as resumed, so a failed check still earns a clean
        // pass. Without a known size, this shortcut is off.
        const bool complete = update.package.size >= 1 && offset == update.package.size;
        bool resumed = complete;
        bool transferred = complete;
        std::optional<QString> lastError;
        // The server holds more than a release without a size may have: the
        // bytes kept could never make it whole.
        bool overCeiling = false;
        for (const QString &url : complete ? QList<QString>{} : candidates) {
            if (_cancelled->load()) {
                break;
            }
            // Measured again for each URL, because the one before may have added bytes before
            // failing: if it stopped at 3000 of 5000, the mirror continues from 3000.
            offset = _resumeOffset(update, paths);
            std::optional<QString> etag = offset >= 1 ? _storedEtag(paths) : std::nullopt;
            bool urlDone = false;
            // The second attempt serves a server that refuses or ignores the range; it starts from
            // 0. Other failures leave this loop at once.
            for (int attempt = 0; attempt < 2 && !urlDone; ++attempt) {
                const qint64 from = offset;
                try {
                    if (from == 0) {
                        QFile empty(paths.part);
                        if (!empty.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                            throw common::Error(empty.errorString());
                        }
                        empty.close();
                        // Written before the first byte arrives: _resumeOffset throws away a
                        // partial file without matching meta, so an interrupted download could not
                        // resume otherwise.
                        _writeMeta(update, paths, std::nullopt);
                    }
                    QFile sink(paths.part);
                    // Append mode places the new bytes after the kept ones; with `from` at 0 the
                    // file was just emptied.
                    if (!sink.open(QIODevice::WriteOnly | QIODevice::Append)) {
                        throw PartialFileError(sink.errorString());
                    }
                    PackageDownloadRequest request;
                    request.url = url;
                    request.sink = &sink;
                    request.resumeFrom = from;
                    request.expectedSize = update.package.size;
                    request.sizeCeiling = _unsizedCeiling;
                    // The tag makes the range conditional on the file being unchanged, so it is
                    // sent only when there are bytes to continue.
                    request.ifRangeEtag = from > 0 ? etag : std::nullopt;
                    request.onResponseEtag = [this, update, paths](std::optional<QString> value) -> QCoro::Task<void> {
                        if (value) {
                            // Saved while the transfer is still running, so that the tag is there
                            // for a resume if the transfer breaks off.
                            _writeMeta(update, paths, value);
                        }
                        co_return;
                    };
                    request.onReceive = [this](qint64 received, qint64 total) {
                        _emit(UpdateFlowDownloading{received, total});
                    };
                    // Captures the flag and not the manager, so polling it does not depend on
                    // `this`.
                    request.isCancelled = [flag = _cancelled] { return flag->load(); };
                    std::optional<QString> responseEtag;
                    std::exception_ptr failure;
                    try {
                        auto downloading = _downloader(std::move(request));
                        responseEtag = co_await std::move(downloading);
                    } catch (...) {
                        // The exception is kept for later: the bytes received must reach the disk
                        // even when the transfer fails, and co_await is not allowed inside a
                        // handler.
                        failure = std::current_exception();
                    }
                    // Forcing a large package to disk takes long: it runs on
                    // a worker so the event loop (and the dialog) stays live.
                    bool flushed = sink.flush();
                    if (flushed) {
                        // The worker uses the bare descriptor, so `sink` must stay open until the
                        // await below has finished.
                        const int handle = sink.handle();
                        auto syncing = QtConcurrent::run([handle] { return ::fsync(handle) == 0; });
                        flushed = co_await std::move(syncing);
                    }
                    if (!flushed || sink.error() != QFileDevice::NoError) {
                        const QString text = sink.errorString();
                        sink.close();
                        // Takes precedence over a stored transfer failure, since a broken disk
                        // makes the next URL pointless.
                        throw PartialFileError(text);
                    }
                    if (responseEtag) {
                        _writeMeta(update, paths, responseEtag);
                    }
                    sink.close();
                    if (sink.error() != QFileDevice::NoError) {
                        throw PartialFileError(sink.errorString());
                    }
                    if (failure) {
                        // Thrown only now, with the partial file flushed and closed, so the next
                        // URL can measure and extend it.
                        std::rethrow_exception(failure);
                    }
                    if (_cancelled->load()) {
                        break;
                    }
                    urlDone = true;
                    transferred = true;
                    resumed = from > 0;
                } catch (const RangeNotSatisfiableException &) {
                    if (_cancelled->load()) {
                        break;
                    }
                    // The kept bytes are of no use to this server. With both files gone and the
                    // offset at 0, the next attempt asks for the whole package.
                    removeBoth(paths.part, paths.meta);
                    etag.reset();
                    offset = 0;
                } catch (const RangeIgnoredException &) {
                    if (_cancelled->load()) {
                        break;
                    }
                    removeBoth(paths.part, paths.meta);
                    etag.reset();
                    offset = 0;
                } catch (const PartialFileError &) {
                    // Passed on to _fetch, which reports it as diskFull, instead of trying the
                    // mirrors.
                    throw;
                } catch (const common::NetworkException &error) {
                    lastError = QString::fromUtf8(error.what());
                    if (update.package.size <= 0 && error.kind() == common::NetworkException::Kind::tooLarge) {
                        overCeiling = true;
                    }
                    // Leaves the attempts for this URL; the loop over the candidates goes on with
                    // the next one, and the message is kept in case it was the last.
                    break;
                } catch (const std::exception &error) {
                    lastError = QString::fromUtf8(error.what());
                    break;
                }
            }
            if (urlDone || _cancelled->load()) {
                break;
            }
        }
        if (_cancelled->load()) {
            co_return _fail(update, paths, UpdateFailReason::cancelled, {}, true);
        }
        if (!transferred) {
            // The partial file is kept for a later resume unless it went over the ceiling. The
            // message is that of the last URL that failed.
            co_return _fail(update, paths, UpdateFailReason::network, lastError.value_or(u"null"_s), !overCeiling);
        }

        _emit(UpdateFlowVerifying{});
        _writeState(update, u"VERIFYING"_s);
        auto checking = _verify(paths.part, update);
        const PackageCheck check = co_await std::move(checking);
        if (_cancelled->load() || check == PackageCheck::cancelled) {
            co_return _fail(update, paths, UpdateFailReason::cancelled, {}, true);
        }
        if (check == PackageCheck::passed) {
            // QFile::rename does not overwrite, so an older file in that place must be removed
            // first.
            QFile::remove(paths.ready);
            if (!QFile::rename(paths.part, paths.ready)) {
                throw common::Error(u"cannot move the package into place"_s);
            }
            // Removed only after the move: if the rename fails, the meta still describes the
            // partial file when the error is raised.
            QFile::remove(paths.meta);
            const UpdateFlowState ready = UpdateFlowReady{paths.ready};
            _emit(ready);
            _writeState(update, u"READY"_s, paths.ready);
            co_return ready;
        }
        if (pass == 0 && resumed) {
            // The kept bytes may be from an older file: one clean pass.
            removeBoth(paths.part, paths.meta);
            continue;
        }
        // Bytes fetched from the start, or a second pass, have failed the check. Nothing is worth
        // resuming, so the partial file goes too.
        co_return _fail(update, paths,
                        check == PackageCheck::hashMismatch ? UpdateFailReason::hashMismatch
                                                            : UpdateFailReason::signatureInvalid,
                        {}, false);
    }
    co_return _fail(update, paths, UpdateFailReason::unknown, u"no pass left"_s, false);
}

// Hashing runs on a worker thread so the event loop stays live. The lambda takes copies of its
// inputs and the shared flag, so it does not touch the manager's members.
QCoro::Task<PackageCheck> DownloadManager::_verify(QString path, AppUpdateInfo update)
{
    auto future =
        QtConcurrent::run([path, sha = update.package.sha256, signature = update.package.signature, key = _publicKey,
                           flag = _cancelled] { return checkPackageFile(path, sha, signature, key, *flag); });
    co_return co_await future;
}

// Returns the free bytes on the volume of _updatesDir, or none when df fails or its output has an
// unexpected form.
QCoro::Task<std::optional<qint64>> DownloadManager::_freeSpace() const
{
    auto running = common::commandRunner().run(u"df"_s, {u"-k"_s, _updatesDir});
    const common::CommandResult result = co_await std::move(running);
    if (!result.isSuccess()) {
        co_return std::nullopt;
    }
    const QStringList lines = QString::fromUtf8(result.standardOutput).trimmed().split(u'\n');
    if (lines.size() < 2) {
        co_return std::nullopt;
    }
    static const QRegularExpression spaces(u"\\s+"_s);
    const QStringList fields = lines.last().split(spaces, Qt::SkipEmptyParts);
    if (fields.size() < 4) {
        co_return std::nullopt;
    }
    bool ok = false;
    // The fourth column of `df -k` is the available space in KiB: a field of 204800 gives 204800 *
    // 1024 = 209715200 bytes.
    const qint64 blocks = fields.at(3).toLongLong(&ok);
    co_return ok ? std::optional<qint64>(blocks * 1024) : std::nullopt;
}

qint64 DownloadManager::_sizeBound(const AppUpdateInfo &update) const
{
    // Without a declared size the ceiling takes its place, both for the free-space check and for
    // the length of a kept partial file.
    return update.package.size > 0 ? update.package.size : _unsizedCeiling;
}

// Tells how many kept bytes can be continued, and deletes the partial file and its meta when they
// do not belong to this release. Calling it can therefore change the disk.
qint64 DownloadManager::_resumeOffset(const AppUpdateInfo &update, const Paths &paths) const
{
    const QFileInfo part(paths.part);
    if (!part.exists()) {
        return 0;
    }
    static const QRegularExpression digestForm(u"^[0-9a-f]{64}$"_s);
    const auto meta = readJson(paths.meta);
    // The order matters: each type is tested before its get<>(), which throws on a mismatch. The
    // digest must also have the form of 64 lower-case hex digits, as _writeMeta stores it.
    const bool matches =
        meta && meta->is_object() && meta->value("schema", nlohmann::json()) == 1 && meta->contains("build")
        && (*meta)["build"].is_number_integer() && (*meta)["build"].get<qint64>() == update.build
        && meta->contains("sha256") && (*meta)["sha256"].is_string()
        && digestForm.match(QString::fromStdString((*meta)["sha256"].get<std::string>())).hasMatch()
        && QString::fromStdString((*meta)["sha256"].get<std::string>()) == update.package.sha256.toLower();
    if (!matches) {
        removeBoth(paths.part, paths.meta);
        return 0;
    }
    const qint64 length = part.size();
    if (length == 0) {
        return 0;
    }
    // A partial file longer than the package can be is dropped, for example 5200 bytes for a size
    // of 5000; exactly 5000 is returned as complete.
    if (length <= _sizeBound(update)) {
        return length;
    }
    removeBoth(paths.part, paths.meta);
    return 0;
}

std::optional<QString> DownloadManager::_storedEtag(const Paths &paths) const
{
    const auto meta = readJson(paths.meta);
    if (!meta || !meta->is_object() || !meta->contains("etag") || !(*meta)["etag"].is_string()) {
        return std::nullopt;
    }
    const QString etag = QString::fromStdString((*meta)["etag"].get<std::string>());
    // An empty tag is treated like a missing one, so no condition is sent with the range.
    return etag.isEmpty() ? std::nullopt : std::optional<QString>(etag);
}

// Replaces the whole file, so a call without a tag also erases the one stored before. Fresh starts
// rely on this.
void DownloadManager::_writeMeta(const AppUpdateInfo &update, const Paths &paths,
                                 const std::optional<QString> &etag) const
{
    nlohmann::ordered_json meta = nlohmann::ordered_json::object();
    meta["schema"] = 1;
    meta["build"] = update.build;
    meta["sha256"] = update.package.sha256.toLower().toStdString();
    if (etag) {
        meta["etag"] = etag->toStdString();
    }
    writeJsonReplacing(paths.meta, meta, false);
}

// Records the current step in state.json for readers outside this object. The package path is
// written only for READY, and the reason only for FAILED and IDLE.
void DownloadManager::_writeState(const AppUpdateInfo &update, const QString &state, const QString &packagePath,
                                  const QString &reason) const
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["schema"] = 1;
    out["release_id"] = update.releaseId;
    out["to_build"] = update.build;
    out["state"] = state.toStdString();
    if (state == u"READY"_s) {
        out["package_path"] = packagePath.toStdString();
    }
    if (state == u"FAILED"_s || state == u"IDLE"_s) {
        out["reason"] = reason.toStdString();
    }
    out["updated_at"] = common::scheduler().now().toUTC().toString(Qt::ISODateWithMs).toStdString();
    writeJsonReplacing(QDir(_updatesDir).filePath(u"state.json"_s), out, true);
}

// Common end of unsuccessful fetches: drops the partial files if asked, tells the listeners and
// records the outcome.
UpdateFlowState DownloadManager::_fail(const AppUpdateInfo &update, const Paths &paths, UpdateFailReason reason,
                                       const QString &detail, bool keepPartial)
{
    if (!keepPartial) {
        removeBoth(paths.part, paths.meta);
    }
    const UpdateFlowState failed = UpdateFlowFailed{reason};
    _emit(failed);
    // A cancel reaches listeners as a failed state with the reason `cancelled` but is recorded as
    // IDLE. Without a detail text the reason's name is stored, such as "diskFull".
    _writeState(update, reason == UpdateFailReason::cancelled ? u"IDLE"_s : u"FAILED"_s, {},
                detail.isEmpty() ? failReasonName(reason) : detail);
    return failed;
}

} // namespace updater
