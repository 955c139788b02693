#pragma once

#include <csignal>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QList>

#include <sys/types.h>

namespace testing_support {

// Stops a process and every process below it (SIGSTOP) for as long as the
// object lives, then lets them go on (SIGCONT). While frozen, none of them
// changes a file, so a change seen meanwhile comes from someone else.
class FrozenProcess
{
public:
    explicit FrozenProcess(qint64 pid)
    {
        // Parents first: a stopped parent starts no new child meanwhile.
        QList<qint64> next{pid};
        while (!next.isEmpty()) {
            const qint64 current = next.takeFirst();
            if (::kill(static_cast<pid_t>(current), SIGSTOP) == 0) {
                _stopped.append(current);
            }
            next += _childrenOf(current);
        }
    }
    ~FrozenProcess()
    {
        for (const qint64 pid : _stopped) {
            ::kill(static_cast<pid_t>(pid), SIGCONT);
        }
    }
    FrozenProcess(const FrozenProcess &) = delete;
    FrozenProcess &operator=(const FrozenProcess &) = delete;

    [[nodiscard]] bool isFrozen() const { return !_stopped.isEmpty(); }

private:
    // The processes whose parent is `pid`, read from /proc.
    static QList<qint64> _childrenOf(qint64 pid)
    {
        QList<qint64> children;
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool numeric = false;
            const qint64 candidate = entry.toLongLong(&numeric);
            if (!numeric) {
                continue;
            }
            QFile stat(QStringLiteral("/proc/%1/stat").arg(candidate));
            if (!stat.open(QIODevice::ReadOnly)) {
                continue;
            }
            // "pid (name) state ppid ...": the name may hold spaces and parentheses.
            const QByteArray line = stat.readAll();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields.at(1).toLongLong() == pid) {
                children.append(candidate);
            }
        }
        return children;
    }

    QList<qint64> _stopped;
};

} // namespace testing_support
