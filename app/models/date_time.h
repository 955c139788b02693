#pragma once

#include <cstddef>
#include <optional>

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringView>

#include "qel_export.h"

// A point in time with microsecond precision, either in local time or in UTC.
// Local times are written in ISO 8601 without a zone, UTC times with "Z";
// text with a zone offset reads as UTC.
namespace models {

class QEL_EXPORT DateTime
{
public:
    DateTime() = default;

    [[nodiscard]] static DateTime fromMicrosecondsSinceEpoch(qint64 micros, bool isUtc = false);
    [[nodiscard]] static DateTime fromMillisecondsSinceEpoch(qint64 millis, bool isUtc = false);
    [[nodiscard]] static DateTime fromQDateTime(const QDateTime &dateTime);
    // The current local time, read through the scheduler seam.
    [[nodiscard]] static DateTime now();
    // ISO 8601 date-time text ("2024-05-01T10:20:30.123456", with an optional
    // "Z" or "+08:00"); none for text that is not a valid date-time.
    [[nodiscard]] static std::optional<DateTime> parse(QStringView text);

    [[nodiscard]] qint64 microsecondsSinceEpoch() const { return _micros; }
    [[nodiscard]] qint64 millisecondsSinceEpoch() const;
    [[nodiscard]] bool isUtc() const { return _isUtc; }
    [[nodiscard]] DateTime toLocal() const { return fromMicrosecondsSinceEpoch(_micros, false); }
    [[nodiscard]] DateTime toUtc() const { return fromMicrosecondsSinceEpoch(_micros, true); }
    [[nodiscard]] QDateTime toQDateTime() const;

    // "2024-05-01T10:20:30.123456" (local) or "2024-05-01T02:20:30.123456Z".
    [[nodiscard]] QString toIso8601String() const;
    // "2024-05-01 10:20:30.123456", with "Z" for UTC.
    [[nodiscard]] QString toString() const;
    [[nodiscard]] std::size_t hash() const;

    friend bool operator==(const DateTime &a, const DateTime &b)
    {
        return a._micros == b._micros && a._isUtc == b._isUtc;
    }

private:
    [[nodiscard]] QString _format(QChar separator) const;

    qint64 _micros = 0;
    bool _isUtc = false;
};

} // namespace models
