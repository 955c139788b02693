#pragma once

#include <QtCore/QString>

#include "common/future_ext.h"

namespace common {

// The failure of an HTTP request below the level of an API's own replies:
// no connection, a time-out, a cancellation, a status outside 200 to 299, or
// a reply larger than the caller allows.
// Its text never carries the query string of the address.
class NetworkException : public Error
{
public:
    enum class Kind {
        connection,
        timeout,
        cancelled,
        badResponse,
        tooLarge
    };

    NetworkException(Kind kind, const QString &message, int statusCode = 0)
        : Error(message), _kind(kind), _statusCode(statusCode)
    { }

    [[nodiscard]] Kind kind() const noexcept { return _kind; }
    // The HTTP status of a bad response; 0 when no reply arrived.
    [[nodiscard]] int statusCode() const noexcept { return _statusCode; }

private:
    Kind _kind;
    int _statusCode;
};

} // namespace common
