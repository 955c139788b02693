/*
 * Holds the hand-written behaviour of the shared records: lookups by name or id, display texts for
 * traffic, the ordering of delays, readers for several IP lookup replies, and factories that stamp
 * a time or an id. Lookups scan in order and return a copy of the first match, or nothing. The
 * WebDAV password comes through a replaceable reader kept in one process-wide slot.
 */
#include "models/common.h"

#include <QtCore/QDateTime>

#include "common/extensions.h"
#include "common/scheduler.h"
#include "common/utils.h"

namespace models {

QString Group::getCurrentSelectedName(const QString &proxyName) const
{
    const QString now = _now.value_or(QString());
    // With now "A" and a passed name "B", a computed group yields "A", since the engine picks
    // there, and other groups yield "B", the user's choice. Either falls back to the other name
    // when its own is empty.
    if (GroupTypeExtension::isComputedSelected(_type)) {
        return now.isEmpty() ? proxyName : now;
    }
    return proxyName.isEmpty() ? now : proxyName;
}

namespace GroupsExt {

std::optional<Group> getGroup(const ImmutableList<Group> &groups, const QString &groupName)
{
    for (const Group &group : groups) {
        if (group.name() == groupName) {
            return group;
        }
    }
    return std::nullopt;
}

} // namespace GroupsExt

QString Traffic::speedText() const
{
    return QStringLiteral("↑ ") + common::NumExt::traffic(_up).show() + QStringLiteral("/s   ↓ ")
           + common::NumExt::traffic(_down).show() + QStringLiteral("/s");
}

QString Traffic::trayTitle() const
{
    return common::NumExt::shortTraffic(_up).show() + QStringLiteral("/s \n ")
           + common::NumExt::shortTraffic(_down).show() + QStringLiteral("/s");
}

int DelayState::compareTo(const DelayState &other) const
{
    // Measured delays come first, then zero, then negative values; within a rank the smaller
    // number leads. So 300, -1, 0, 120 sorts to 120, 300, 0, -1.
    const auto rank = [](qint64 delay) { return delay > 0 ? 0 : (delay == 0 ? 1 : 2); };
    const int a = rank(_delay);
    const int b = rank(other._delay);
    if (a != b) {
        return a < b ? -1 : 1;
    }
    if (_delay == other._delay) {
        return 0;
    }
    return _delay < other._delay ? -1 : 1;
}

namespace {

IpInfo readIpInfo(const Json &json, std::string_view ipKey, std::string_view countryKey)
{
    const JsonPath root;
    if (!json.is_object()) {
        root.fail("invalid json");
    }
    const auto text = [&](std::string_view key) {
        const auto found = json.find(key);
        // A missing key and a value of another type fail alike, with the key in the reported path.
        if (found == json.end() || !found->is_string()) {
            JsonPath(root, key).fail("invalid json");
        }
        return QString::fromStdString(found->get_ref<const std::string &>());
    };
    // Read into locals first because the evaluation order of constructor arguments is unspecified;
    // this way a reply lacking both keys reports the IP key.
    QString ip = text(ipKey);
    QString country = text(countryKey);
    return IpInfo(std::move(ip), std::move(country));
}

} // namespace

IpInfo IpInfo::fromIpCountryCodeJson(const Json &json)
{
    return readIpInfo(json, "ip", "country_code");
}

IpInfo IpInfo::fromIpCcJson(const Json &json)
{
    return readIpInfo(json, "ip", "cc");
}

IpInfo IpInfo::fromQueryCountryCodeJson(const Json &json)
{
    return readIpInfo(json, "query", "countryCode");
}

IpInfo IpInfo::fromIpCountryJson(const Json &json)
{
    return readIpInfo(json, "ip", "country");
}

QString logTimestampNow()
{
    // Uses the scheduler's clock, so log times follow the same time source as the timers; the text
    // is in local time.
    return QDateTime::fromMSecsSinceEpoch(common::scheduler().nowMs()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

Log Log::app(const QString &payload)
{
    return Log(logTimestampNow(), {.logLevel = LogLevel::info, .payload = payload});
}

Script Script::create(const QString &label, const QString &content)
{
    return Script(common::Utils::uuidV4(), label, content);
}

namespace ScriptsExt {

std::optional<Script> get(const ImmutableList<Script> &scripts, const std::optional<QString> &id)
{
    if (!id) {
        return std::nullopt;
    }
    for (const Script &script : scripts) {
        if (script.id() == *id) {
            return script;
        }
    }
    return std::nullopt;
}

} // namespace ScriptsExt

namespace {

DavPasswordReader &davPasswordReader()
{
    // Created on first use, so it does not depend on the initialization order of other static
    // objects.
    static DavPasswordReader reader;
    return reader;
}

} // namespace

ScopedDavPasswordReader::ScopedDavPasswordReader(DavPasswordReader reader)
    : ScopedHook(davPasswordReader(), std::move(reader))
{ }

DAV davWithStoredPassword(DAV dav)
{
    // A password already in the record wins, and the reader is then not called.
    if (!dav.password().isEmpty() || !davPasswordReader()) {
        return dav;
    }
    // When the reader finds nothing, the record goes back with its password still empty.
    const std::optional<QString> stored = davPasswordReader()();
    return stored ? dav.copyWith({.password = *stored}) : dav;
}

} // namespace models
