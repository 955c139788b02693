// libFuzzer target: the readers of the kernel's process and routing files.
#include <cstddef>
#include <cstdint>

#include "proc_readers.h"

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (const std::optional<QStringList> arguments = runner::proc::parseCmdline(bytes)) {
        if (arguments->isEmpty() || arguments->size() > runner::proc::maxArguments) {
            __builtin_trap();
        }
    }
    (void)runner::proc::parseStat(bytes);
    (void)runner::proc::parseBootTime(bytes);
    (void)runner::proc::defaultRouteInterfaceIpv4(bytes);
    (void)runner::proc::defaultRouteInterfaceIpv6(bytes);
    return 0;
}
