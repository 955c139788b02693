#include "api_exception.h"

#include <nlohmann/json.hpp>

#include "common/format_exception.h"
#include "common/network_exception.h"

using namespace Qt::StringLiterals;

namespace common {

ApiException::ApiException(int statusCode, std::optional<QString> message)
    : _statusCode(statusCode), _message(message && !message->isEmpty() ? std::move(message) : std::nullopt),
      _text(toString().toStdString())
{
}

QString ApiException::toString() const
{
    if (_message) {
        return u"ApiException("_s + QString::number(_statusCode) + u": "_s + *_message + u")"_s;
    }
    return u"ApiException("_s + QString::number(_statusCode) + u")"_s;
}

FetchFailure classifyFetchFailure(const std::exception_ptr &error)
{
    if (!error) {
        return FetchResultTransient{};
    }
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &api) {
        if (api.isAuthRejection()) {
            return FetchResultAuthInvalid{api.statusCode()};
        }
        return FetchResultTransient{};
    } catch (const NetworkException &) {
        return FetchResultTransient{};
    } catch (const FormatException &) {
        return FetchResultMalformed{};
    } catch (const nlohmann::json::parse_error &) {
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
        if (api.message() && !api.message()->trimmed().isEmpty()) {
            return *api.message();
        }
    } catch (...) {
    }
    return fallback;
}

} // namespace common
