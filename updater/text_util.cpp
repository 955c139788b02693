/*
 * Checks and converts text for the rest of the installer. The functions keep no state of their
 * own, so they can be called in any order. Malformed input is reported through the return value:
 * decodeBase64Strict gives a failure text and parseBuildNumber gives none, and neither hands back
 * a partial result. Character tests use fixed ASCII ranges and do not depend on the locale.
 */
#include "text_util.h"

#include <array>
#include <cstring>

namespace installer {

namespace {

bool isWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Gives the 6-bit value of a symbol, or -1 for any other character, "=" included, so the decoder
// has to split off the padding first.
int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

} // namespace

// The result is a view into the caller's text and must not outlive it.
std::string_view trimWhitespace(std::string_view text)
{
    while (!text.empty() && isWhitespace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isWhitespace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Checks the data symbols before decoding, so a failure can name the offset of the first bad one.
// "TQ==" has the symbols 19 and 16, together 12 bits: the top 8 give the byte 77 and the low 4 are
// spare. Empty text decodes to no bytes.
Result<std::vector<unsigned char>> decodeBase64Strict(std::string_view text)
{
    using Bytes = std::vector<unsigned char>;
    if (text.size() % 4 != 0) {
        return Result<Bytes>::failure("invalid length " + std::to_string(text.size()));
    }
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') {
        // At most two closing signs count as padding; in "A===" the second character stays in the
        // data part and fails at offset 1.
        padding = (text.size() >= 2 && text[text.size() - 2] == '=') ? 2 : 1;
    }
    const std::size_t dataLength = text.size() - padding;
    for (std::size_t i = 0; i < dataLength; ++i) {
        if (base64Value(text[i]) < 0) {
            const bool isPad = text[i] == '=';
            return Result<Bytes>::failure((isPad ? std::string("invalid padding") : std::string("invalid symbol"))
                                          + " at offset " + std::to_string(i));
        }
    }
    if (padding > 0 && dataLength % 4 < 2) {
        return Result<Bytes>::failure("invalid padding");
    }

    Bytes bytes;
    bytes.reserve(dataLength * 3 / 4);
    std::uint32_t accumulator = 0;
    int bits = 0;
    for (std::size_t i = 0; i < dataLength; ++i) {
        // Old bits may fall off the top, since at most 12 bits are still waiting to be written
        // out.
        accumulator = (accumulator << 6) | static_cast<std::uint32_t>(base64Value(text[i]));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<unsigned char>((accumulator >> bits) & 0xFFU));
        }
    }
    // Zero, two or four bits are left here. "TR==" leaves 0001 and is refused.
    if ((accumulator & ((1U << bits) - 1U)) != 0) {
        return Result<Bytes>::failure("invalid last symbol (spare bits are not zero)");
    }
    return bytes;
}

std::optional<std::uint64_t> parseBuildNumber(std::string_view text)
{
    text = trimWhitespace(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, so value never wraps. With value 1844674407370955161 a last
        // digit of 5 gives exactly UINT64_MAX and passes, while 6 lowers the limit to
        // 1844674407370955160 and fails.
        if (value > (UINT64_MAX - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

std::string quoteEscaped(std::string_view text)
{
    static constexpr std::array<char, 16> hex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                 '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    std::string out = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\0':
            out += "\\0";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                out += "\\u{";
                out.push_back(hex[byte >> 4]);
                out.push_back(hex[byte & 0xF]);
                out += "}";
            } else {
                out.push_back(c);
            }
        }
    }
    out += "\"";
    return out;
}

std::string toLowerHex(const unsigned char *bytes, std::size_t size)
{
    static constexpr std::array<char, 16> hex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                 '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(hex[bytes[i] >> 4]);
        out.push_back(hex[bytes[i] & 0xF]);
    }
    return out;
}

bool equalsIgnoringAsciiCase(std::string_view left, std::string_view right)
{
    if (left.size() != right.size()) {
        return false;
    }
    for (std::size_t i = 0; i < left.size(); ++i) {
        char a = left[i];
        char b = right[i];
        if (a >= 'A' && a <= 'Z') {
            a = static_cast<char>(a - 'A' + 'a');
        }
        if (b >= 'A' && b <= 'Z') {
            b = static_cast<char>(b - 'A' + 'a');
        }
        if (a != b) {
            return false;
        }
    }
    return true;
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // the suffix.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    // substr stops at the end of a short text, which then compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

std::string systemErrorText(int error)
{
    return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")";
}

} // namespace installer
