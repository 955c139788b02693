#pragma once

#include <chrono>
#include <optional>

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <qcoro/qcorotask.h>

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
class CommandRunner
{
public:
    virtual ~CommandRunner() = default;

    // Runs `program` with `arguments` and waits for it to end. A program given
    // without a directory is looked up on PATH.
    [[nodiscard]] virtual QCoro::Task<CommandResult> run(QString program, QStringList arguments,
                                                         std::optional<std::chrono::milliseconds> timeout = {}) = 0;

    // Starts `program` detached; true when it started.
    [[nodiscard]] virtual bool startDetached(const QString &program, const QStringList &arguments) = 0;

    [[nodiscard]] static CommandRunner &instance();
    static void setInstance(CommandRunner *runner);
};

class ProcessCommandRunner final : public CommandRunner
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
