#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include <QtCore/QString>

#include <nlohmann/json.hpp>

// Closed value sets with fixed names, positions and JSON texts.
//
// QEL_ENUM(Mode, rule, global, direct) declares `enum class Mode` and its
// EnumInfo: the type name, every value's name in declaration order and, by
// default, JSON texts equal to the names. A value whose name is a C++ keyword
// is declared with a trailing underscore (`delete_`), which its name drops.

template<typename E>
struct EnumInfo;

template<typename E>
concept QelEnum = requires { EnumInfo<E>::names; };

namespace enum_detail {

constexpr bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

constexpr std::size_t countNames(std::string_view list)
{
    std::size_t count = 0;
    bool inName = false;
    for (char c : list) {
        if (isNameChar(c) && !inName) {
            ++count;
        }
        inName = isNameChar(c);
    }
    return count;
}

template<std::size_t N>
constexpr std::array<std::string_view, N> splitNames(std::string_view list)
{
    std::array<std::string_view, N> names{};
    std::size_t index = 0;
    std::size_t pos = 0;
    while (pos < list.size() && index < N) {
        while (pos < list.size() && !isNameChar(list[pos])) {
            ++pos;
        }
        std::size_t end = pos;
        while (end < list.size() && isNameChar(list[end])) {
            ++end;
        }
        std::string_view name = list.substr(pos, end - pos);
        if (!name.empty() && name.back() == '_') {
            name.remove_suffix(1);
        }
        names[index++] = name;
        pos = end;
    }
    return names;
}

} // namespace enum_detail

#define QEL_ENUM(Name, ...) \
    enum class Name { \
        __VA_ARGS__ \
    }; \
    template<> \
    struct EnumInfo<Name> \
    { \
        static constexpr std::string_view typeName = #Name; \
        static constexpr auto names = enum_detail::splitNames<enum_detail::countNames(#__VA_ARGS__)>(#__VA_ARGS__); \
        static constexpr auto jsonTexts = names; \
    }

// As QEL_ENUM, with JSON texts given one per value in declaration order.
#define QEL_ENUM_WITH_TEXTS(Name, Texts, ...) \
    enum class Name { \
        __VA_ARGS__ \
    }; \
    template<> \
    struct EnumInfo<Name> \
    { \
        static constexpr std::string_view typeName = #Name; \
        static constexpr auto names = enum_detail::splitNames<enum_detail::countNames(#__VA_ARGS__)>(#__VA_ARGS__); \
        static constexpr std::array<std::string_view, names.size()> jsonTexts = Texts; \
    }

template<QelEnum E>
constexpr std::size_t enumCount()
{
    return EnumInfo<E>::names.size();
}

template<QelEnum E>
constexpr int enumIndex(E value)
{
    return static_cast<int>(value);
}

// Every value in declaration order.
template<QelEnum E>
constexpr auto enumValues()
{
    std::array<E, enumCount<E>()> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<E>(i);
    }
    return values;
}

template<QelEnum E>
constexpr std::string_view enumNameView(E value)
{
    return EnumInfo<E>::names[static_cast<std::size_t>(value)];
}

template<QelEnum E>
QString enumName(E value)
{
    const auto name = enumNameView(value);
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// The value's text form: the type name, a dot and the value name (`Mode.rule`).
template<QelEnum E>
QString enumText(E value)
{
    const auto type = EnumInfo<E>::typeName;
    return QString::fromLatin1(type.data(), static_cast<qsizetype>(type.size())) + QLatin1Char('.') + enumName(value);
}

template<QelEnum E>
constexpr std::string_view enumJsonText(E value)
{
    return EnumInfo<E>::jsonTexts[static_cast<std::size_t>(value)];
}

template<QelEnum E>
constexpr std::optional<E> enumFromName(std::string_view name)
{
    for (std::size_t i = 0; i < enumCount<E>(); ++i) {
        if (EnumInfo<E>::names[i] == name) {
            return static_cast<E>(i);
        }
    }
    return std::nullopt;
}

template<QelEnum E>
std::optional<E> enumFromName(const QString &name)
{
    return enumFromName<E>(std::string_view(name.toStdString()));
}

template<QelEnum E>
constexpr std::optional<E> enumFromJsonText(std::string_view text)
{
    for (std::size_t i = 0; i < enumCount<E>(); ++i) {
        if (EnumInfo<E>::jsonTexts[i] == text) {
            return static_cast<E>(i);
        }
    }
    return std::nullopt;
}

// Raised by a JSON reader that meets a value outside the set.
class UnknownEnumValue : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// JSON mapping for every enumeration: its JSON text. An enumeration written
// as something else specialises EnumJson.
template<QelEnum E>
struct EnumJson
{
    template<typename BasicJson>
    static void write(BasicJson &json, E value)
    {
        json = std::string(enumJsonText(value));
    }

    template<typename BasicJson>
    static E read(const BasicJson &json)
    {
        if (!json.is_string()) {
            throw UnknownEnumValue(std::string(EnumInfo<E>::typeName) + ": expected a text, got " + json.dump());
        }
        const auto &text = json.template get_ref<const std::string &>();
        const auto found = enumFromJsonText<E>(text);
        if (!found) {
            throw UnknownEnumValue(std::string(EnumInfo<E>::typeName) + ": unknown value \"" + text + "\"");
        }
        return *found;
    }
};

template<QelEnum E>
struct nlohmann::adl_serializer<E, void>
{
    template<typename BasicJson>
    static void to_json(BasicJson &json, E value) // NOLINT(readability-identifier-naming)
    {
        EnumJson<E>::write(json, value);
    }

    template<typename BasicJson>
    static void from_json(const BasicJson &json, E &value) // NOLINT(readability-identifier-naming)
    {
        value = EnumJson<E>::read(json);
    }
};
