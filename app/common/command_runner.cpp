#include "command_runner.h"

#include <memory>

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include <qcoro/qcoroprocess.h>

using namespace Qt::StringLiterals;

namespace common {

namespace {

#ifndef Q_OS_MACOS
// The macOS tools of the system settings: this build ships stand-ins for
// them beside the program, found before anything of the name on PATH.
const QStringList macOSTools{QStringLiteral("networksetup"), QStringLiteral("route")};
#endif

// Programs on PATH are resolved here so that a stand-in placed first on PATH
// by the tests is found the same way as the real program.
QString resolveProgram(const QString &program)
{
    if (program.contains(u'/')) {
        return program;
    }
#ifndef Q_OS_MACOS
    if (macOSTools.contains(program)) {
        const QString beside = QStandardPaths::findExecutable(program, {QCoreApplication::applicationDirPath()});
        if (!beside.isEmpty()) {
            return beside;
        }
    }
#endif
    const QString found = QStandardPaths::findExecutable(program);
    return found.isEmpty() ? program : found;
}

// Commands without a time-out still end some day.
constexpr int startTimeoutMs = 5000;
constexpr std::chrono::milliseconds noTimeout = std::chrono::hours(24);

} // namespace

QCoro::Task<CommandResult> ProcessCommandRunner::run(QString program, QStringList arguments,
                                                     std::optional<std::chrono::milliseconds> timeout)
{
    auto process = std::make_unique<QProcess>();
    CommandResult result;
    // Starting is a fork and exec: quick, and it fails at once for a missing program.
    process->start(resolveProgram(program), arguments);
    if (!process->waitForStarted(startTimeoutMs)) {
        result.failure = process->errorString();
        co_return result;
    }
    const bool finished = co_await qCoro(*process).waitForFinished(timeout.value_or(noTimeout));
    if (!finished) {
        process->kill();
        process->waitForFinished(1000);
        result.failure = u"timed out"_s;
    }
    result.standardOutput = process->readAllStandardOutput();
    result.standardError = process->readAllStandardError();
    if (finished && process->exitStatus() == QProcess::NormalExit) {
        result.exitCode = process->exitCode();
    } else if (result.failure.isEmpty()) {
        result.failure = process->errorString();
    }
    co_return result;
}

bool ProcessCommandRunner::startDetached(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(resolveProgram(program), arguments);
}

CommandRunner &CommandRunner::fallbackInstance()
{
    common::missingProcessInstance("command runner");
}

} // namespace common
