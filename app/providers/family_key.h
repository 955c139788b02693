#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <type_traits>

#include <QtCore/QHashFunctions>
#include <QtCore/QString>

#include "enum/enum.h"

namespace providers {

// The text form of a family argument as it follows the family's name:
// `profileProvider(a1)`, `queryProvider(QueryTag.proxies)`,
// `getRealTestUrlProvider(null)`. A record argument brings its own text form,
// parentheses included, straight after the name: a type with a `toString()`
// member is written that way. Specialise ArgumentText<K> with
// `static QString text(const K &)` for any other form.
template<typename K>
struct ArgumentText;

template<typename K>
[[nodiscard]] QString argumentText(const K &key);

namespace detail {

template<typename T>
struct IsOptional : std::false_type
{ };

template<typename T>
struct IsOptional<std::optional<T>> : std::true_type
{ };

// The argument's value alone, without parentheses.
template<typename K>
[[nodiscard]] QString argumentValueText(const K &key)
{
    if constexpr (std::is_same_v<K, QString>) {
        return key;
    } else if constexpr (std::is_same_v<K, bool>) {
        return key ? QStringLiteral("true") : QStringLiteral("false");
    } else if constexpr (QelEnum<K>) {
        return enumText(key);
    } else if constexpr (std::is_arithmetic_v<K>) {
        return QString::number(key);
    } else if constexpr (IsOptional<K>::value) {
        return key.has_value() ? argumentValueText(*key) : QStringLiteral("null");
    } else {
        static_assert(!sizeof(K), "no text form for this family argument: specialise providers::ArgumentText");
        return {};
    }
}

} // namespace detail

template<typename K>
QString argumentText(const K &key)
{
    if constexpr (requires { ArgumentText<K>::text(key); }) {
        return ArgumentText<K>::text(key);
    } else if constexpr (requires {
                             {
                                 key.toString()
                             } -> std::convertible_to<QString>;
                         }) {
        return key.toString();
    } else {
        return QLatin1Char('(') + detail::argumentValueText(key) + QLatin1Char(')');
    }
}

// Hash of a family argument: a record's own `hash()`, else the argument's
// qHash where it has one, else std::hash.
template<typename K>
struct KeyHash
{
    [[nodiscard]] std::size_t operator()(const K &key) const
    {
        if constexpr (requires {
                          {
                              key.hash()
                          } -> std::convertible_to<std::size_t>;
                      }) {
            return key.hash();
        } else if constexpr (std::is_enum_v<K>) {
            return std::hash<std::underlying_type_t<K>>{}(static_cast<std::underlying_type_t<K>>(key));
        } else if constexpr (requires { qHash(key, std::size_t{0}); }) {
            return static_cast<std::size_t>(qHash(key, std::size_t{0}));
        } else {
            return std::hash<K>{}(key);
        }
    }
};

} // namespace providers
