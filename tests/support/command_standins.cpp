#include "command_standins.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QScopeGuard>

using namespace Qt::StringLiterals;

namespace testing_support {

namespace {

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qFatal("cannot write %s", qPrintable(path));
    }
    file.write(content);
}

// The stand-in's key of an argument list: FNV-1a (64 bit) over the UTF-8
// arguments, each followed by a unit separator, as 16 hexadecimal digits.
QString argumentKey(const QStringList &arguments)
{
    // The result has to equal argumentKey of command_standin.cpp digit for digit, or the script is
    // not found. The separator keeps the lists "ab", "c" and "a", "bc" apart.
    quint64 hash = 14695981039346656037ULL;
    for (const QString &argument : arguments) {
        const QByteArray bytes = argument.toUtf8() + '\x1f';
        for (const char c : bytes) {
            // Without the cast a byte from 0x80 up could be sign-extended and change the upper
            // bits of the hash.
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ULL;
        }
    }
    return QString::number(hash, 16).rightJustified(16, u'0');
}

int runningCount = 0;

} // namespace

QCoro::Task<common::CommandResult>
CommandStandins::CountingRunner::run(QString program, QStringList arguments,
                                     std::optional<std::chrono::milliseconds> timeout)
{
    ++runningCount;
    // The guard lives in the coroutine's frame, so the count also goes down when the call ends
    // with an exception.
    const auto ended = qScopeGuard([] { --runningCount; });
    auto running = _process.run(std::move(program), std::move(arguments), timeout);
    co_return co_await std::move(running);
}

bool CommandStandins::CountingRunner::startDetached(const QString &program, const QStringList &arguments)
{
    return _process.startDetached(program, arguments);
}

int CommandStandins::runningCalls()
{
    return runningCount;
}

CommandStandins::CommandStandins(const QStringList &programs)
    : _previousPath(qgetenv("PATH")), _previousStandinDir(qgetenv("QEL_STANDIN_DIR"))
{
    QDir(_dir.path()).mkpath(u"bin"_s);
    for (const QString &program : programs) {
        const QString link = binDirectory() + u'/' + program;
        if (!QFile::link(QStringLiteral(QEL_COMMAND_STANDIN), link)) {
            qFatal("cannot link stand-in %s", qPrintable(link));
        }
    }
    qputenv("QEL_STANDIN_DIR", _dir.path().toLocal8Bit());
    qputenv("PATH", binDirectory().toLocal8Bit() + ':' + _previousPath);
}

CommandStandins::~CommandStandins()
{
    qputenv("PATH", _previousPath);
    // An unset variable and an empty one both read as empty here, and both end up unset.
    if (_previousStandinDir.isEmpty()) {
        qunsetenv("QEL_STANDIN_DIR");
    } else {
        qputenv("QEL_STANDIN_DIR", _previousStandinDir);
    }
}

QString CommandStandins::binDirectory() const
{
    return _dir.path() + u"/bin"_s;
}

void CommandStandins::script(const QString &program, const QByteArray &standardOutput, int exitCode, int call,
                             const QByteArray &standardError)
{
    // For a program "tool", call 2 gives the base "tool.2" and call 0 the plain "tool".
    const QString base = _dir.path() + u'/' + program + (call > 0 ? u'.' + QString::number(call) : QString());
    _writeScript(base, standardOutput, exitCode, standardError);
}

void CommandStandins::scriptFor(const QString &program, const QStringList &arguments, const QByteArray &standardOutput,
                                int exitCode, const QByteArray &standardError)
{
    _writeScript(_dir.path() + u'/' + program + u".args-"_s + argumentKey(arguments), standardOutput, exitCode,
                 standardError);
}

void CommandStandins::_writeScript(const QString &base, const QByteArray &standardOutput, int exitCode,
                                   const QByteArray &standardError)
{
    writeFile(base + u".out"_s, standardOutput);
    writeFile(base + u".err"_s, standardError);
    writeFile(base + u".rc"_s, QByteArray::number(exitCode));
}

void CommandStandins::delay(const QString &program, std::chrono::milliseconds pause)
{
    writeFile(_dir.path() + u'/' + program + u".sleep"_s, QByteArray::number(pause.count()));
}

void CommandStandins::delayFor(const QString &program, const QStringList &arguments, std::chrono::milliseconds pause)
{
    writeFile(_dir.path() + u'/' + program + u".args-"_s + argumentKey(arguments) + u".sleep"_s,
              QByteArray::number(pause.count()));
}

QList<RecordedCall> CommandStandins::calls() const
{
    QList<RecordedCall> result;
    QFile file(_dir.path() + u"/calls.jsonl"_s);
    // The first call creates the log, so a missing file means no calls yet.
    if (!file.open(QIODevice::ReadOnly)) {
        return result;
    }
    while (!file.atEnd()) {
        const QJsonObject object = QJsonDocument::fromJson(file.readLine()).object();
        RecordedCall call;
        call.program = object.value(u"program"_s).toString();
        for (const QJsonValue &argument : object.value(u"args"_s).toArray()) {
            call.arguments.append(argument.toString());
        }
        result.append(call);
    }
    return result;
}

QList<RecordedCall> CommandStandins::callsOf(const QString &program) const
{
    QList<RecordedCall> result;
    for (const RecordedCall &call : calls()) {
        if (call.program == program) {
            result.append(call);
        }
    }
    return result;
}

} // namespace testing_support
