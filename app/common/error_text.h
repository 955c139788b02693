#pragma once

#include <exception>

#include <QtCore/QString>

namespace common {

// An exception's own text (its what()), for logs and messages.
[[nodiscard]] inline QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// The text of a caught failure, for logs; "unknown failure" for one that is
// no std::exception.
[[nodiscard]] inline QString errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &failure) {
        return errorText(failure);
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

} // namespace common
