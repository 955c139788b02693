/*
 * Turns JSON values into Qt types and picks the parts out of a reply envelope. The strict readers
 * share one pattern: null gives the empty value, another type goes to fail, and the plain variants
 * wrap the optional ones. The lenient readers check the type first and fall back to a default. The
 * envelope functions build on field and hand out references or pointers into the caller's JSON, so
 * that JSON must outlive what they return.
 */
#include "panel_json.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pannel/pannel_constants.h"

using namespace Qt::StringLiterals;

namespace pannel {

namespace {

// Static because field returns it by reference when there is nothing to point at.
const Json &nullJson()
{
    static const Json null;
    return null;
}

const Json &emptyObject()
{
    static const Json empty = Json::object();
    return empty;
}

// Never returns, so a reader can go on after its type check as if the type were right. A text
// under the name "balance" read by readInt gives "type error: balance is string, expected
// integer".
[[noreturn]] void fail(std::string_view name, const Json &value, const char *expected)
{
    throw TypeError(u"type error: "_s + QString::fromUtf8(name.data(), qsizetype(name.size())) + u" is "_s
                    + QString::fromUtf8(value.type_name()) + u", expected "_s + QString::fromUtf8(expected));
}

// Callers check is_string first, as get_ref throws on another type.
QString text(const Json &value)
{
    return QString::fromStdString(value.get_ref<const std::string &>());
}

// A JSON integer as a signed 64-bit number (unsigned ones beyond its range
// are clamped).
qint64 integerValue(const Json &value)
{
    // The library stores a parsed integer without a minus sign as unsigned, so this is the usual
    // path even for 5. 9223372036854775808 becomes 9223372036854775807 here instead of wrapping to
    // a negative number.
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        return unsignedValue > std::uint64_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                                 : qint64(unsignedValue);
    }
    return value.get<qint64>();
}

// A number truncated toward zero and clamped to the signed 64-bit range.
qint64 truncated(const Json &value)
{
    if (value.is_number_integer()) {
        return integerValue(value);
    }
    const double number = std::trunc(value.get<double>());
    // Converting a double outside the 64-bit range is undefined, so the limits come before the
    // cast. The bound is 2^63, which a double holds exactly, while the largest qint64 has no exact
    // double. Within range, -2.7 gives -2.
    if (number >= 9.2233720368547758e18) {
        return std::numeric_limits<qint64>::max();
    }
    if (number <= -9.2233720368547758e18) {
        return std::numeric_limits<qint64>::min();
    }
    return qint64(number);
}

} // namespace

const Json &field(const Json &object, std::string_view key)
{
    if (!object.is_object()) {
        return nullJson();
    }
    const auto found = object.find(key);
    return found == object.end() ? nullJson() : *found;
}

QString readText(const Json &value, std::string_view name)
{
    // An ill-typed value has already thrown by now, so the default stands for null alone.
    return readOptionalText(value, name).value_or(QString());
}

std::optional<QString> readOptionalText(const Json &value, std::string_view name)
{
    if (value.is_null()) {
        return std::nullopt;
    }
    if (!value.is_string()) {
        fail(name, value, "text");
    }
    return text(value);
}

qint64 readInt(const Json &value, std::string_view name)
{
    return readOptionalInt(value, name).value_or(0);
}

std::optional<qint64> readOptionalInt(const Json &value, std::string_view name)
{
    if (value.is_null()) {
        return std::nullopt;
    }
    // Also true for unsigned numbers, which integerValue then clamps.
    if (!value.is_number_integer()) {
        fail(name, value, "integer");
    }
    return integerValue(value);
}

double readReal(const Json &value, std::string_view name)
{
    return readOptionalReal(value, name).value_or(0.0);
}

std::optional<double> readOptionalReal(const Json &value, std::string_view name)
{
    if (value.is_null()) {
        return std::nullopt;
    }
    if (!value.is_number()) {
        fail(name, value, "number");
    }
    // Integers above 2^53 may lose their last digits: 9007199254740993 reads as 9007199254740992.
    return value.get<double>();
}

bool readStrictFlag(const Json &value, std::string_view name)
{
    if (value.is_null()) {
        return false;
    }
    if (!value.is_boolean()) {
        fail(name, value, "boolean");
    }
    return value.get<bool>();
}

QStringList readTextList(const Json &value, std::string_view name)
{
    if (value.is_null()) {
        return {};
    }
    if (!value.is_array()) {
        fail(name, value, "list");
    }
    QStringList list;
    list.reserve(qsizetype(value.size()));
    for (const Json &element : value) {
        // ["a", 1, null] gives "a", "1" and "null": a null element is kept as text, not skipped.
        list.append(element.is_string() ? text(element) : jsonText(element));
    }
    return list;
}

bool readLooseFlag(const Json &value)
{
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    return value.is_number() && value.get<double>() == 1.0;
}

bool readTrueOnly(const Json &value)
{
    return value.is_boolean() && value.get<bool>();
}

bool readNotFalse(const Json &value)
{
    // Even 0 and an empty text read as true.
    return !(value.is_boolean() && !value.get<bool>());
}

qint64 readIntOrZero(const Json &value)
{
    // 5.0 gives 0 here, while readWholeNumber gives 5.
    return value.is_number_integer() ? integerValue(value) : 0;
}

double readLenientReal(const Json &value)
{
    if (value.is_number()) {
        return value.get<double>();
    }
    if (value.is_string()) {
        bool ok = false;
        const double number = text(value).trimmed().toDouble(&ok);
        return ok && std::isfinite(number) ? number : 0.0;
    }
    return 0.0;
}

qint64 readWholeNumber(const Json &value, qint64 fallback)
{
    if (value.is_number()) {
        return truncated(value);
    }
    if (value.is_string()) {
        const QString digits = text(value);
        static const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
        const qsizetype start = digits.startsWith(u'+') || digits.startsWith(u'-') ? 1 : 0;
        // An empty text or a lone sign has no digits to read.
        if (digits.size() == start) {
            return fallback;
        }
        // toLongLong would skip surrounding spaces, so the digits are checked first: " 7" gives
        // the fallback.
        for (qsizetype i = start; i < digits.size(); ++i) {
            if (!isDigit(digits.at(i))) {
                return fallback;
            }
        }
        bool ok = false;
        const qint64 number = (digits.startsWith(u'+') ? digits.mid(1) : digits).toLongLong(&ok);
        // A text beyond the 64-bit range gives the fallback, whereas a JSON number that large is
        // clamped.
        return ok ? number : fallback;
    }
    return fallback;
}

std::optional<qint64> asIntOrNull(const Json &value)
{
    if (value.is_number()) {
        return truncated(value);
    }
    if (!value.is_string()) {
        return std::nullopt;
    }
    // The view must not outlive the text it looks into.
    const QString whole = text(value);
    QStringView literal = QStringView(whole).trimmed();
    bool negative = false;
    if (literal.startsWith(u'+') || literal.startsWith(u'-')) {
        negative = literal.startsWith(u'-');
        literal = literal.mid(1);
    }
    int base = 10;
    if (literal.startsWith(u"0x"_s, Qt::CaseInsensitive)) {
        base = 16;
        literal = literal.mid(2);
    }
    const auto isDigit = [base](QChar c) {
        return (c >= u'0' && c <= u'9') || (base == 16 && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
    };
    // Refuses what is left without digits, such as "0x" alone, and a second sign, as in "--5".
    if (literal.isEmpty() || !std::all_of(literal.begin(), literal.end(), isDigit)) {
        return std::nullopt;
    }
    // Parsed without its sign so that the smallest value fits too.
    bool ok = false;
    const qulonglong magnitude = literal.toULongLong(&ok, base);
    // A negative number may reach one further, to 2^63.
    const qulonglong limit = qulonglong(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    if (!ok || magnitude > limit) {
        return std::nullopt;
    }
    // Negated while unsigned, where 2^63 does not overflow: "-9223372036854775808" gives the
    // smallest qint64, and "-0x10" gives -16.
    return negative ? qint64(0 - magnitude) : qint64(magnitude);
}

std::optional<qint64> readTruncatedNumber(const Json &value)
{
    if (!value.is_number()) {
        return std::nullopt;
    }
    return truncated(value);
}

std::optional<QString> readNonEmptyText(const Json &value)
{
    if (!value.is_string() || value.get_ref<const std::string &>().empty()) {
        return std::nullopt;
    }
    return text(value);
}

const Json &objectOrEmpty(const Json &value)
{
    return value.is_object() ? value : emptyObject();
}

bool isKind(const Json &value, JsonKind kind)
{
    switch (kind) {
    case JsonKind::object:
        return value.is_object();
    case JsonKind::array:
        return value.is_array();
    }
    return false;
}

const Json *dataOf(const Json &envelope, JsonKind kind)
{
    const Json &data = field(envelope, "data");
    // A missing "data" reads as null, which is of neither kind, so it needs no case of its own.
    return isKind(data, kind) ? &data : nullptr;
}

const Json *presentData(const Json &envelope)
{
    // Looks the key up itself because field would make a missing "data" and a null one look the
    // same. {"data": null} gives a pointer to the null value, {} gives nullptr.
    if (!envelope.is_object()) {
        return nullptr;
    }
    const auto found = envelope.find("data");
    return found == envelope.end() ? nullptr : &*found;
}

const Json &requirePresentData(const Json &envelope, const QString &missing)
{
    const Json *data = presentData(envelope);
    if (!data) {
        throw common::Error(missing);
    }
    return *data;
}

const Json *successData(const Json &envelope, JsonKind kind)
{
    return isSuccess(envelope) ? dataOf(envelope, kind) : nullptr;
}

bool isSuccess(const Json &envelope)
{
    const Json &status = field(envelope, "status");
    // A "status" of another type, such as true or 1, is no success and raises nothing.
    return status.is_string() && text(status) == texts::success;
}

std::optional<QString> envelopeMessage(const Json &envelope)
{
    const Json &message = field(envelope, "message");
    if (!message.is_string()) {
        return std::nullopt;
    }
    return text(message);
}

QString jsonText(const Json &value)
{
    // Written on one line. Bytes that are not valid UTF-8 are replaced, as dump would otherwise
    // throw while a failure's message is being built.
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

} // namespace pannel
