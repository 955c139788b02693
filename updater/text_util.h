// Small text helpers of the installer: trimming, strict Base64, build numbers
// and quoting for log lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "status.h"

namespace installer {

[[nodiscard]] std::string_view trimWhitespace(std::string_view text);

// Standard Base64 (RFC 4648 alphabet) with the closing "=" required and the
// spare low bits of the last character required to be zero.
[[nodiscard]] Result<std::vector<unsigned char>> decodeBase64Strict(std::string_view text);

// Unsigned 64-bit decimal number after trimming white space; a leading plus
// sign is allowed, anything else (a minus sign, other characters, an empty
// text, an overflow) gives none.
[[nodiscard]] std::optional<std::uint64_t> parseBuildNumber(std::string_view text);

// The text in double quotes with quotes, backslashes and control characters
// escaped by a backslash.
[[nodiscard]] std::string quoteEscaped(std::string_view text);

[[nodiscard]] std::string toLowerHex(const unsigned char *bytes, std::size_t size);

[[nodiscard]] bool equalsIgnoringAsciiCase(std::string_view left, std::string_view right);

[[nodiscard]] bool endsWith(std::string_view text, std::string_view suffix);
[[nodiscard]] bool startsWith(std::string_view text, std::string_view prefix);

// The system's description of an error number.
[[nodiscard]] std::string systemErrorText(int error);

} // namespace installer
