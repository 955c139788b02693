#pragma once

#include <chrono>

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include "common/command_runner.h"
#include "common/process_instance.h"

namespace testing_support {

struct RecordedCall
{
    QString program;
    QStringList arguments;
};

// Puts recording stand-ins for outside commands first on PATH for the life
// of the object, with the process command runner installed to reach them.
// Each stand-in logs its argument list and prints what the test scripted for
// it.
class CommandStandins
{
public:
    explicit CommandStandins(const QStringList &programs);
    ~CommandStandins();

    // Scripts every call of `program` (call = 0) or only its n-th call (from 1).
    void script(const QString &program, const QByteArray &standardOutput, int exitCode = 0, int call = 0,
                const QByteArray &standardError = {});
    // Scripts every call of `program` with exactly `arguments`; a numbered
    // script of the call still comes first.
    void scriptFor(const QString &program, const QStringList &arguments, const QByteArray &standardOutput,
                   int exitCode = 0, const QByteArray &standardError = {});

    // Makes every call of `program` wait this long (real time) after it was
    // recorded and before it answers.
    void delay(const QString &program, std::chrono::milliseconds pause);
    // The same for the calls of `program` with exactly `arguments` only; it
    // takes the place of the plain delay for them.
    void delayFor(const QString &program, const QStringList &arguments, std::chrono::milliseconds pause);

    [[nodiscard]] QList<RecordedCall> calls() const;
    [[nodiscard]] QList<RecordedCall> callsOf(const QString &program) const;
    [[nodiscard]] QString binDirectory() const;

    // Calls through the runners of every stand-in set of the process that
    // have started and not yet ended.
    [[nodiscard]] static int runningCalls();

private:
    // The process runner, counting the calls that run.
    class CountingRunner final : public common::CommandRunner
    {
    public:
        [[nodiscard]] QCoro::Task<common::CommandResult>
        run(QString program, QStringList arguments, std::optional<std::chrono::milliseconds> timeout = {}) override;
        [[nodiscard]] bool startDetached(const QString &program, const QStringList &arguments) override;

    private:
        common::ProcessCommandRunner _process;
    };

    void _writeScript(const QString &base, const QByteArray &standardOutput, int exitCode,
                      const QByteArray &standardError);

    QTemporaryDir _dir;
    QByteArray _previousPath;
    QByteArray _previousStandinDir;
    CountingRunner _runner;
    common::ScopedInstance<common::CommandRunner> _runnerInstalled{_runner};
};

} // namespace testing_support
