/*
 * Turns panel replies and typed input into what the account forms show. The functions keep no
 * state.
 */
#include "account_forms.h"

#include <string>

#include <nlohmann/json.hpp>

#include "common/validators.h"
#include "pannel/pannel_constants.h"

namespace pannel {

std::optional<QString> decodeJsonStringBody(const QString &text)
{
    const std::string literal = '"' + text.toStdString() + '"';
    // With exceptions turned off, a failed parse gives a discarded value, which is no string and
    // so ends in none. A bare quote in the text closes the literal early and fails this way.
    const nlohmann::json parsed = nlohmann::json::parse(literal, nullptr, false);
    if (!parsed.is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(parsed.get<std::string>());
}

QString refusalText(const Json &reply, const QString &fallback)
{
    const Json &message = field(reply, "message");
    if (message.is_null()) {
        return fallback;
    }
    if (!message.is_string()) {
        throw TypeError(QStringLiteral("the refusal's message is not a text"));
    }
    return QString::fromStdString(message.get<std::string>());
}

double accountCardWidth(double available)
{
    // A room of 460 gives 428, while 461 gives 400.
    return available > account::roomyWidth ? account::cardWidth : available - account::narrowMargin;
}

std::optional<QString> emailProblem(const QString &email, const QString &requiredText, const QString &invalidText)
{
    // Trimming serves the blank test alone; the address check gets the text as typed.
    if (email.trimmed().isEmpty()) {
        return requiredText;
    }
    if (!common::isValidEmail(email)) {
        return invalidText;
    }
    return std::nullopt;
}

} // namespace pannel
