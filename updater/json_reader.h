// A strict JSON reader: duplicate keys are errors, numbers keep their text so
// callers can tell integers from fractions, and every value and error carries
// its line and column.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "status.h"

namespace installer {

struct JsonPosition
{
    std::size_t line = 1;
    std::size_t column = 1;
};

[[nodiscard]] std::string describePosition(const JsonPosition &position);

struct JsonMember;

struct JsonValue
{
    enum class Kind {
        Null,
        Bool,
        Number,
        String,
        Array,
        Object
    };

    Kind kind = Kind::Null;
    JsonPosition start;
    // Arrays and objects: the position of the closing bracket.
    JsonPosition end;
    bool boolean = false;
    // The decoded text of a string, or the literal text of a number.
    std::string text;
    std::vector<JsonValue> items;
    std::vector<JsonMember> members;

    [[nodiscard]] const JsonValue *member(std::string_view key) const;
    [[nodiscard]] bool isInteger() const;
    // The number as an unsigned integer when it is a non-negative integer
    // literal that fits in 64 bits.
    [[nodiscard]] std::optional<std::uint64_t> asUnsigned() const;
    [[nodiscard]] std::string kindName() const;
};

struct JsonMember
{
    std::string key;
    JsonPosition keyPosition;
    JsonValue value;
};

// Parses one JSON value; white space around it is allowed, anything else after
// it is an error. Input must be valid UTF-8.
[[nodiscard]] Result<JsonValue> parseJson(std::string_view text);

[[nodiscard]] bool isValidUtf8(std::string_view text);

} // namespace installer
