#pragma once

#include <optional>

#include <QtCore/QString>

#include "pannel/panel_json.h"

// Rules the sign-in, registration and password reset forms share.

namespace pannel {

// The text read as the body of a JSON string literal, so "\uXXXX" and the
// other escapes become characters; none when it does not read (a bare
// quote, a lone backslash, a control character).
[[nodiscard]] std::optional<QString> decodeJsonStringBody(const QString &text);

// The text of a refusal: its "message", `fallback` when it has none.
// Raises TypeError for a message that is not a text.
[[nodiscard]] QString refusalText(const Json &reply, const QString &fallback);

// The width of a form card in `available` pixels of room.
[[nodiscard]] double accountCardWidth(double available);

// The e-mail rule of the sign-in and reset forms: `requiredText` when the
// text is blank, `invalidText` when it is no address; else none.
[[nodiscard]] std::optional<QString> emailProblem(const QString &email, const QString &requiredText,
                                                  const QString &invalidText);

// Stores `value` in `field`; true when that changed it.
template<typename T>
bool assignIfChanged(T &field, const T &value)
{
    if (field == value) {
        return false;
    }
    field = value;
    return true;
}

} // namespace pannel
