/*
 * Reads usage figures from a semicolon-separated header, creates profiles for a URL and finds them
 * by id. Header parsing is lenient: an entry that is absent or unreadable becomes 0 and does not
 * fail the whole header.
 */
#include "models/profile.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>

#include "common/scheduler.h"

namespace models {

namespace {

// An optional sign and decimal digits, with white space around; none for
// anything else or a number beyond 64 bits.
std::optional<qint64> headerInteger(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    qsizetype start = (trimmed[0] == u'+' || trimmed[0] == u'-') ? 1 : 0;
    if (start == trimmed.size()) {
        return std::nullopt;
    }
    // Checking the digits here also rejects a second sign: "+-5" would otherwise lose its plus
    // below and be read as -5.
    for (qsizetype i = start; i < trimmed.size(); ++i) {
        if (trimmed[i] < u'0' || trimmed[i] > u'9') {
            return std::nullopt;
        }
    }
    bool ok = false;
    // Only a plus is cut off, as a minus belongs to the value. The flag turns false on overflow,
    // which gives none.
    const qint64 value = (trimmed[0] == u'+' ? trimmed.mid(1) : trimmed).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

SubscriptionInfo SubscriptionInfo::formHString(const std::optional<QString> &header)
{
    if (!header) {
        return SubscriptionInfo();
    }
    QHash<QString, std::optional<qint64>> values;
    for (const QString &part : header->split(u';')) {
        const QString entry = part.trimmed();
        const qsizetype equals = entry.indexOf(u'=');
        if (equals < 0) {
            continue;
        }
        const QString key = entry.left(equals);
        const qsizetype next = entry.indexOf(u'=', equals + 1);
        // The value ends at a second equals sign, if there is one: "a=1=2" has them at 1 and 3, so
        // the length is 3 - 1 - 1 = 1 and the value is "1". A length of -1 takes the rest.
        const QStringView value = QStringView(entry).mid(equals + 1, next < 0 ? -1 : next - equals - 1);
        // A later duplicate replaces an earlier one even when it is unreadable, so "upload=5;
        // upload=x" yields 0.
        values.insert(key, headerInteger(value));
    }
    const auto take = [&values](const QString &key) { return values.value(key).value_or(0); };
    return SubscriptionInfo({
        .upload = take(QStringLiteral("upload")),
        .download = take(QStringLiteral("download")),
        .total = take(QStringLiteral("total")),
        .expire = take(QStringLiteral("expire")),
    });
}

Profile Profile::normal(const QString &url)
{
    using namespace std::chrono_literals;
    // The id is the scheduler's current time in milliseconds, written as decimal text.
    return Profile(QString::number(common::scheduler().nowMs()), 3600s, {.url = url, .autoUpdate = true});
}

namespace ProfilesExt {

std::optional<Profile> getProfile(const ImmutableList<Profile> &profiles, const QString &id)
{
    for (const Profile &profile : profiles) {
        if (profile.id() == id) {
            // The result is a copy, so it does not depend on the list staying alive.
            return profile;
        }
    }
    return std::nullopt;
}

} // namespace ProfilesExt

} // namespace models
