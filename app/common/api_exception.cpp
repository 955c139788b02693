/*
 * Turns a caught exception into something a caller can act on: a failure kind or a message for the
 * user. Both functions rethrow the stored pointer inside a try block, since only a catch clause
 * can reveal its type.
 */
#include "api_exception.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace common {

FetchFailure classifyFetchFailure(const std::exception_ptr &error)
{
    if (!error) {
        return FetchResultTransient{};
    }
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &api) {
        // A 403 of the current session gives auth invalid carrying 403; the same 403 marked stale,
        // or a 500, falls through to transient.
        if (api.isAuthRejection() && !api.isStaleRejection()) {
            return FetchResultAuthInvalid{api.statusCode()};
        }
        return FetchResultTransient{};
    } catch (const NetworkException &) {
        return FetchResultTransient{};
    } catch (const FormatException &) {
        return FetchResultMalformed{};
    } catch (const nlohmann::json::parse_error &) {
        // Covers text that is not JSON; other errors of the library, such as type_error, end in
        // the last clause as transient.
        return FetchResultMalformed{};
    } catch (...) {
        return FetchResultTransient{};
    }
}

QString errorToMessage(const std::exception_ptr &error, const QString &fallback)
{
    if (!error) {
        return fallback;
    }
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &api) {
        if (api.serverMessage() && !api.serverMessage()->trimmed().isEmpty()) {
            return *api.serverMessage();
        }
    } catch (...) {
    }
    return fallback;
}

} // namespace common
