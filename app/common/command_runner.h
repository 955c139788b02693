#pragma once

#include <chrono>
#include <optional>

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <qcoro/qcorotask.h>

#include "common/process_instance.h"
#include "qel_export.h"

namespace common {

struct CommandResult
{
    // -1 when the program could not be started or did not end normally.
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
    // Set when the program could not be started or was killed by the time-out.
    QString failure;

    [[nodiscard]] bool isSuccess() const { return failure.isEmpty() && exitCode == 0; }
};

// Runs outside programs from an argument list, never through a shell.
class QEL_EXPORT CommandRunner : public common::ProcessInstance<CommandRunner>
{
public:
    virtual ~CommandRunner() = default;

    // Runs `program` with `arguments` and waits for it to end. A program given
    // without a directory is looked up on PATH.
    [[nodiscard]] virtual QCoro::Task<CommandResult> run(QString program, QStringList arguments,
                                                         std::optional<std::chrono::milliseconds> timeout = {}) = 0;

    // Starts `program` detached; true when it started.
    [[nodiscard]] virtual bool startDetached(const QString &program, const QStringList &arguments) = 0;

    // Nothing installed: the process ends naming the command runner.
    [[nodiscard]] static CommandRunner &fallbackInstance();
};

class QEL_EXPORT ProcessCommandRunner final : public CommandRunner
{
public:
    [[nodiscard]] QCoro::Task<CommandResult> run(QString program, QStringList arguments,
                                                 std::optional<std::chrono::milliseconds> timeout = {}) override;
    [[nodiscard]] bool startDetached(const QString &program, const QStringList &arguments) override;
};

inline CommandRunner &commandRunner()
{
    return CommandRunner::instance();
}

} // namespace common
