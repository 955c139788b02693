/*
 * Appends timestamped lines to a log file, cuts the file back to its tail once it has grown too
 * large, and shortens paths and addresses before they are logged. Each write opens the file anew,
 * so no handle stays open between calls, and it neither trims nor redacts: callers do both
 * themselves.
 */
#include "update_log.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

#include "common/app_path.h"
#include "common/scheduler.h"
#include "updater/updater_constants.h"

namespace updater {

namespace {

const QRegularExpression &packageFileNamePattern()
{
    // The whole name must match and slashes, spaces and percent signs are not accepted, so
    // "app-1.2.zip" passes while "my file.zip" does not.
    static const QRegularExpression pattern(uR"(^[A-Za-z0-9][A-Za-z0-9._-]{0,80}\.(zip|apk|exe|dmg)$)"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

} // namespace

UpdateLog::UpdateLog(QString directory, Clock clock) : _directory(std::move(directory)), _clock(std::move(clock))
{
    if (!_clock) {
        _clock = [] { return common::scheduler().nowMs(); };
    }
}

QString UpdateLog::filePath() const
{
    return QDir(_directory).filePath(logFileName);
}

void UpdateLog::write(const QString &message) const
{
    if (!QDir().mkpath(_directory)) {
        return;
    }
    QFile file(filePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        return;
    }
    const QString line = u"["_s + QString::number(_clock() / 1000) + u"] app: "_s + message + u"\n"_s;
    file.write(line.toUtf8());
    file.flush();
}

void UpdateLog::trimIfNeeded() const
{
    QFile file(filePath());
    if (!file.exists() || file.size() <= logTrimThreshold || !file.open(QIODevice::ReadWrite)) {
        return;
    }
    const QByteArray content = file.readAll();
    // The search starts logTrimKeep bytes before the end and cuts after the next newline, so the
    // kept part never begins inside a line; a tail without a newline keeps nothing.
    const qsizetype newline = content.indexOf('\n', content.size() - logTrimKeep);
    const QByteArray kept = newline < 0 ? QByteArray() : content.mid(newline + 1);
    if (!file.seek(0) || file.write(kept) != kept.size()) {
        return;
    }
    // The tail was written over the start of the longer old content, whose remaining bytes would
    // follow it without this cut.
    file.resize(kept.size());
    file.flush();
}

QCoro::Task<QString> resolveUpdateLogDir()
{
    const QString home = co_await common::appPath().homeDirPath();
    co_return QDir(home).filePath(updatesDirName);
}

QString redactPath(const QString &path)
{
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) {
        home = qEnvironmentVariable("USERPROFILE");
    }
    if (home.isEmpty()) {
        return path;
    }
    while (home.size() > 1 && (home.endsWith(u'/') || home.endsWith(u'\\'))) {
        home.chop(1);
    }
    if (!path.startsWith(home)) {
        return path;
    }
    const QString rest = path.mid(home.size());
    // The home directory must end at a separator: with home "/home/u", "/home/u/a" becomes "~/a"
    // but "/home/user2" stays whole.
    if (!rest.isEmpty() && !rest.startsWith(u'/') && !rest.startsWith(u'\\')) {
        return path;
    }
    return u"~"_s + rest;
}

QString redactUrl(const QString &url)
{
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty()) {
        return u"<invalid-url>"_s;
    }
    const QString path = parsed.path(QUrl::FullyDecoded);
    const QString last = path.mid(path.lastIndexOf(u'/') + 1);
    QString out = parsed.scheme() + u"://"_s + parsed.host();
    const int port = parsed.port();
    // Schemes other than http and https get -1, so any explicit port of theirs is shown.
    const int defaultPort = parsed.scheme() == u"https"_s ? 443 : parsed.scheme() == u"http"_s ? 80 : -1;
    if (port != -1 && port != defaultPort) {
        out += u":"_s + QString::number(port);
    }
    out += u"/"_s;
    out += packageFileNamePattern().match(last).hasMatch() ? last : u"<redacted>"_s;
    return out;
}

} // namespace updater
