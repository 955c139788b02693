#pragma once

#include <exception>
#include <optional>
#include <string>

#include <QtCore/QString>

namespace common {

// The one base of the application's exceptions. `message()` is the text the
// user or the log sees (what safeRun and the other edges show); `what()` is
// the same text, or one that also names the kind of failure.
class Error : public std::exception
{
public:
    explicit Error(QString message);

    [[nodiscard]] const QString &message() const noexcept { return _message; }
    [[nodiscard]] const char *what() const noexcept override { return _text.c_str(); }

protected:
    Error(QString message, const QString &whatText);

private:
    QString _message;
    std::string _text;
};

// Text or data that does not have the expected shape (a JSON reply that a
// reader rejects, a header that does not parse).
class FormatException : public Error
{
public:
    using Error::Error;
};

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

// The failure of a call to the service's APIs: the HTTP status and the
// server's explanation ("message", "error" or "msg" of the reply), nothing
// when that is absent or empty. Its message and what() are toString().
class ApiException : public Error
{
public:
    explicit ApiException(int statusCode, std::optional<QString> message = std::nullopt);

    [[nodiscard]] int statusCode() const noexcept { return _statusCode; }
    // The server's explanation (message() is toString()).
    [[nodiscard]] const std::optional<QString> &serverMessage() const noexcept { return _serverMessage; }
    // 401 or 403: the sign-in was rejected.
    [[nodiscard]] bool isAuthRejection() const noexcept { return _statusCode == 401 || _statusCode == 403; }
    // A rejection of a call that started before the user signed out or in
    // again: it says nothing about the session in use.
    [[nodiscard]] bool isStaleRejection() const noexcept { return _stale && isAuthRejection(); }
    void markStale() noexcept { _stale = true; }
    // "ApiException(" + status + ")" or "ApiException(" + status + ": " + message + ")".
    [[nodiscard]] QString toString() const { return message(); }

private:
    int _statusCode;
    std::optional<QString> _serverMessage;
    bool _stale = false;
};

// The stored configuration cannot be used: start-up backs the preferences up
// and resets them. Its what() is toString().
class CorruptPreferencesException : public Error
{
public:
    explicit CorruptPreferencesException(const QString &message);
    // "CorruptPreferencesException: " and the message.
    [[nodiscard]] QString toString() const;
};

// The preference store could not be opened (even after its retry). Nothing
// stored is known to be damaged, so start-up must fail without resetting
// anything. Its what() is toString().
class PreferencesUnavailableException : public Error
{
public:
    explicit PreferencesUnavailableException(const QString &message);
    // "PreferencesUnavailableException: " and the message.
    [[nodiscard]] QString toString() const;
};

} // namespace common
