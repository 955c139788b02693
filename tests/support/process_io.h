#pragma once

#include <fstream>
#include <string>

namespace testing_support {

// A count from /proc/PID/io of a process ("self" for this one): "syscr" for
// its read calls so far, "syscw" for its write calls; -1 when unreadable.
// Calls on the file layer only: an eventfd wake-up counts, send() on a socket
// does not.
[[nodiscard]] inline long long ioCalls(const std::string &pid, const std::string &field)
{
    std::ifstream io("/proc/" + pid + "/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == field + ":") {
            return value;
        }
    }
    return -1;
}

} // namespace testing_support
