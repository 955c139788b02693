/*
 * Draws sixteen random bytes, stamps the version and variant bits into two of them and writes them
 * all out as hex.
 */
#include "models/uuid.h"

#include <array>
#include <cstdint>

#include "common/random_source.h"

namespace models {

QString uuidV4()
{
    std::array<std::uint8_t, 16> bytes{};
    auto &random = common::RandomSource::instance();
    for (auto &byte : bytes) {
        byte = static_cast<std::uint8_t>(random.bounded(256));
    }
    // The high digit of byte 6 becomes 4, the version. The next line sets the top two bits of byte
    // 8 to 10, so 0xFF there becomes 0xBF and its first digit is 8, 9, a or b.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    static constexpr char digits[] = "0123456789abcdef";
    QString text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += u'-';
        }
        text += QLatin1Char(digits[bytes[i] >> 4]);
        text += QLatin1Char(digits[bytes[i] & 0x0F]);
    }
    return text;
}

} // namespace models
