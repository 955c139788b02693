/*
 * Gives message functions bounds-checked access to their arguments and turns variant values into
 * argument text.
 */
#include "l10n/message_table.h"

#include <cmath>

namespace l10n {

const QString &MessageArgs::text(std::size_t index) const
{
    // Static, because the function returns a reference that must outlive the call.
    static const QString empty;
    return index < texts.size() ? texts[index] : empty;
}

QString messageArgumentText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // The limit lies below 2^53, so the cast is exact. Without this branch 1234567.0 would
        // read "1.23457e+06" instead of "1234567".
        if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9.0e15) {
            return QString::number(static_cast<qint64>(number));
        }
        return QString::number(number);
    }
    default:
        return value.toString();
    }
}

} // namespace l10n
