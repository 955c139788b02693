// Outcome values of the installer's steps: success, or a failure text that
// starts with the name of the failed step.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace installer {

class [[nodiscard]] Status
{
public:
    Status() = default;

    [[nodiscard]] static Status failure(std::string text)
    {
        Status status;
        status._error = std::move(text);
        return status;
    }

    [[nodiscard]] bool ok() const { return !_error.has_value(); }
    [[nodiscard]] const std::string &error() const { return *_error; }

private:
    std::optional<std::string> _error;
};

template<typename T>
class [[nodiscard]] Result
{
public:
    Result(T value) : _value(std::move(value)) { } // NOLINT(google-explicit-constructor)

    [[nodiscard]] static Result failure(std::string text)
    {
        Result result;
        result._error = std::move(text);
        return result;
    }

    [[nodiscard]] bool ok() const { return _value.has_value(); }
    [[nodiscard]] const T &value() const { return *_value; }
    [[nodiscard]] T &value() { return *_value; }
    [[nodiscard]] const std::string &error() const { return _error; }

private:
    Result() = default;

    std::optional<T> _value;
    std::string _error;
};

} // namespace installer
