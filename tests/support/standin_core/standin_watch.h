#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QtCore/QByteArrayView>
#include <QtCore/QString>

namespace standin {

// Hears from the kernel when files are written, renamed in or removed in a
// few directories, so the stand-in reads its script and control commands
// only after they changed instead of looking at the disk before every
// request. Writes into a file still open for writing are not reported: the
// stand-in's own request record lives beside the script.
class ChangeWatch
{
public:
    ChangeWatch();
    ~ChangeWatch();
    ChangeWatch(const ChangeWatch &) = delete;
    ChangeWatch &operator=(const ChangeWatch &) = delete;

    // Watches `directory`: a positive number that names it in drain(), or -1
    // when it cannot be watched (then the caller looks for itself).
    [[nodiscard]] int watch(const QString &directory);
    // What to wait on for changes to read; -1 when there is no watch.
    [[nodiscard]] int descriptor() const { return _descriptor; }
    // Reads the changes that came, without waiting: `changed` gets the
    // directory's number and the file's name; a watch that lost changes
    // (the kernel's queue overflowed) reports every directory with no name.
    void drain(const std::function<void(int watch, QByteArrayView name)> &changed);

private:
    int _descriptor = -1;
    std::vector<int> _watches;
};

// A counter the test side raises in its file, in place, after every script it
// writes (see StandinHarness::writeScript), read here through a shared
// mapping of that file: a request learns whether the script changed before
// it was sent without a system call.
class SharedCounter
{
public:
    // Maps the file at `path` when it holds the counter's eight bytes.
    explicit SharedCounter(const QString &path);
    ~SharedCounter();
    SharedCounter(const SharedCounter &) = delete;
    SharedCounter &operator=(const SharedCounter &) = delete;

    [[nodiscard]] bool isMapped() const { return _value != nullptr; }
    // The counter as it stands; 0 when unmapped.
    [[nodiscard]] std::uint64_t value() const { return _value ? *_value : 0; }

private:
    const volatile std::uint64_t *_value = nullptr;
};

} // namespace standin
