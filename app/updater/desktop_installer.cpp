/*
 * Hands a downloaded package to a separate installer process and picks up what that process leaves
 * behind. The two sides talk through files: a JSON manifest goes into the updates directory, and
 * the updater program is copied out of the package zip to the same place. The manifest has to be
 * written before launchUpdater, which passes its path on the command line. At a later start the
 * result file is consumed, a health marker is written and the build number recorded in the install
 * directory is brought in line.
 */
#include "desktop_installer.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>

#include <zip.h>

#include "common/command_runner.h"
#include "common/future_ext.h"
#include "common/private_file.h"
#include "updater/updater_constants.h"

namespace updater {

namespace {

const QString updaterRunFileName = u"updater-run"_s;
const QString writeProbeFileName = u".qel-write-probe"_s;
const QString updaterEntrySuffix = u"/Contents/MacOS/updater"_s;

// Replaces the content of `path` in place and reports success only when the full length was
// written, flushed and closed. A failure can leave a truncated file behind, so callers treat false
// as "no usable file".
bool writeFlushed(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    // The error is read after close() because closing can itself fail and record an error.
    return written && file.error() == QFileDevice::NoError;
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

} // namespace

std::optional<InstallPaths> InstallPaths::fromExecutable(const QString &executablePath)
{
    // <install dir>/<Name>.app/Contents/MacOS/<exe>
    const QString resolved = QDir::cleanPath(QFileInfo(executablePath).absoluteFilePath());
    // "/Applications/Foo.app/Contents/MacOS/Foo" splits into six parts, the first one empty
    // because of the leading slash. So n is 6, parts[2] is "Foo.app", and the two parts before it
    // join to "/Applications".
    const QStringList parts = resolved.split(u'/');
    const qsizetype n = parts.size();
    if (n < 5 || parts[n - 2] != u"MacOS"_s || parts[n - 3] != u"Contents"_s || !parts[n - 4].endsWith(u".app"_s)
        || parts[n - 4] == u".app"_s || parts[n - 1].isEmpty()) {
        return std::nullopt;
    }
    InstallPaths paths;
    paths.installDir = parts.mid(0, n - 4).join(u'/');
    // A bundle directly under the root, "/Foo.app/Contents/MacOS/Foo", has n = 5 and leaves just
    // the empty first part, which joins to an empty string.
    if (paths.installDir.isEmpty()) {
        paths.installDir = u"/"_s;
    }
    paths.bundle = parts.mid(0, n - 3).join(u'/');
    paths.bundleName = parts[n - 4];
    paths.processName = parts[n - 1];
    paths.updaterProgram = parts.mid(0, n - 1).join(u'/') + u"/updater"_s;
    return paths;
}

DesktopInstaller::DesktopInstaller(QString updatesDir) : _updatesDir(std::move(updatesDir)) { }

QString DesktopInstaller::installJsonPath() const
{
    return QDir(_updatesDir).filePath(manifestFileName);
}

void DesktopInstaller::writeInstallManifest(const Manifest &manifest) const
{
    // mkpath also succeeds when the directory already exists, so repeated updates pass here.
    if (!QDir().mkpath(_updatesDir)) {
        throw common::Error(u"cannot create the updates directory"_s);
    }
    nlohmann::ordered_json processes = nlohmann::ordered_json::array();
    for (const auto &name : manifest.processNames) {
        processes.push_back(utf8(name));
    }
    // ordered_json keeps the keys in the order they are inserted, so the same input gives the same
    // text.
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["schema"] = 1;
    out["package_zip"] = utf8(manifest.packagePath);
    out["package_sha256"] = utf8(manifest.update.package.sha256.toLower());
    out["signature"] = utf8(manifest.update.package.signature);
    out["install_dir"] = utf8(manifest.installDir);
    out["exe_name"] = utf8(manifest.bundleName);
    out["wait_processes"] = std::move(processes);
    out["to_build"] = manifest.update.build;
    out["from_build"] = manifest.fromBuild;
    out["updates_dir"] = utf8(_updatesDir);
    if (!writeFlushed(installJsonPath(), QByteArray::fromStdString(out.dump()))) {
        throw common::Error(u"cannot write the install manifest"_s);
    }
}

// The path is taken by value because the coroutine can outlive the caller's string. The copy
// itself runs before the first suspension, on the calling thread; waiting starts with chmod.
QCoro::Task<std::optional<QString>> DesktopInstaller::extractUpdaterFromZip(QString packagePath) const
{
    auto copied = _copyUpdaterEntry(packagePath);
    if (copied) {
        // Its outcome does not matter: starting the program tells.
        auto chmod = common::commandRunner().run(u"chmod"_s, {u"+x"_s, *copied});
        (void)co_await std::move(chmod);
    }
    co_return copied;
}

// Walks the archive by index and settles on the first matching entry. Once an entry matches, a
// failure to open, read or write it ends the search with none instead of trying later entries.
std::optional<QString> DesktopInstaller::_copyUpdaterEntry(const QString &packagePath) const
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(packagePath).constData(), ZIP_RDONLY, &error);
    if (!archive) {
        return std::nullopt;
    }
    // The archive is opened just for reading, so it is discarded, not closed with a write-back.
    // The guard covers the early returns below as well.
    const auto closeArchive = qScopeGuard([archive] { zip_discard(archive); });
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // libzip marks in `valid` which fields it filled in; the name may be read only when its
        // bit is set.
        if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)) {
            continue;
        }
        const QString name = QString::fromUtf8(stat.name);
        // The suffix begins with a slash, so "Foo.app/Contents/MacOS/updater" matches and
        // "Contents/MacOS/updater" at the archive root does not.
        if (name.endsWith(u'/') || !name.endsWith(updaterEntrySuffix)) {
            continue;
        }
        zip_file_t *entry = zip_fopen_index(archive, index, 0);
        if (!entry) {
            return std::nullopt;
        }
        QByteArray bytes;
        char buffer[65536];
        zip_int64_t read = 0;
        // zip_fread returns 0 at the end and a negative value on error. Both stop the loop, which
        // is why `read` is tested again after the entry is closed.
        while ((read = zip_fread(entry, buffer, sizeof buffer)) > 0) {
            bytes.append(buffer, static_cast<qsizetype>(read));
        }
        zip_fclose(entry);
        if (read < 0 || !QDir().mkpath(_updatesDir)) {
            return std::nullopt;
        }
        const QString target = QDir(_updatesDir).filePath(updaterRunFileName);
        if (!writeFlushed(target, bytes)) {
            return std::nullopt;
        }
        return target;
    }
    return std::nullopt;
}

bool DesktopInstaller::launchUpdater(const QString &programPath) const
{
    if (!QFileInfo::exists(programPath)) {
        return false;
    }
    return common::commandRunner().startDetached(programPath, {u"--manifest"_s, installJsonPath()});
}

// Tries a real write, as permission bits alone do not tell about read-only volumes. Deleting the
// probe must work too, and a missing directory gives false.
bool DesktopInstaller::isDirWritable(const QString &directory)
{
    const QString probe = QDir(directory).filePath(writeProbeFileName);
    return writeFlushed(probe, QByteArrayLiteral("probe")) && QFile::remove(probe);
}

std::optional<UpdaterResult> DesktopInstaller::consumeUpdateResult(const QString &updatesDir)
{
    QFile file(QDir(updatesDir).filePath(lastResultFileName));
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray text = file.readAll();
    file.close();
    // With exceptions turned off, malformed text yields a discarded value, and the return below
    // then happens before the file is removed.
    const auto decoded = nlohmann::json::parse(text.constBegin(), text.constEnd(), nullptr, false);
    if (decoded.is_discarded()) {
        return std::nullopt;
    }
    // Removed before the content is examined: valid JSON of the wrong shape is dropped here and
    // does not come back at each start.
    file.remove();
    if (!decoded.is_object()) {
        return std::nullopt;
    }
    const auto status = decoded.find("status");
    if (status == decoded.end() || !status->is_string()) {
        return std::nullopt;
    }
    UpdaterResult result{QString::fromStdString(status->get<std::string>()), std::nullopt};
    const auto build = decoded.find("build");
    if (build != decoded.end() && build->is_number_integer()) {
        // The parser stores non-negative integers as unsigned. One beyond the signed range turns
        // negative in the cast, for example 18446744073709551615 becomes -1, and fails the test
        // below; the status is then returned without a build.
        const qint64 value =
            build->is_number_unsigned() ? static_cast<qint64>(build->get<std::uint64_t>()) : build->get<std::int64_t>();
        if (value >= 1) {
            result.build = value;
        }
    }
    return result;
}

// Best effort: a build below 1 or a directory that cannot be created writes nothing, and the
// result of the write is ignored.
void DesktopInstaller::writeHealthyMarker(const QString &updatesDir, qint64 build)
{
    if (build < 1 || !QDir().mkpath(updatesDir)) {
        return;
    }
    nlohmann::ordered_json marker = nlohmann::ordered_json::object();
    marker["build"] = build;
    (void)common::writeFileAtomically(QDir(updatesDir).filePath(healthyFileName),
                                      QByteArray::fromStdString(marker.dump()), 0644);
}

// Rewrites the record only when it differs: "41\n" with build 41 is left alone, while a missing,
// unreadable or non-numeric record is replaced by the plain number.
void DesktopInstaller::repairInstalledBuildRecord(qint64 build, const QString &installDir)
{
    if (build <= 0 || installDir.isEmpty()) {
        return;
    }
    const QString path = QDir(installDir).filePath(installedBuildFileName);
    QFile record(path);
    if (record.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const qint64 stored = QString::fromUtf8(record.readAll()).trimmed().toLongLong(&ok);
        if (ok && stored == build) {
            return;
        }
        record.close();
    }
    (void)writeFlushed(path, QByteArray::number(build));
}

} // namespace updater
