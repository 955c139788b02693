// libFuzzer target: the reading of the geolocation reply.
#include <cstddef>
#include <cstdint>

#include "physical_geo_query.h"

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (const std::optional<QByteArray> body = runner::PhysicalGeoQuery::parseResponse(bytes)) {
        // A body is always the tail of the reply, of 1 to 65536 bytes.
        if (body->isEmpty() || body->size() > runner::PhysicalGeoQuery::maxResponseBytes || !bytes.endsWith(*body)) {
            __builtin_trap();
        }
    }
    return 0;
}
