#pragma once

#include <exception>

#include <QtCore/QString>

namespace common {

// An exception's own text (its what()), for logs and messages.
[[nodiscard]] inline QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace common
