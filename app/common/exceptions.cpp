/*
 * Builds the texts that the exception classes carry. Each error stores its message as a QString
 * and a second text as a std::string, converted once in the constructor, so what() can return a
 * pointer that stays valid as long as the object does.
 */
#include "common/exceptions.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace common {

namespace {

QString apiText(int statusCode, const std::optional<QString> &message)
{
    if (message) {
        return u"ApiException("_s + QString::number(statusCode) + u": "_s + *message + u")"_s;
    }
    return u"ApiException("_s + QString::number(statusCode) + u")"_s;
}

// Folds an empty text into "no message", so status 404 with "" reads "ApiException(404)" and has
// no server message.
std::optional<QString> presentMessage(std::optional<QString> message)
{
    return message && !message->isEmpty() ? std::move(message) : std::nullopt;
}

} // namespace

Error::Error(QString message) : _message(std::move(message)), _text(_message.toStdString()) { }

Error::Error(QString message, const QString &whatText) : _message(std::move(message)), _text(whatText.toStdString()) { }

// The base is initialised before the members, so it works on a copy of message and only the last
// use may move from it.
ApiException::ApiException(int statusCode, std::optional<QString> message)
    : Error(apiText(statusCode, presentMessage(message))),
      _statusCode(statusCode),
      _serverMessage(presentMessage(std::move(message)))
{ }

CorruptPreferencesException::CorruptPreferencesException(const QString &message)
    : Error(message, u"CorruptPreferencesException: "_s + message)
{ }

QString CorruptPreferencesException::toString() const
{
    return u"CorruptPreferencesException: "_s + message();
}

PreferencesUnavailableException::PreferencesUnavailableException(const QString &message)
    : Error(message, u"PreferencesUnavailableException: "_s + message)
{ }

QString PreferencesUnavailableException::toString() const
{
    return u"PreferencesUnavailableException: "_s + message();
}

} // namespace common
