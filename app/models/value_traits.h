/*
 * Gives values one common way to be hashed, printed and named. hashOf(), textOf() and typeNameOf()
 * are the entry points; each deduces or takes a type and hands over to the matching specialisation
 * of Hash, Text or TypeName. Wrappers such as std::optional call the specialisation of what they
 * hold, so nested types work once the inner type is covered. A type without a matching
 * specialisation or method fails to compile rather than falling back to a default.
 */
#pragma once

#include <chrono>
#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <type_traits>

#include <QtCore/QHashFunctions>
#include <QtCore/QLocale>
#include <QtCore/QSizeF>
#include <QtCore/QString>

#include "enum/enum.h"

// Hash and text form of every value a record can hold. Records and the
// immutable collections provide `hash()` and `toString()`; the
// specialisations below cover the plain values.

namespace models {

// The result depends on the order of the calls, so fields must be fed in the same order each time.
// The additions may wrap around, which is well defined for unsigned numbers.
[[nodiscard]] constexpr std::size_t hashCombine(std::size_t seed, std::size_t value)
{
    return seed ^ (value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
}

// The method has to be callable on a const value; a hash() that is not const does not count.
template<typename T>
concept HasHashMethod = requires(const T &value) {
    {
        value.hash()
    } -> std::convertible_to<std::size_t>;
};

// As above, toString() has to be const, and its result must convert to QString.
template<typename T>
concept HasToString = requires(const T &value) {
    {
        value.toString()
    } -> std::convertible_to<QString>;
};

// The constraint sits on the operator and not on the struct, so Hash<T> can be named for a type
// without hash(); only calling it fails to compile.
template<typename T>
struct Hash
{
    std::size_t operator()(const T &value) const
        requires HasHashMethod<T>
    {
        return value.hash();
    }
};

// Covers bool, the integer types and enums. Floating-point numbers are left out, since double
// needs the treatment of zero below.
template<typename T>
    requires(std::is_integral_v<T> || std::is_enum_v<T>)
struct Hash<T>
{
    std::size_t operator()(T value) const { return std::hash<T>{}(value); }
};

template<>
struct Hash<double>
{
    // Turns -0.0 into 0.0 first: the two compare equal, so they must hash alike.
    std::size_t operator()(double value) const { return std::hash<double>{}(value == 0.0 ? 0.0 : value); }
};

template<>
struct Hash<QString>
{
    std::size_t operator()(const QString &value) const { return qHash(value); }
};

template<>
struct Hash<QSizeF>
{
    std::size_t operator()(const QSizeF &value) const
    {
        // Uses the exact numbers, in step with sameSize() below and not with QSizeF's own ==.
        return hashCombine(Hash<double>{}(value.width()), Hash<double>{}(value.height()));
    }
};

template<typename T>
struct Hash<std::optional<T>>
{
    std::size_t operator()(const std::optional<T> &value) const
    {
        // An empty optional has a fixed hash. A held value is mixed with a constant, so that an
        // optional holding 5 does not simply hash like a plain 5.
        return value ? hashCombine(0x0b7u, Hash<T>{}(*value)) : 0x6e0f1u;
    }
};

// Shared objects compare by identity, so they hash by address.
template<typename T>
struct Hash<std::shared_ptr<T>>
{
    std::size_t operator()(const std::shared_ptr<T> &value) const { return std::hash<const void *>{}(value.get()); }
};

template<typename Rep, typename Period>
struct Hash<std::chrono::duration<Rep, Period>>
{
    // Hashes the bare count without its unit: 1 s hashes as 1 and 1000 ms as 1000, although the
    // two compare equal. Hashes are therefore comparable only within one duration type.
    std::size_t operator()(const std::chrono::duration<Rep, Period> &value) const
    {
        return std::hash<Rep>{}(value.count());
    }
};

// The static type of the argument picks the specialisation, so an object seen through a base
// reference is hashed as the base.
template<typename T>
[[nodiscard]] std::size_t hashOf(const T &value)
{
    return Hash<T>{}(value);
}

// Sizes compare their two numbers exactly. QSizeF's own == is fuzzy: it calls
// sizes equal that hash differently, and a width just past a view-mode
// boundary equal to one on it.
[[nodiscard]] inline bool sameSize(const QSizeF &a, const QSizeF &b)
{
    return a.width() == b.width() && a.height() == b.height();
}

// Two empty sizes are the same. Once both has_value() agree, checking a alone is enough to keep
// the dereference away from an empty optional.
[[nodiscard]] inline bool sameSize(const std::optional<QSizeF> &a, const std::optional<QSizeF> &b)
{
    return a.has_value() == b.has_value() && (!a || sameSize(*a, *b));
}

// Text form: records and collections by their own `toString()`.
template<typename T>
struct Text
{
    static QString of(const T &value)
        requires HasToString<T>
    {
        return value.toString();
    }
};

template<>
struct Text<QString>
{
    static QString of(const QString &value) { return value; }
};

template<>
struct Text<bool>
{
    static QString of(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
};

// Leaves out bool, which prints as a word through its own specialisation above.
template<typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct Text<T>
{
    static QString of(T value) { return QString::number(value); }
};

template<QelEnum E>
struct Text<E>
{
    static QString of(E value) { return enumText(value); }
};

// Doubles always show a fraction or an exponent ("1.0", "0.25").
template<>
struct Text<double>
{
    static QString of(double value)
    {
        // NaN and the infinities are handled before the number is formatted: their text has
        // neither a point nor an e, so the step at the end would append ".0" to them.
        if (std::isnan(value)) {
            return QStringLiteral("NaN");
        }
        if (std::isinf(value)) {
            return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
        }
        // The shortest text that reads back as the same double. 1.0 comes out as "1" and gets ".0"
        // appended, while 0.25 and 1e+30 stay as they are.
        QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
        if (!text.contains(u'.') && !text.contains(u'e')) {
            text += QStringLiteral(".0");
        }
        return text;
    }
};

template<>
struct Text<QSizeF>
{
    static QString of(const QSizeF &value)
    {
        return QStringLiteral("Size(") + Text<double>::of(value.width()) + QStringLiteral(", ")
               + Text<double>::of(value.height()) + QStringLiteral(")");
    }
};

template<typename T>
struct Text<std::optional<T>>
{
    // An optional string holding the text "null" prints just like an empty one, so the text form
    // cannot tell them apart.
    static QString of(const std::optional<T> &value) { return value ? Text<T>::of(*value) : QStringLiteral("null"); }
};

template<typename T>
struct Text<std::shared_ptr<T>>
{
    static QString of(const std::shared_ptr<T> &value)
    {
        if (!value) {
            return QStringLiteral("null");
        }
        // Decided at compile time, so a pointee without toString() still compiles and prints a
        // fixed word.
        if constexpr (HasToString<std::remove_const_t<T>>) {
            return value->toString();
        } else {
            return QStringLiteral("Instance");
        }
    }
};

// Durations read as hours:minutes:seconds.microseconds ("1:00:00.000000").
template<typename Rep, typename Period>
struct Text<std::chrono::duration<Rep, Period>>
{
    static QString of(const std::chrono::duration<Rep, Period> &value)
    {
        // The cast cuts towards zero, dropping anything below a microsecond. The sign is split off
        // so that the divisions work on a positive number: -1500 ms becomes 1500000 with the sign
        // noted, and prints as "-0:00:01.500000".
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(value).count();
        const bool negative = micros < 0;
        const long long total = negative ? -micros : micros;
        // Hours are not wrapped into days: 90000 seconds print as "25:00:00.000000".
        const long long hours = total / 3600000000LL;
        const long long minutes = total / 60000000LL % 60;
        const long long seconds = total / 1000000LL % 60;
        const long long fraction = total % 1000000LL;
        return (negative ? QStringLiteral("-") : QString()) + QString::number(hours) + u':'
               + QStringLiteral("%1").arg(minutes, 2, 10, QLatin1Char('0')) + u':'
               + QStringLiteral("%1").arg(seconds, 2, 10, QLatin1Char('0')) + u'.'
               + QStringLiteral("%1").arg(fraction, 6, 10, QLatin1Char('0'));
    }
};

template<typename T>
[[nodiscard]] QString textOf(const T &value)
{
    return Text<T>::of(value);
}

// The name of a value type in text forms of generic records ("Result<Group>").
template<typename T>
struct TypeName
{
    static QString get()
        requires requires { T::typeName; }
    {
        return QString::fromLatin1(T::typeName.data(), static_cast<qsizetype>(T::typeName.size()));
    }
};

template<QelEnum E>
struct TypeName<E>
{
    static QString get()
    {
        const auto name = EnumInfo<E>::typeName;
        return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    }
};

// Name has to be a string literal, because QStringLiteral builds its data at compile time.
#define QEL_MODELS_TYPE_NAME(Type, Name) \
    template<> \
    struct TypeName<Type> \
    { \
        static QString get() \
        { \
            return QStringLiteral(Name); \
        } \
    }

QEL_MODELS_TYPE_NAME(bool, "bool");
QEL_MODELS_TYPE_NAME(int, "int");
QEL_MODELS_TYPE_NAME(qint64, "qint64");
QEL_MODELS_TYPE_NAME(double, "double");
QEL_MODELS_TYPE_NAME(QString, "QString");
QEL_MODELS_TYPE_NAME(QSizeF, "QSizeF");

#undef QEL_MODELS_TYPE_NAME

// Appends a question mark to the inner name: an optional int is "int?".
template<typename T>
struct TypeName<std::optional<T>>
{
    static QString get() { return TypeName<T>::get() + u'?'; }
};

template<typename T>
[[nodiscard]] QString typeNameOf()
{
    return TypeName<T>::get();
}

// Lets test frameworks and streams print records by their text form.
template<HasToString T>
std::ostream &operator<<(std::ostream &stream, const T &value)
{
    // Argument-dependent lookup finds this operator for types of this namespace; toStdString()
    // writes the text as UTF-8.
    return stream << value.toString().toStdString();
}

} // namespace models
