#pragma once

#include <chrono>
#include <functional>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QMap>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <nlohmann/json.hpp>

#include "standin_harness.h"

namespace startup_testing {

using Json = nlohmann::ordered_json;
using namespace Qt::StringLiterals;

// The application program run headless on a home of its own: data, cache and
// runtime directories in a scratch directory, the stand-in core beside the
// program recording into the harness.
class QelRun
{
public:
    QelRun()
    {
        QDir().mkpath(appHome());
        QDir().mkpath(runtimeDir());
        QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment = harness.environment();
        environment.insert(u"HOME"_s, _root.filePath(u"home"_s));
        environment.insert(u"XDG_DATA_HOME"_s, _root.filePath(u"data"_s));
        environment.insert(u"XDG_CONFIG_HOME"_s, _root.filePath(u"config"_s));
        environment.insert(u"XDG_CACHE_HOME"_s, _root.filePath(u"cache"_s));
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtimeDir());
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        environment.insert(u"QT_LOGGING_RULES"_s, u"app.debug=true"_s);
        // Outside commands of the system settings never reach the machine.
        environment.insert(u"PATH"_s, qEnvironmentVariable("PATH"));
    }

    [[nodiscard]] QString appHome() const { return _root.filePath(u"data/Qel"_s); }
    [[nodiscard]] QString runtimeDir() const { return _root.filePath(u"runtime"_s); }
    [[nodiscard]] QString profilesDir() const { return appHome() + u"/profiles"_s; }
    [[nodiscard]] QString preferencesFile() const { return appHome() + u"/preferences.json"_s; }

    [[nodiscard]] QString bootLog() const
    {
        QFile file(runtimeDir() + u"/qel/qel_startup.log"_s);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The stored preferences as one JSON object (empty when there is none).
    [[nodiscard]] Json preferences() const
    {
        QFile file(preferencesFile());
        if (!file.open(QIODevice::ReadOnly)) {
            return Json::object();
        }
        return Json::parse(file.readAll().toStdString(), nullptr, false);
    }
    // The stored configuration, decoded from its text.
    [[nodiscard]] Json storedConfig() const
    {
        const Json all = preferences();
        const auto found = all.find("config");
        return found != all.end() && found->is_string() ? Json::parse(found->get<std::string>()) : Json();
    }

    void writePreferences(const Json &document) const
    {
        QFile file(preferencesFile());
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(QByteArray::fromStdString(document.dump()));
    }

    void writeFile(const QString &path, const QByteArray &bytes = "x") const
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
    }

    // The text of every log file below the scratch directory: names ending
    // in ".log" and rotated ones (".log.1", ...).
    [[nodiscard]] QString allLogFiles() const
    {
        QString text;
        QDirIterator it(_root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!QFileInfo(path).fileName().contains(u".log"_s)) {
                continue;
            }
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) {
                text += QString::fromUtf8(file.readAll());
            }
        }
        return text;
    }

    // Names below the home directory that match the pattern.
    [[nodiscard]] QStringList homeEntries(const QString &pattern) const
    {
        return QDir(appHome()).entryList({pattern}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    void start(QProcess &process, const QStringList &arguments = {},
               const QString &program = QStringLiteral(QEL_HOST_PROGRAM)) const
    {
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(program, arguments);
    }

    // Waits until the boot log holds the text (or the process ended).
    bool waitForBootLine(const QProcess &process, const QString &text,
                         std::chrono::milliseconds deadline = std::chrono::seconds(30)) const
    {
        return waitUntil([&] { return bootLog().contains(text) || process.state() == QProcess::NotRunning; }, deadline)
               && bootLog().contains(text);
    }

    // SIGTERM, then the end of the process.
    static bool terminate(QProcess &process, std::chrono::milliseconds deadline = std::chrono::seconds(10))
    {
        process.terminate();
        return process.waitForFinished(static_cast<int>(deadline.count()));
    }

    static bool waitUntil(const std::function<bool()> &done,
                          std::chrono::milliseconds deadline = std::chrono::seconds(30))
    {
        QDeadlineTimer timer(deadline);
        while (!done()) {
            if (timer.hasExpired()) {
                return false;
            }
            QThread::msleep(20);
        }
        return true;
    }

    standin::StandinHarness harness;
    QProcessEnvironment environment;

private:
    QTemporaryDir _root;
};

// A stored subscription profile "p1" of `url`, not updated automatically.
inline Json storedProfile(const std::string &url)
{
    return Json{
        {"id", "p1"},
        {"label", "Work"},
        {"url", url},
        {"lastUpdateDate", "2026-01-01T00:00:00.000000"},
        {"autoUpdateDuration", 86400000000},
        {"autoUpdate", false},
        {"selectedMap", Json::object()},
        {"unfoldSet", Json::array()},
    };
}

// Every file below `directory` with its content.
inline QMap<QString, QByteArray> snapshot(const QString &directory)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(directory, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        files.insert(path, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
    }
    return files;
}

} // namespace startup_testing
