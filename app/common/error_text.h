#pragma once

#include <exception>

#include <QtCore/QString>

namespace common {

// An exception's own text (its what()), for logs and messages.
[[nodiscard]] inline QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// The text of a caught failure: its what() when it is an exception, else a
// fixed text. Never throws.
[[nodiscard]] inline QString errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &caught) {
        return errorText(caught);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace common
