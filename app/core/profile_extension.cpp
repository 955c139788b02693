/*
 * Downloads, validates and stores the configuration files of profiles in coroutines. The update
 * path streams into a hidden DownloadFile, has the core check it by its path and renames it over
 * the target; saveFile has the bytes checked in memory and then writes them on a worker. Both pass
 * the core's answer to requireValid, which throws unless it was accepted, so the stored file is
 * not touched before that. Profiles are values here: the methods return a changed copy and store
 * nothing but the file.
 */
#include "profile_extension.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>

#include <unistd.h>

#include "common/app_path.h"
#include "common/future_ext.h"
#include "common/private_file.h"
#include "common/request.h"
#include "common/utils.h"
#include "core/core_controller.h"
#include "core/worker_task.h"
#include "l10n/l10n.h"
#include "models/date_time.h"

using namespace Qt::StringLiterals;

namespace core {

namespace {

// Raises unless the core accepted the configuration: its message, or a
// message of our own when it gave no answer at all.
void requireValid(const ConfigAnswer &answer)
{
    switch (answer.kind()) {
    case ConfigAnswer::Kind::accepted:
        return;
    case ConfigAnswer::Kind::refused:
        throw common::Error(answer.refusal());
    case ConfigAnswer::Kind::unanswered:
        throw common::Error(l10n::appLocalizations().profileValidationNoAnswer());
    }
}

// A new hidden file beside the profile file that the download streams into;
// removed when it goes out of scope unless it was moved into place.
class DownloadFile
{
public:
    // The file lies in the directory of the target because a rename replaces in one step only
    // within one file system. For "a.yaml" the name is ".a.yaml.download-" followed by an id,
    // which keeps downloads of the same profile apart.
    explicit DownloadFile(const QString &target)
        : _path(QFileInfo(target).absolutePath() + u"/."_s + QFileInfo(target).fileName() + u".download-"_s
                + common::Utils::id()),
          _file(_path)
    {
        // NewOnly fails on an existing file instead of overwriting it, and the permissions keep
        // other users out from the moment the file is created.
        if (!_file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            throw common::Error(u"Cannot create "_s + _path + u": "_s + _file.errorString());
        }
    }
    ~DownloadFile()
    {
        _file.close();
        // Reached on every way out, also when an exception ends the coroutine that owns the
        // object. After a successful move there is nothing of ours left at the path.
        if (!_moved) {
            QFile::remove(_path);
        }
    }
    DownloadFile(const DownloadFile &) = delete;
    DownloadFile &operator=(const DownloadFile &) = delete;

    [[nodiscard]] QFile *device() { return &_file; }
    [[nodiscard]] const QString &path() const { return _path; }

    // Flushes the content to disk and closes the file, so the core reads all of it.
    void finish()
    {
        // The order matters: flush hands Qt's buffer to the system, and only then can fsync bring
        // it to the disk. Without both, a crash soon after the rename could leave a cut profile in
        // place of the old one.
        const bool flushed = _file.flush() && ::fsync(_file.handle()) == 0;
        _file.close();
        if (!flushed) {
            throw common::Error(u"Cannot write "_s + _path);
        }
    }

    // Renames the file over `target` in one step.
    void moveTo(const QString &target)
    {
        // Replaces an existing target, which QFile::rename would refuse to do.
        if (std::rename(QFile::encodeName(_path).constData(), QFile::encodeName(target).constData()) != 0) {
            throw common::Error(u"Cannot move the profile into place: "_s
                                + QString::fromLocal8Bit(std::strerror(errno)));
        }
        _moved = true;
    }

private:
    // Must stay declared before _file, whose initialiser reads it.
    QString _path;
    QFile _file;
    bool _moved = false;
};

std::optional<QString> headerText(const common::HttpResponse &response, const QByteArray &name)
{
    const std::optional<QByteArray> value = response.header(name);
    return value ? std::optional<QString>(QString::fromUtf8(*value)) : std::nullopt;
}

// The id is taken by value because the coroutine may outlive the caller's string while it is
// suspended.
QCoro::Task<QString> profileFilePath(QString id)
{
    auto pathTask = common::appPath().getProfilePath(id);
    const QString path = co_await std::move(pathTask);
    // Also succeeds when the directory is already there, so each call can run it.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        throw common::Error(u"Cannot create the profiles directory "_s + QFileInfo(path).absolutePath());
    }
    co_return path;
}

} // namespace

models::Profile ProfileExtension::withResponseHeaders(const models::Profile &profile,
                                                      const std::optional<QString> &contentDisposition,
                                                      const std::optional<QString> &subscriptionUserInfo)
{
    std::optional<QString> label = profile.label();
    if (!label) {
        label = common::Utils::getFileNameForDisposition(contentDisposition);
    }
    // The id is the last resort, so the returned profile has a label even when the server names no
    // file.
    if (!label) {
        label = profile.id();
    }
    return profile.copyWith({
        .label = label,
        .subscriptionInfo = models::SubscriptionInfo::formHString(subscriptionUserInfo),
    });
}

QCoro::Task<bool> ProfileExtension::check(models::Profile profile)
{
    auto pathTask = common::appPath().getProfilePath(profile.id());
    const QString path = co_await std::move(pathTask);
    co_return QFileInfo::exists(path);
}

QCoro::Task<QString> ProfileExtension::getFile(models::Profile profile)
{
    auto pathTask = profileFilePath(profile.id());
    const QString path = co_await std::move(pathTask);
    if (!QFileInfo::exists(path)) {
        QFile file(path);
        // If the file appeared since the check above, NewOnly makes the open fail instead of
        // emptying it.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            throw common::Error(u"Cannot create "_s + path + u": "_s + file.errorString());
        }
    }
    co_return path;
}

QCoro::Task<models::Profile> ProfileExtension::update(models::Profile profile,
                                                      std::optional<common::CancelToken> cancelToken,
                                                      common::DownloadProgress progress)
{
    auto pathTask = profileFilePath(profile.id());
    const QString target = co_await std::move(pathTask);
    // Lives in the coroutine's frame: it stays valid for the download that writes to its device,
    // and it is cleaned up if one of the steps below throws.
    DownloadFile download(target);
    auto fetch = common::request().downloadToDevice(QUrl(profile.url()), download.device(), std::move(cancelToken),
                                                    std::move(progress));
    const common::HttpResponse response = co_await std::move(fetch);
    download.finish();
    const models::Profile updated = withResponseHeaders(profile, headerText(response, "content-disposition"),
                                                        headerText(response, "subscription-userinfo"));
    auto validation = coreController().validateConfig(download.path());
    requireValid(co_await std::move(validation));
    // Only reached after the core's acceptance. The time is taken after the move, so it marks a
    // file that is really in place.
    download.moveTo(target);
    co_return updated.copyWith({.lastUpdateDate = models::DateTime::now()});
}

QCoro::Task<models::Profile> ProfileExtension::saveFile(models::Profile profile, QByteArray bytes)
{
    // The bytes are still needed after the validation, so they are only moved away further down,
    // into the closure for the worker.
    auto validation = coreController().validateConfigFormBytes(bytes);
    const std::optional<QString> reply = co_await std::move(validation);
    requireValid(ConfigAnswer::fromReply(reply));
    auto pathTask = profileFilePath(profile.id());
    const QString path = co_await std::move(pathTask);
    auto write = runOnWorker([path, bytes = std::move(bytes)] { return common::writeFileAtomically(path, bytes); });
    // The worker returns its failure as text; it becomes an exception here, in the coroutine,
    // where the caller can catch it.
    if (const std::optional<QString> failure = co_await std::move(write)) {
        throw common::Error(*failure);
    }
    co_return profile.copyWith({.lastUpdateDate = models::DateTime::now()});
}

QCoro::Task<std::optional<models::Profile>> ProfileExtension::checkAndUpdate(models::Profile profile)
{
    if (profile.url().isEmpty()) {
        co_return std::nullopt;
    }
    // Gets a copy, as the profile is still needed for the download that may follow.
    auto exists = check(profile);
    if (co_await std::move(exists)) {
        co_return std::nullopt;
    }
    auto download = update(std::move(profile));
    co_return co_await std::move(download);
}

} // namespace core
