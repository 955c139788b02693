/*
 * Formats amounts, money and times, and checks or decodes texts. The number formatters print with
 * a fixed count of decimals and pass the result through one trimming helper, whereas cents are
 * split with integer arithmetic. Functions that need the current time ask the scheduler for it
 * rather than the system clock, so they follow whatever time the scheduler keeps.
 */
#include "extensions.h"

#include <array>
#include <cmath>

#include <QtCore/QCryptographicHash>

#include "common/scheduler.h"
#include "enum/enum.h"

using namespace Qt::StringLiterals;

namespace common {

namespace {

// Removes trailing zeros after the point, then a trailing point; a negative
// zero loses its sign.
QString trimDecimals(QString text)
{
    // Without this test a whole number such as "100" would lose its zeros.
    if (text.contains(u'.')) {
        while (text.endsWith(u'0')) {
            text.chop(1);
        }
        if (text.endsWith(u'.')) {
            text.chop(1);
        }
    }
    if (text == u"-0") {
        return u"0"_s;
    }
    return text;
}

struct ScaledAmount
{
    double value;
    TrafficUnit unit;
};

ScaledAmount scaleTraffic(double bytes)
{
    constexpr int largestUnit = static_cast<int>(TrafficUnit::TB);
    double value = bytes;
    int unit = 0;
    // 1536 becomes 1.5 in the second unit. The counter is cast to the enum, so the enumerators
    // must run upwards from 0 in steps of 1024. Negative values and NaN never enter the loop and
    // stay in the first unit.
    while (value >= 1024 && unit < largestUnit) {
        value /= 1024;
        ++unit;
    }
    return {value, static_cast<TrafficUnit>(unit)};
}

} // namespace

qsizetype DoubleListExt::findInterval(const QList<double> &list, double x)
{
    // Written as a negated comparison so that NaN, for which every comparison is false, also gives
    // -1.
    if (list.isEmpty() || !(x >= list.first())) {
        return -1;
    }
    // The first value above x; the interval starts one before it.
    const auto upper = std::upper_bound(list.cbegin(), list.cend(), x);
    // For the list 0, 10, 20 and x = 10, the first greater value is at index 2, so the result is
    // 1.
    return (upper - list.cbegin()) - 1;
}

TrafficShow NumExt::traffic(double bytes)
{
    const auto [value, unit] = scaleTraffic(bytes);
    return {fixed(value), enumName(unit)};
}

TrafficShow NumExt::shortTraffic(double bytes)
{
    const auto [value, unit] = scaleTraffic(bytes);
    // Halves round away from zero: 2560 bytes scale to 2.5 and show as 3.
    return {trimDecimals(QString::number(std::round(value), 'f', 0)), u" "_s + enumName(unit)};
}

QString NumExt::fixed(double value)
{
    return trimDecimals(QString::number(value, 'f', 1));
}

QString cenToYuanStr(qint64 cents)
{
    // Whole cents divide exactly: no rounding by way of a binary fraction.
    const bool negative = cents < 0;
    // Negated as unsigned, because the smallest qint64 has no positive counterpart and negating it
    // as signed would overflow.
    const quint64 magnitude = negative ? 0 - static_cast<quint64>(cents) : static_cast<quint64>(cents);
    const quint64 yuan = magnitude / 100;
    const quint64 rest = magnitude % 100;
    QString text = QString::number(yuan);
    if (rest != 0) {
        // The padding keeps the place of a single digit: 1205 cents give "12.05", and 1250 give
        // "12.50", which the next step shortens to "12.5".
        text += u'.' + QString::number(rest).rightJustified(2, u'0');
        if (text.endsWith(u'0')) {
            text.chop(1);
        }
    }
    return negative && text != u"0" ? u'-' + text : text;
}

QString priceFormat(double amount)
{
    if (!std::isfinite(amount)) {
        return QString::number(amount);
    }
    if (amount == std::floor(amount)) {
        return trimDecimals(QString::number(amount, 'f', 0));
    }
    // A tiny negative such as -0.001 prints as "-0.00" and is trimmed to "0".
    return trimDecimals(QString::number(amount, 'f', 2));
}

QString StringExtension::toMd5(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

bool StringExtension::isUrl(const QString &text)
{
    return text.startsWith(u"http://") || text.startsWith(u"https://") || text.startsWith(u"ftp://");
}

bool StringExtension::isSvg(const QString &text)
{
    return text.endsWith(u".svg");
}

std::optional<QByteArray> StringExtension::getBase64(const QString &text)
{
    static constexpr QStringView marker = u"base64,";
    const qsizetype at = text.indexOf(marker);
    if (at < 0) {
        return std::nullopt;
    }
    const QStringView rest = QStringView(text).mid(at + marker.size());
    qsizetype end = 0;
    while (end < rest.size()) {
        const char16_t c = rest[end].unicode();
        // The payload ends at the first line break, including the Unicode line and paragraph
        // separators; anything after it is ignored.
        if (c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029') {
            break;
        }
        ++end;
    }
    const QStringView payload = rest.first(end);
    if (payload.isEmpty()) {
        return std::nullopt;
    }
    for (const QChar c : payload) {
        // Checked before toLatin1, which cannot represent every character and would replace some
        // of them.
        if (c.unicode() > 0x7f) {
            return std::nullopt;
        }
    }
    // Without the abort flag, the decoder would skip invalid characters and return data for a
    // damaged payload.
    auto decoded = QByteArray::fromBase64Encoding(payload.toLatin1(),
                                                  QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    return std::move(*decoded);
}

QString DateTimeExtension::show(const QDateTime &time)
{
    return time.toLocalTime().toString(u"yyyy-MM-dd"_s);
}

QString DateTimeExtension::showFull(const QDateTime &time)
{
    return time.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

bool DateTimeExtension::isBeforeNow(const QDateTime &time)
{
    // Strictly earlier: a time equal to the scheduler's now gives false.
    return time.toMSecsSinceEpoch() < scheduler().nowMs();
}

ElapsedPhrase DateTimeExtension::lastUpdateTimeDesc(const QDateTime &time, const std::optional<QDateTime> &now)
{
    const qint64 nowMs = now ? now->toMSecsSinceEpoch() : scheduler().nowMs();
    const qint64 elapsedMs = nowMs - time.toMSecsSinceEpoch();
    // Whole units, truncated toward zero: a time in the future reads as now.
    const qint64 days = elapsedMs / 86'400'000;
    const qint64 hours = elapsedMs / 3'600'000;
    const qint64 minutes = elapsedMs / 60'000;
    const auto phrase = [](QStringView key, qint64 count) {
        return ElapsedPhrase{key.toString(), static_cast<int>(count)};
    };
    // The largest unit is tested first, and each threshold keeps its count at 1 or more: 365 days
    // give 1 year, while 364 days give 12 months. A month counts as 30 days and a year as 365.
    if (days > 364) {
        return phrase(ElapsedKey::yearsAgo, days / 365);
    }
    if (days >= 30) {
        return phrase(ElapsedKey::monthsAgo, days / 30);
    }
    if (days >= 1) {
        return phrase(ElapsedKey::daysAgo, days);
    }
    if (hours > 0) {
        return phrase(ElapsedKey::hoursAgo, hours);
    }
    // Negative counts fail all the tests above, so a future time ends here.
    if (minutes < 1) {
        return phrase(ElapsedKey::justNow, 0);
    }
    return phrase(ElapsedKey::minutesAgo, minutes);
}

} // namespace common
