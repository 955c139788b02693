#pragma once

#include <array>
#include <span>

#include <QtCore/QString>
#include <QtCore/QStringView>
#include <QtCore/QVariant>

#include "l10n/generated/message_keys.h"

namespace l10n {

// The arguments of one message: their text forms in order and, for a plural
// key, the count that selects the form.
struct MessageArgs
{
    std::span<const QString> texts;
    double count = 0;

    // The text of argument `index`, empty when the caller passed fewer.
    [[nodiscard]] const QString &text(std::size_t index) const;
};

// Builds the text of one key in one locale from its arguments.
using MessageFunction = QString (*)(const MessageArgs &args);

// One locale's table: its name and a function per key (nullptr where the
// locale lacks the key).
struct MessageTable
{
    QStringView name;
    std::array<MessageFunction, kMessageKeyCount> functions;

    [[nodiscard]] MessageFunction function(MessageKey key) const { return functions[static_cast<std::size_t>(key)]; }
};

// The text form of an argument: integers in decimal digits without grouping,
// whole doubles as integers, anything else by its QVariant text.
[[nodiscard]] QString messageArgumentText(const QVariant &value);

} // namespace l10n
