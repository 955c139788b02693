/*
 * Turns the kernel's inotify records into callbacks and reads a counter straight out of a mapped
 * file. A directory is added with watch() first, and drain() later hands back the number it got
 * along with the name of the entry that changed. Both classes own one kernel resource until their
 * destructor, and when it could not be had they stay usable but report nothing.
 */
#include "standin_watch.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace standin {

namespace {

// A file was written and closed, renamed in or out, made or removed.
constexpr std::uint32_t watchedChanges =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF;

} // namespace

// A failed call leaves -1, which watch() and drain() test for. Without IN_NONBLOCK the last read
// in drain() would wait for the next change.
ChangeWatch::ChangeWatch() : _descriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) { }

ChangeWatch::~ChangeWatch()
{
    if (_descriptor >= 0) {
        ::close(_descriptor);
    }
}

int ChangeWatch::watch(const QString &directory)
{
    if (_descriptor < 0 || directory.isEmpty()) {
        return -1;
    }
    const int watch = inotify_add_watch(_descriptor, directory.toLocal8Bit().constData(), watchedChanges | IN_ONLYDIR);
    if (watch >= 0) {
        _watches.push_back(watch);
    }
    return watch;
}

void ChangeWatch::drain(const std::function<void(int watch, QByteArrayView name)> &changed)
{
    if (_descriptor < 0) {
        return;
    }
    alignas(inotify_event) std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t size = ::read(_descriptor, buffer.data(), buffer.size());
        if (size < 0 && errno == EINTR) {
            continue;
        }
        if (size <= 0) {
            return;
        }
        for (ssize_t at = 0; at < size;) {
            inotify_event event{};
            std::memcpy(&event, buffer.data() + at, sizeof event);
            const char *name = buffer.data() + at + sizeof event;
            at += static_cast<ssize_t>(sizeof event + event.len);
            // The overflow record belongs to no directory, so every watched one is reported with
            // an empty name.
            if ((event.mask & IN_Q_OVERFLOW) != 0) {
                for (const int watch : _watches) {
                    changed(watch, {});
                }
                continue;
            }
            // The kernel pads names with zero bytes that event.len counts, so strnlen finds the
            // real end.
            changed(event.wd, event.len > 0 ? QByteArrayView(name, strnlen(name, event.len)) : QByteArrayView());
        }
        if (static_cast<std::size_t>(size) < buffer.size() / 2) {
            // Less than a full read: the queue is empty, no need to ask again.
            return;
        }
    }
}

SharedCounter::SharedCounter(const QString &path)
{
    const int descriptor = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return;
    }
    struct stat file
    { };
    // Reading a mapping of an empty file would kill the process with a bus error, hence the size
    // check first.
    if (::fstat(descriptor, &file) == 0 && file.st_size >= static_cast<off_t>(sizeof(std::uint64_t))) {
        void *mapped = ::mmap(nullptr, sizeof(std::uint64_t), PROT_READ, MAP_SHARED, descriptor, 0);
        if (mapped != MAP_FAILED) {
            _value = static_cast<const volatile std::uint64_t *>(mapped);
        }
    }
    // The mapping outlives the descriptor.
    ::close(descriptor);
}

SharedCounter::~SharedCounter()
{
    if (_value) {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast)
        ::munmap(const_cast<std::uint64_t *>(_value), sizeof(std::uint64_t));
    }
}

} // namespace standin
