/*
 * Converts points in time between a microsecond count since 1970, QDateTime and ISO 8601 text. The
 * count does not depend on local or UTC; the flag beside it chooses how the value is shown, though
 * equality and hash include it. Since QDateTime holds milliseconds, parsing local times and
 * formatting carry the last three digits separately and join them again. Splitting the count
 * rounds down, so that times before 1970 keep a remainder from 0 to 999.
 */
#include "models/date_time.h"

#include <QtCore/QRegularExpression>

#include "common/scheduler.h"
#include "models/value_traits.h"

namespace models {

namespace {

constexpr qint64 microsPerMilli = 1000;
constexpr qint64 microsPerSecond = 1000000;

// Rounds toward minus infinity, where C++ division rounds toward zero: -1500 by 1000 gives -1 with
// remainder -500, the signs differ, so the result is -2 and floorMod gives 500.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

qint64 floorMod(qint64 a, qint64 b)
{
    return a - floorDiv(a, b) * b;
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
qint64 daysFromCivil(qint64 year, unsigned month, unsigned day)
{
    // Years are counted from March, which puts the leap day last: January and February belong to
    // the year before. 1970-01-01 becomes year 1969, era 4, year 369 of the era, day 306, and
    // 584388 + 135080 - 719468 = 0.
    year -= month <= 2 ? 1 : 0;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const auto yoe = static_cast<unsigned>(year - era * 400);
    const unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<qint64>(doe) - 719468;
}

} // namespace

DateTime DateTime::fromMicrosecondsSinceEpoch(qint64 micros, bool isUtc)
{
    DateTime result;
    result._micros = micros;
    result._isUtc = isUtc;
    return result;
}

DateTime DateTime::fromMillisecondsSinceEpoch(qint64 millis, bool isUtc)
{
    return fromMicrosecondsSinceEpoch(millis * microsPerMilli, isUtc);
}

DateTime DateTime::fromQDateTime(const QDateTime &dateTime)
{
    return fromMillisecondsSinceEpoch(dateTime.toMSecsSinceEpoch(), dateTime.timeSpec() == Qt::UTC);
}

DateTime DateTime::now()
{
    return fromMillisecondsSinceEpoch(common::scheduler().nowMs(), false);
}

std::optional<DateTime> DateTime::parse(QStringView text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    const QRegularExpressionMatch match = pattern.match(text.toString());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const auto number = [&](int group) {
        // A group that took no part in the match counts as 0, so a bare date means midnight.
        return match.capturedView(group).isEmpty() ? 0 : match.capturedView(group).toLongLong();
    };
    const qint64 year = number(1);
    const qint64 month = number(2);
    const qint64 day = number(3);
    const qint64 hour = number(4);
    const qint64 minute = number(5);
    const qint64 second = number(6);
    qint64 fraction = 0;
    if (const QStringView digits = match.capturedView(7); !digits.isEmpty()) {
        // Microseconds: the first six digits, further digits dropped.
        const QString six = digits.left(6).toString().leftJustified(6, u'0');
        fraction = six.toLongLong();
    }
    if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    const QDate date(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day));
    // Catches days the month does not have, such as 30 February.
    if (!date.isValid()) {
        return std::nullopt;
    }
    const bool hasZone = !match.capturedView(8).isEmpty();
    if (hasZone) {
        qint64 offsetMinutes = 0;
        if (!match.capturedView(9).isEmpty()) {
            // The sign covers hours and minutes alike: -05:30 is -330. The offset is subtracted
            // below, so 10:20 at +08:00 becomes 02:20 UTC.
            const qint64 sign = match.capturedView(9) == u"-" ? -1 : 1;
            offsetMinutes = sign * (number(10) * 60 + number(11));
        }
        const qint64 days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
        const qint64 seconds = days * 86400 + hour * 3600 + minute * 60 + second - offsetMinutes * 60;
        return fromMicrosecondsSinceEpoch(seconds * microsPerSecond + fraction, true);
    }
    const QTime time(static_cast<int>(hour), static_cast<int>(minute), static_cast<int>(second),
                     static_cast<int>(fraction / microsPerMilli));
    const QDateTime local(date, time, Qt::LocalTime);
    // QTime took only whole milliseconds: of a fraction of 123456 it holds 123, and the other 456
    // microseconds are added here.
    return fromMicrosecondsSinceEpoch(local.toMSecsSinceEpoch() * microsPerMilli + fraction % microsPerMilli, false);
}

qint64 DateTime::millisecondsSinceEpoch() const
{
    return floorDiv(_micros, microsPerMilli);
}

QDateTime DateTime::toQDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch(), _isUtc ? Qt::UTC : Qt::LocalTime);
}

QString DateTime::_format(QChar separator) const
{
    const QDateTime dateTime = toQDateTime();
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    // For one microsecond before 1970 the time shows 999 ms and the remainder is 999, giving
    // 999999.
    const qint64 micros = static_cast<qint64>(time.msec()) * microsPerMilli + floorMod(_micros, microsPerMilli);
    const auto pad = [](qint64 value, int width) {
        return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
    };
    QString text = pad(date.year(), 4) + u'-' + pad(date.month(), 2) + u'-' + pad(date.day(), 2) + separator
                   + pad(time.hour(), 2) + u':' + pad(time.minute(), 2) + u':' + pad(time.second(), 2) + u'.'
                   + pad(micros, 6);
    if (_isUtc) {
        text += u'Z';
    }
    return text;
}

QString DateTime::toIso8601String() const
{
    return _format(u'T');
}

QString DateTime::toString() const
{
    return _format(u' ');
}

std::size_t DateTime::hash() const
{
    return hashCombine(std::hash<qint64>{}(_micros), _isUtc ? 1 : 0);
}

} // namespace models
