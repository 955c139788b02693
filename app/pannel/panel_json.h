#pragma once

#include <optional>
#include <string_view>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <nlohmann/json.hpp>

#include "common/future_ext.h"

// Reading the account panel's JSON: its reply envelope ({"status",
// "message", "data"}) and the reading rules of the panel's records. Every
// field of a panel record names one of the rules below for its missing and
// ill-typed values; a missing key always reads like null.

namespace pannel {

using Json = nlohmann::ordered_json;

// A JSON value of a type that a reader does not accept: a record field, a
// reply that is not an object. Unlike an undecodable body (a
// common::FormatException, counted as malformed), it counts as a transient
// failure of a fetch.
class TypeError : public common::Error
{
public:
    using Error::Error;
};

// The value under `key` of an object; null when the key is missing or
// `object` is not an object.
[[nodiscard]] const Json &field(const Json &object, std::string_view key);

// --- Rules that fail on a value of another type (raising TypeError that
// names `name`). Null reads as the rule's empty value.

// A text; null gives "".
[[nodiscard]] QString readText(const Json &value, std::string_view name);
// A text; null gives none.
[[nodiscard]] std::optional<QString> readOptionalText(const Json &value, std::string_view name);
// A JSON integer only (5.0 and 5e0 fail); null gives 0.
[[nodiscard]] qint64 readInt(const Json &value, std::string_view name);
// A JSON integer only; null gives none.
[[nodiscard]] std::optional<qint64> readOptionalInt(const Json &value, std::string_view name);
// Any JSON number; null gives 0.
[[nodiscard]] double readReal(const Json &value, std::string_view name);
// Any JSON number; null gives none.
[[nodiscard]] std::optional<double> readOptionalReal(const Json &value, std::string_view name);
// JSON true or false only; null gives false.
[[nodiscard]] bool readStrictFlag(const Json &value, std::string_view name);
// A list whose elements each read as their text form (a text as itself,
// anything else as its JSON text); null gives the empty list.
[[nodiscard]] QStringList readTextList(const Json &value, std::string_view name);

// --- Rules that never fail.

// True for JSON true and for the number 1; anything else false.
[[nodiscard]] bool readLooseFlag(const Json &value);
// True only for JSON true.
[[nodiscard]] bool readTrueOnly(const Json &value);
// False only for JSON false; anything else, null included, true.
[[nodiscard]] bool readNotFalse(const Json &value);
// A JSON integer; anything else 0.
[[nodiscard]] qint64 readIntOrZero(const Json &value);
// A JSON number; a text that spells a finite real number gives that number;
// anything else 0.
[[nodiscard]] double readLenientReal(const Json &value);
// A JSON integer; another JSON number truncated toward zero; a text holding
// a decimal integer, optionally signed; anything else `fallback`.
[[nodiscard]] qint64 readWholeNumber(const Json &value, qint64 fallback = 0);
// A JSON number truncated toward zero; anything else, a text too, none.
[[nodiscard]] std::optional<qint64> readTruncatedNumber(const Json &value);
// A text that is not empty; anything else none.
[[nodiscard]] std::optional<QString> readNonEmptyText(const Json &value);
// The value when it is an object; anything else reads as the empty object.
[[nodiscard]] const Json &objectOrEmpty(const Json &value);

// --- The reply envelope. Each client reads it in one of three ways.

enum class JsonKind {
    object,
    array
};

[[nodiscard]] bool isKind(const Json &value, JsonKind kind);

// (a) The value under "data" when it is of `kind`; nothing otherwise.
[[nodiscard]] const Json *dataOf(const Json &envelope, JsonKind kind);
// (b) The value under "data", of any type, when the key is present.
[[nodiscard]] const Json *presentData(const Json &envelope);
// (b) The same, raising common::Error(`missing`) without the key.
[[nodiscard]] const Json &requirePresentData(const Json &envelope, const QString &missing);
// (c) The value under "data" when "status" is "success" and the value is of
// `kind`; nothing otherwise (a refusal).
[[nodiscard]] const Json *successData(const Json &envelope, JsonKind kind);
// Whether "status" is "success".
[[nodiscard]] bool isSuccess(const Json &envelope);
// The envelope's "message" when it is a text; nothing otherwise.
[[nodiscard]] std::optional<QString> envelopeMessage(const Json &envelope);

// The text form of a value in the messages of failures.
[[nodiscard]] QString jsonText(const Json &value);

} // namespace pannel
