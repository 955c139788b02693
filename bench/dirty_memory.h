#pragma once

// The dirty memory that the system counts against a process: the private
// dirty pages of /proc/PID/smaps, less the dirty page-cache pages of the
// files it maps. A file written a moment ago (the build's own program and
// libraries, until the system writes them back, which may take minutes)
// shows its pages as private dirty in every process that maps it alone, yet
// they are the file's and go to disk; what a process made its own of a
// file (the relocated data of a library) is anonymous and counts.
#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QList>
#include <QtCore/QString>

namespace bench_support {

// In KiB; 0 when the process cannot be read.
inline double dirtyKiB(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    double total = 0;
    bool fileBacked = false;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.isEmpty() || fields.at(0).isEmpty()) {
            continue;
        }
        if (!fields.at(0).endsWith(':')) {
            // A mapping's first line: the range, its rights, offset, device,
            // inode and name. A file on disk has a path; a memory file
            // (memfd, shared memory) is named but kept in memory.
            const QByteArray name = fields.size() >= 6 ? fields.mid(5).join(' ') : QByteArray();
            fileBacked = name.startsWith('/') && !name.startsWith("/memfd:") && !name.startsWith("/dev/shm/")
                         && !name.endsWith("(deleted)");
            continue;
        }
        if (fields.size() < 2) {
            continue;
        }
        if (fileBacked ? fields.at(0) == "Anonymous:" : fields.at(0) == "Private_Dirty:") {
            total += fields.at(1).toDouble();
        }
    }
    return total;
}

} // namespace bench_support
