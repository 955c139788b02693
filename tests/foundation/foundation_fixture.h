#pragma once

#include <chrono>
#include <exception>
#include <memory>
#include <stdexcept>
#include <type_traits>

#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <qcoro/qcorotask.h>

#include "common/app_path.h"
#include "common/credential_store.h"
#include "common/process_instance.h"
#include "task_runner.h"

namespace foundation_testing {

// Gives one test its own home, downloads and private temporary directory
// and makes them the process-wide paths, with a credential store inside the
// home; restores the previous ones at the end. Nothing touches the real home.
class ScopedFoundationPaths
{
public:
    ScopedFoundationPaths()
        : _paths(std::make_unique<common::AppPath>(common::AppPathOverrides{
            _root.filePath(QStringLiteral("home")), _root.filePath(QStringLiteral("downloads")),
            _root.filePath(QStringLiteral("private")), _root.filePath(QStringLiteral("bin"))})),
          _credentials(
              std::make_unique<common::FileCredentialStore>(_root.filePath(QStringLiteral("home/credentials"))))
    { }

    ScopedFoundationPaths(const ScopedFoundationPaths &) = delete;
    ScopedFoundationPaths &operator=(const ScopedFoundationPaths &) = delete;

    [[nodiscard]] QString root() const { return _root.path(); }
    [[nodiscard]] QString home() const { return _root.filePath(QStringLiteral("home")); }
    [[nodiscard]] QString preferencesFile() const { return home() + QStringLiteral("/preferences.json"); }
    [[nodiscard]] QString credentialsFile() const { return home() + QStringLiteral("/credentials/credentials.json"); }
    [[nodiscard]] common::AppPath &paths() { return *_paths; }
    [[nodiscard]] common::FileCredentialStore &credentials() { return *_credentials; }

    // The lines of the boot log written so far.
    [[nodiscard]] QStringList bootLogLines() const
    {
        QFile file(_paths->bootLogPath());
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir _root;
    std::unique_ptr<common::AppPath> _paths;
    std::unique_ptr<common::FileCredentialStore> _credentials;
    common::ScopedInstance<common::AppPath> _pathsInstalled{*_paths};
    common::ScopedInstance<common::CredentialStore> _credentialsInstalled{*_credentials};
};

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Drives a coroutine that waits for real input and output (no virtual
// timer) to its end and gives its value; its error is raised again.
template<typename T>
T finish(QCoro::Task<T> task)
{
    auto outcome = testing_support::runTask(std::move(task), std::chrono::seconds(20));
    if (!outcome.done) {
        throw std::runtime_error("the task did not finish");
    }
    if (outcome.error) {
        std::rethrow_exception(outcome.error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*outcome.value);
    }
}

} // namespace foundation_testing
