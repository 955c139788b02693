/*
 * Reports where reading a JSON document failed and converts numbers and date-times between JSON
 * and the record types. Readers chain JsonPath objects as they descend; on a mismatch, fail
 * renders the chain as text and throws it with the reason. Since fail and the helpers built on it
 * never return, the code after a failed check can rely on the check having held.
 */
#include "models/record_support.h"

#include <cmath>
#include <limits>

namespace models {

JsonReadError::JsonReadError(std::string path, std::string reason)
    : common::FormatException(QString::fromStdString(reason + " at " + path)),
      _path(std::move(path)),
      _reason(std::move(reason))
{ }

std::string JsonPath::toString() const
{
    if (_kind == Kind::root) {
        return "$";
    }
    // Recursion writes the parents first: root, key "a" and index 0 become "$", "$.a" and
    // "$.a[0]". Parents and key texts are only referenced, so they must outlive this path.
    std::string text = _parent ? _parent->toString() : std::string("$");
    if (_kind == Kind::key) {
        text += '.';
        text += _key;
    } else {
        text += '[' + std::to_string(_index) + ']';
    }
    return text;
}

void JsonPath::fail(const std::string &reason) const
{
    throw JsonReadError(toString(), reason);
}

namespace json_detail {

const char *kindName(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::object:
        return "an object";
    case Json::value_t::array:
        return "an array";
    case Json::value_t::string:
        return "a text";
    case Json::value_t::boolean:
        return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return "a number";
    default:
        return "an unsupported value";
    }
}

void wrongKind(const Json &value, const JsonPath &path, const char *expected)
{
    path.fail(std::string("expected ") + expected + ", got " + kindName(value));
}

void missingKey(const JsonPath &path, std::string_view key)
{
    // The temporary child path lives until the end of this statement, long enough for its text to
    // be built.
    JsonPath(path, key).fail("missing required value");
}

Json writeNumber(double value)
{
    constexpr double limit = 9007199254740992.0; // 2^53: every whole double below is exact
    // Whole values such as 3.0 become 3, while 2.5 stays a double. The range is tested before the
    // cast, which would be undefined for a value like 1e300.
    if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < limit) {
        return static_cast<std::int64_t>(value);
    }
    return value;
}

} // namespace json_detail

qint64 JsonCodec<qint64>::read(const Json &value, const JsonPath &path)
{
    // The library counts unsigned numbers as integers too, so they are excluded here and get their
    // own range check.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
            path.fail("number out of the 64-bit range");
        }
        return static_cast<qint64>(number);
    }
    if (value.is_number_float()) {
        // Truncation turns -2.7 into -2. The range test is written as a negation so that NaN,
        // which fails both comparisons, is rejected as well.
        const double number = std::trunc(value.get<double>());
        // The doubles in [-2^63, 2^63) convert exactly.
        if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) {
            path.fail("number out of the 64-bit range");
        }
        return static_cast<qint64>(number);
    }
    json_detail::wrongKind(value, path, "a number");
}

DateTime JsonCodec<DateTime>::read(const Json &value, const JsonPath &path)
{
    if (!value.is_string()) {
        json_detail::wrongKind(value, path, "a date-time text");
    }
    const auto &text = value.get_ref<const std::string &>();
    const auto parsed = DateTime::parse(QString::fromStdString(text));
    if (!parsed) {
        // The rejected text is quoted in the reason, so the error shows the value as well as its
        // place.
        path.fail("invalid date-time \"" + text + "\"");
    }
    return *parsed;
}

} // namespace models
