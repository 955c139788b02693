#pragma once

#include <exception>
#include <optional>
#include <utility>

#include <QtCore/QString>

namespace providers {

// An asynchronous value: loading, data or an error. It keeps the data it
// last held while it loads again or after a failed load, so a view can go
// on showing it; `value()` is that data, none when it never held any.
template<typename T>
class AsyncValue
{
public:
    enum class Kind {
        loading,
        data,
        error
    };

    // Loading, keeping `previous` when given.
    [[nodiscard]] static AsyncValue loading(std::optional<T> previous = std::nullopt)
    {
        return AsyncValue(Kind::loading, std::move(previous), nullptr);
    }
    [[nodiscard]] static AsyncValue data(T value) { return AsyncValue(Kind::data, std::move(value), nullptr); }
    [[nodiscard]] static AsyncValue error(std::exception_ptr error, std::optional<T> previous = std::nullopt)
    {
        return AsyncValue(Kind::error, std::move(previous), std::move(error));
    }

    [[nodiscard]] Kind kind() const { return _kind; }
    [[nodiscard]] bool isLoading() const { return _kind == Kind::loading; }
    [[nodiscard]] bool hasError() const { return _kind == Kind::error; }
    [[nodiscard]] bool hasValue() const { return _value.has_value(); }
    [[nodiscard]] const std::optional<T> &value() const { return _value; }
    [[nodiscard]] const std::exception_ptr &error() const { return _error; }

    // The same state with the value kept, now loading again.
    [[nodiscard]] AsyncValue reloading() const { return loading(_value); }

private:
    AsyncValue(Kind kind, std::optional<T> value, std::exception_ptr error)
        : _kind(kind), _value(std::move(value)), _error(std::move(error))
    { }

    Kind _kind = Kind::loading;
    std::optional<T> _value;
    std::exception_ptr _error;
};

} // namespace providers
