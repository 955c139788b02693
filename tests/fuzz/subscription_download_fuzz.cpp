// libFuzzer target: the headers of a subscription download: the file name of
// "content-disposition" (the profile's label) and the usage of
// "subscription-userinfo". The first line of the input is the one header's
// value, the rest the other's; each is also read whole.
#include <cstddef>
#include <cstdint>

#include "common/utils.h"
#include "models/profile.h"

namespace {

void readHeaders(const QString &disposition, const QString &userInfo)
{
    if (const std::optional<QString> name = common::Utils::getFileNameForDisposition(disposition)) {
        // A label is never empty.
        if (name->isEmpty()) {
            __builtin_trap();
        }
    }
    (void)models::SubscriptionInfo::formHString(userInfo);
}

} // namespace

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const qsizetype cut = text.indexOf(u'\n');
    readHeaders(text.left(cut), cut < 0 ? QString() : text.mid(cut + 1));
    readHeaders(text, text);
    return 0;
}
