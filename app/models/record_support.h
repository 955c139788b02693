#pragma once

// Building blocks of the generated records: the reading error and its key
// path, the copy-with argument of optional fields, shared callbacks, and the
// JSON mapping of every field type.

#include <chrono>
#include <concepts>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <QtCore/QSizeF>
#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include "common/exceptions.h"
#include "enum/enum.h"
#include "models/date_time.h"
#include "models/immutable.h"
#include "models/json_value.h"
#include "models/value_traits.h"

namespace models {

// The one error of every record reader: what was wrong and at which key
// ("$.patchClashConfig.tun.stack", "$.profiles[2].id"). It is a format
// failure, so fetch outcomes classify it as malformed.
class JsonReadError : public common::FormatException
{
public:
    JsonReadError(std::string path, std::string reason);

    [[nodiscard]] const std::string &path() const { return _path; }
    [[nodiscard]] const std::string &reason() const { return _reason; }

private:
    std::string _path;
    std::string _reason;
};

// Where a reader is in the document. Lives on the stack of the readers; a
// path is only turned into text when a read fails.
class JsonPath
{
public:
    JsonPath() = default;
    JsonPath(const JsonPath &parent, std::string_view key) : _parent(&parent), _key(key), _kind(Kind::key) { }
    JsonPath(const JsonPath &parent, std::size_t index) : _parent(&parent), _index(index), _kind(Kind::index) { }

    [[nodiscard]] std::string toString() const;
    [[noreturn]] void fail(const std::string &reason) const;

private:
    enum class Kind {
        root,
        key,
        index
    };

    const JsonPath *_parent = nullptr;
    std::string_view _key;
    std::size_t _index = 0;
    Kind _kind = Kind::root;
};

namespace change_detail {

template<typename T>
concept Collection =
    requires { typename T::value_type; } && std::constructible_from<T, std::initializer_list<typename T::value_type>>;

struct NoElements
{ };

template<typename T>
struct Element
{
    using type = NoElements;
};

template<Collection T>
struct Element<T>
{
    using type = typename T::value_type;
};

template<typename T>
using ElementOf = typename Element<T>::type;

} // namespace change_detail

// The copy-with argument of a required or defaulted field: left out keeps
// the value, a value sets it. Collections can be given as braced lists
// (`.bypassDomain = {u"localhost"_s}`); empty braces keep the value, so an
// empty collection is given as such (`ImmutableList<QString>()`).
template<typename T>
class Change
{
public:
    Change() = default;
    template<typename U>
        requires(std::constructible_from<T, U &&> && !std::same_as<std::remove_cvref_t<U>, Change>)
    Change(U &&value) : _value(T(std::forward<U>(value)))
    { }
    Change(std::initializer_list<change_detail::ElementOf<T>> items)
        requires change_detail::Collection<T>
        : _value(T(items))
    { }

    explicit operator bool() const { return _value.has_value(); }
    [[nodiscard]] const T &operator*() const { return *_value; }

private:
    std::optional<T> _value;
};

// The copy-with argument of an optional field: left out keeps the value,
// `std::nullopt` makes the field absent, a value sets it.
template<typename T>
class OptionalChange
{
public:
    OptionalChange() = default;
    OptionalChange(std::nullopt_t) : _isSet(true) { }
    OptionalChange(std::optional<T> value) : _isSet(true), _value(std::move(value)) { }
    template<typename U>
        requires(std::constructible_from<T, U &&> && !std::same_as<std::remove_cvref_t<U>, std::nullopt_t>
                 && !std::same_as<std::remove_cvref_t<U>, OptionalChange>
                 && !std::same_as<std::remove_cvref_t<U>, std::optional<T>>)
    OptionalChange(U &&value) : _isSet(true), _value(T(std::forward<U>(value)))
    { }
    OptionalChange(std::initializer_list<change_detail::ElementOf<T>> items)
        requires change_detail::Collection<T>
        : _isSet(true), _value(T(items))
    { }

    [[nodiscard]] bool isSet() const { return _isSet; }
    [[nodiscard]] const std::optional<T> &value() const { return _value; }
    [[nodiscard]] std::optional<T> applyTo(const std::optional<T> &current) const { return _isSet ? _value : current; }

private:
    bool _isSet = false;
    std::optional<T> _value;
};

// An operation held by a view record. Callbacks compare by identity: a copy
// of a record keeps the same callback and stays equal.
template<typename Signature>
class Callback;

template<typename R, typename... Args>
class Callback<R(Args...)>
{
public:
    Callback() = default;
    template<typename F>
        requires(!std::same_as<std::remove_cvref_t<F>, Callback> && std::invocable<F &, Args...>)
    Callback(F function) : _function(std::make_shared<const std::function<R(Args...)>>(std::move(function)))
    { }

    explicit operator bool() const { return static_cast<bool>(_function); }
    R operator()(Args... args) const { return (*_function)(std::forward<Args>(args)...); }

    friend bool operator==(const Callback &a, const Callback &b) { return a._function == b._function; }
    [[nodiscard]] std::size_t hash() const { return std::hash<const void *>{}(_function.get()); }
    [[nodiscard]] QString toString() const { return _function ? QStringLiteral("Closure") : QStringLiteral("null"); }

private:
    std::shared_ptr<const std::function<R(Args...)>> _function;
};

namespace json_detail {

[[nodiscard]] const char *kindName(const Json &value);
[[noreturn]] void wrongKind(const Json &value, const JsonPath &path, const char *expected);

// The member under the key, or nullptr when it is missing or JSON null.
[[nodiscard]] inline const Json *member(const Json &object, std::string_view key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return nullptr;
    }
    return &*found;
}

inline void expectObject(const Json &value, const JsonPath &path)
{
    if (!value.is_object()) {
        wrongKind(value, path, "an object");
    }
}

[[noreturn]] void missingKey(const JsonPath &path, std::string_view key);

template<QelEnum E>
[[nodiscard]] std::string supportedTexts()
{
    std::string text;
    for (std::size_t i = 0; i < enumCount<E>(); ++i) {
        if (i > 0) {
            text += ", ";
        }
        text += '"';
        text += EnumInfo<E>::jsonTexts[i];
        text += '"';
    }
    return text;
}

template<QelEnum E>
[[noreturn]] void missingEnumKey(const JsonPath &path, std::string_view key)
{
    JsonPath(path, key).fail("missing required value of " + std::string(EnumInfo<E>::typeName)
                             + "; supported values: " + supportedTexts<E>());
}

// Looks the text up among the enumeration's JSON texts, or the fallback when
// it names none of them.
template<QelEnum E>
[[nodiscard]] E readEnumOr(const Json &value, E fallback)
{
    if (value.is_string()) {
        if (const auto found = enumFromJsonText<E>(value.get_ref<const std::string &>())) {
            return *found;
        }
    }
    return fallback;
}

// Writes a number that holds a whole value as a JSON integer.
[[nodiscard]] Json writeNumber(double value);

} // namespace json_detail

// JSON mapping of one field type: read(value, path) and write(value).
template<typename T>
struct JsonCodec;

template<>
struct JsonCodec<bool>
{
    static bool read(const Json &value, const JsonPath &path)
    {
        if (!value.is_boolean()) {
            json_detail::wrongKind(value, path, "a boolean");
        }
        return value.get<bool>();
    }
    static Json write(bool value) { return value; }
};

// Any JSON number, its integer part kept (truncated toward zero).
template<>
struct JsonCodec<qint64>
{
    static qint64 read(const Json &value, const JsonPath &path);
    static Json write(qint64 value) { return static_cast<std::int64_t>(value); }
};

template<>
struct JsonCodec<double>
{
    static double read(const Json &value, const JsonPath &path)
    {
        if (!value.is_number()) {
            json_detail::wrongKind(value, path, "a number");
        }
        return value.get<double>();
    }
    static Json write(double value) { return value; }
};

template<>
struct JsonCodec<QString>
{
    static QString read(const Json &value, const JsonPath &path)
    {
        if (!value.is_string()) {
            json_detail::wrongKind(value, path, "a text");
        }
        return QString::fromStdString(value.get_ref<const std::string &>());
    }
    static Json write(const QString &value) { return value.toStdString(); }
};

template<QelEnum E>
struct JsonCodec<E>
{
    static E read(const Json &value, const JsonPath &path)
    {
        if (!value.is_string()) {
            path.fail("expected a text of " + std::string(EnumInfo<E>::typeName) + ", got "
                      + json_detail::kindName(value) + "; supported values: " + json_detail::supportedTexts<E>());
        }
        const auto &text = value.get_ref<const std::string &>();
        if (const auto found = enumFromJsonText<E>(text)) {
            return *found;
        }
        path.fail("unknown value \"" + text + "\" of " + std::string(EnumInfo<E>::typeName)
                  + "; supported values: " + json_detail::supportedTexts<E>());
    }
    static Json write(E value)
    {
        Json json;
        EnumJson<E>::write(json, value);
        return json;
    }
};

template<typename T>
struct JsonCodec<ImmutableList<T>>
{
    static ImmutableList<T> read(const Json &value, const JsonPath &path)
    {
        if (!value.is_array()) {
            json_detail::wrongKind(value, path, "an array");
        }
        std::vector<T> items;
        items.reserve(value.size());
        for (std::size_t i = 0; i < value.size(); ++i) {
            items.push_back(JsonCodec<T>::read(value[i], JsonPath(path, i)));
        }
        return ImmutableList<T>(std::move(items));
    }
    static Json write(const ImmutableList<T> &value)
    {
        Json json = Json::array();
        for (const T &item : value) {
            json.push_back(JsonCodec<T>::write(item));
        }
        return json;
    }
};

template<typename T>
struct JsonCodec<ImmutableSet<T>>
{
    static ImmutableSet<T> read(const Json &value, const JsonPath &path)
    {
        if (!value.is_array()) {
            json_detail::wrongKind(value, path, "an array");
        }
        std::vector<T> items;
        items.reserve(value.size());
        for (std::size_t i = 0; i < value.size(); ++i) {
            items.push_back(JsonCodec<T>::read(value[i], JsonPath(path, i)));
        }
        return ImmutableSet<T>(items);
    }
    static Json write(const ImmutableSet<T> &value)
    {
        Json json = Json::array();
        for (const T &item : value) {
            json.push_back(JsonCodec<T>::write(item));
        }
        return json;
    }
};

template<typename V>
struct JsonCodec<ImmutableMap<QString, V>>
{
    static ImmutableMap<QString, V> read(const Json &value, const JsonPath &path)
    {
        json_detail::expectObject(value, path);
        std::vector<std::pair<QString, V>> entries;
        entries.reserve(value.size());
        for (const auto &[key, item] : value.items()) {
            entries.emplace_back(QString::fromStdString(key), JsonCodec<V>::read(item, JsonPath(path, key)));
        }
        return ImmutableMap<QString, V>(std::move(entries));
    }
    static Json write(const ImmutableMap<QString, V> &value)
    {
        Json json = Json::object();
        for (const auto &[key, item] : value) {
            json[key.toStdString()] = JsonCodec<V>::write(item);
        }
        return json;
    }
};

// ISO 8601 text.
template<>
struct JsonCodec<DateTime>
{
    static DateTime read(const Json &value, const JsonPath &path);
    static Json write(const DateTime &value) { return value.toIso8601String().toStdString(); }
};

// A whole number of microseconds.
template<>
struct JsonCodec<std::chrono::microseconds>
{
    static std::chrono::microseconds read(const Json &value, const JsonPath &path)
    {
        return std::chrono::microseconds(JsonCodec<qint64>::read(value, path));
    }
    static Json write(std::chrono::microseconds value) { return static_cast<std::int64_t>(value.count()); }
};

// Free JSON form: taken and written unchanged.
template<>
struct JsonCodec<JsonValue>
{
    static JsonValue read(const Json &value, const JsonPath &) { return JsonValue(value); }
    static Json write(const JsonValue &value) { return value.json(); }
};

template<typename T>
concept JsonRecord = requires(const T &record, const Json &json, const JsonPath &path) {
    {
        T::readJson(json, path)
    } -> std::same_as<T>;
    {
        record.toJson()
    } -> std::same_as<Json>;
};

template<JsonRecord T>
struct JsonCodec<T>
{
    static T read(const Json &value, const JsonPath &path) { return T::readJson(value, path); }
    static Json write(const T &value) { return value.toJson(); }
};

} // namespace models
