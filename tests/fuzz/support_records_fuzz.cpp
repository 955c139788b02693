// libFuzzer target: the support desk's records (messages, attachments,
// tickets, upload slots) and the update server's check records. A record
// written back and read again gives the same record; the update check's
// cached form reads back equal.
#include <cstddef>
#include <cstdint>

#include "pannel/support/support_models.h"
#include "updater/update_models.h"

namespace {

using pannel::Json;

// A record read, written and read again writes the same text.
template<typename Record>
void checkRoundTrip(const Json &value)
{
    const Json written = Record::fromJson(value).toJson();
    if (Record::fromJson(written).toJson() != written) {
        __builtin_trap();
    }
}

void readSupport(const Json &value)
{
    try {
        checkRoundTrip<pannel::support::SupportAttachment>(value);
        checkRoundTrip<pannel::support::SupportMessage>(value);
        checkRoundTrip<pannel::support::SupportTicket>(value);
    } catch (const common::Error &) {
    }
    try {
        (void)pannel::support::UploadSlot::fromJson(value);
    } catch (const common::Error &) {
    }
}

void readUpdate(const nlohmann::json &body)
{
    const updater::UpdateCheckResponse response = updater::UpdateCheckResponse::parse(body);
    const nlohmann::json cached = nlohmann::json::parse(response.toCacheJson().dump());
    if (!(updater::UpdateCheckResponse::parse(cached) == response)) {
        __builtin_trap();
    }
    (void)updater::readUpdateInt(body);
}

} // namespace

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto *begin = reinterpret_cast<const char *>(data);
    const Json value = Json::parse(begin, begin + size, nullptr, false);
    if (value.is_discarded()) {
        return 0;
    }
    readSupport(value);
    readSupport(pannel::field(value, "data"));
    for (const Json &element : pannel::field(value, "data")) {
        readSupport(element);
    }
    readUpdate(nlohmann::json::parse(begin, begin + size, nullptr, false));
    return 0;
}
