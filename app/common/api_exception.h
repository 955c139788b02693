#pragma once

#include <exception>
#include <optional>
#include <string>
#include <variant>

#include <QtCore/QString>

#include "common/exceptions.h"

namespace common {

// The outcome of a fetch whose callers must tell a rejected sign-in from a
// failure that may pass.
template<typename T>
struct FetchResultOk
{
    T value;
    bool operator==(const FetchResultOk &) const = default;
};

// A network failure, a time-out or any other failure that may pass.
struct FetchResultTransient
{
    bool operator==(const FetchResultTransient &) const = default;
};

// The reply cannot be parsed.
struct FetchResultMalformed
{
    bool operator==(const FetchResultMalformed &) const = default;
};

// The sign-in was rejected (also reported, with 401, for a fetch without any
// stored token).
struct FetchResultAuthInvalid
{
    int statusCode = 401;
    bool operator==(const FetchResultAuthInvalid &) const = default;
};

template<typename T>
using FetchResult = std::variant<FetchResultOk<T>, FetchResultTransient, FetchResultMalformed, FetchResultAuthInvalid>;

using FetchFailure = std::variant<FetchResultTransient, FetchResultMalformed, FetchResultAuthInvalid>;

// ApiException 401/403 → auth invalid, unless it is a stale rejection (of
// a session already gone) → transient; a network failure or time-out →
// transient; a parse or format error → malformed; anything else, other
// ApiExceptions included → transient.
[[nodiscard]] FetchFailure classifyFetchFailure(const std::exception_ptr &error);

template<typename T>
[[nodiscard]] FetchResult<T> classifyFetchException(const std::exception_ptr &error)
{
    return std::visit([](auto failure) -> FetchResult<T> { return failure; }, classifyFetchFailure(error));
}

// The ApiException's message when it is present and not blank (untrimmed);
// otherwise `fallback`.
[[nodiscard]] QString errorToMessage(const std::exception_ptr &error, const QString &fallback);

} // namespace common
