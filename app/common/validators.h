#pragma once

#include <QtCore/QString>

namespace common {

// True when the text, trimmed, reads as local part "@" domain "." top-level
// part, the top-level part a letter and then at least one letter, digit or
// hyphen.
[[nodiscard]] bool isValidEmail(const QString &text);

} // namespace common
