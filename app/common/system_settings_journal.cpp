/*
 * Keeps the original proxy and DNS settings per network service, in memory and in a JSON file, so
 * that they can be put back later. The file is read on first use, and a file that fails a check is
 * refused as a whole. Each change is made on a copy of the entries, written to disk, and taken
 * over in memory once the write succeeded, so the two stay in step. When the last entry goes, the
 * file is removed.
 */
#include "system_settings_journal.h"

#include <exception>
#include <utility>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "common/app_path.h"
#include "common/common_print.h"
#include "common/constants.h"
#include "common/private_file.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace common {

namespace {

// Written to each file and required on reading: after a change of this number, files with the old
// one are refused and set aside.
constexpr int journalVersion = 1;

// The reason a journal file is refused.
class Refused : public std::exception
{
public:
    explicit Refused(QString reason) : _reason(std::move(reason)) { }
    // The reason is a QString and cannot be returned here, so a handler has to catch Refused
    // itself to get it.
    [[nodiscard]] const char *what() const noexcept override { return "refused"; }
    [[nodiscard]] const QString &reason() const { return _reason; }

private:
    QString _reason;
};

void require(bool condition, const QString &reason)
{
    if (!condition) {
        throw Refused(reason);
    }
}

// A missing key and a value of the wrong type are refused alike, so the journal has no optional
// texts.
QString text(const Json &json, const char *key)
{
    require(json.contains(key) && json.at(key).is_string(), u"\"%1\" is not a text"_s.arg(QLatin1String(key)));
    return QString::fromStdString(json.at(key).get<std::string>());
}

QStringList texts(const Json &json, const char *key)
{
    require(json.contains(key) && json.at(key).is_array(), u"\"%1\" is not a list"_s.arg(QLatin1String(key)));
    QStringList result;
    for (const Json &item : json.at(key)) {
        require(item.is_string(), u"\"%1\" holds something other than a text"_s.arg(QLatin1String(key)));
        result.append(QString::fromStdString(item.get<std::string>()));
    }
    return result;
}

int port(const Json &json, const char *key)
{
    require(json.contains(key) && json.at(key).is_number_integer(),
            u"\"%1\" is not a whole number"_s.arg(QLatin1String(key)));
    const auto value = json.at(key).get<std::int64_t>();
    // Checked at 64 bits before the cast, so 65536 is refused rather than cut down. Zero passes,
    // being the port of a ProxySetting that was not filled in.
    require(value >= 0 && value <= 65535, u"\"%1\" is not a port"_s.arg(QLatin1String(key)));
    return static_cast<int>(value);
}

Json toJson(const QStringList &list)
{
    Json array = Json::array();
    for (const QString &item : list) {
        array.push_back(item.toStdString());
    }
    return array;
}

Json toJson(const ProxySetting &setting)
{
    return Json{{"enabled", setting.enabled}, {"server", setting.server.toStdString()}, {"port", setting.port}};
}

ProxySetting proxySettingFrom(const Json &json, const char *key)
{
    require(json.contains(key) && json.at(key).is_object(), u"\"%1\" is not an object"_s.arg(QLatin1String(key)));
    const Json &setting = json.at(key);
    require(setting.contains("enabled") && setting.at("enabled").is_boolean(), u"\"enabled\" is not a flag"_s);
    return {
        .enabled = setting.at("enabled").get<bool>(), .server = text(setting, "server"), .port = port(setting, "port")};
}

// A part that was not recorded leaves its key out, which keeps "nothing recorded" apart from an
// empty list: no "dns" key means the DNS servers were not changed, while "dns": [] means there
// were none before.
Json toJson(const std::map<QString, JournalEntry> &entries)
{
    Json services = Json::object();
    for (const auto &[service, entry] : entries) {
        Json item = Json::object();
        if (entry.proxy) {
            item["proxy"] = Json{{"port", entry.proxyPort},
                                 {"web", toJson(entry.proxy->web)},
                                 {"secureWeb", toJson(entry.proxy->secureWeb)},
                                 {"socks", toJson(entry.proxy->socks)},
                                 {"bypassDomains", toJson(entry.proxy->bypassDomains)}};
        }
        if (entry.dnsServers) {
            item["dns"] = toJson(*entry.dnsServers);
        }
        services[service.toStdString()] = std::move(item);
    }
    // The user id is stored so that entriesFrom can refuse a journal carried over from another
    // account.
    return Json{{"version", journalVersion}, {"user", static_cast<std::int64_t>(::getuid())}, {"services", services}};
}

// Builds the entries from scratch and throws Refused on the first thing that does not fit, so one
// bad service refuses the whole file instead of giving a partial restore.
std::map<QString, JournalEntry> entriesFrom(const QByteArray &bytes)
{
    // The last argument turns parse exceptions off; broken JSON comes back as a discarded value,
    // which the next line refuses.
    const Json json = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    require(!json.is_discarded() && json.is_object(), u"not a JSON object"_s);
    require(json.contains("version") && json.at("version") == journalVersion, u"an unknown version"_s);
    require(json.contains("user") && json.at("user").is_number_integer()
                && json.at("user").get<std::int64_t>() == static_cast<std::int64_t>(::getuid()),
            u"written for another user"_s);
    require(json.contains("services") && json.at("services").is_object(), u"\"services\" is not an object"_s);
    std::map<QString, JournalEntry> entries;
    for (const auto &[name, item] : json.at("services").items()) {
        require(item.is_object() && !name.empty(), u"a service entry is not an object"_s);
        JournalEntry entry;
        if (item.contains("proxy")) {
            const Json &proxy = item.at("proxy");
            require(proxy.is_object(), u"\"proxy\" is not an object"_s);
            entry.proxyPort = port(proxy, "port");
            entry.proxy = ServiceProxySettings{.web = proxySettingFrom(proxy, "web"),
                                               .secureWeb = proxySettingFrom(proxy, "secureWeb"),
                                               .socks = proxySettingFrom(proxy, "socks"),
                                               .bypassDomains = texts(proxy, "bypassDomains")};
        }
        if (item.contains("dns")) {
            entry.dnsServers = texts(item, "dns");
        }
        entries.emplace(QString::fromStdString(name), std::move(entry));
    }
    return entries;
}

} // namespace

SystemSettingsJournal::SystemSettingsJournal(QString path) : _path(std::move(path)) { }

// Looks at the disk without loading, so it is also true for a file that _load would refuse.
bool SystemSettingsJournal::fileExists() const
{
    return !_path.isEmpty() && QFileInfo(_path).exists();
}

void SystemSettingsJournal::_load()
{
    if (_loaded) {
        return;
    }
    // Set before reading, so the file is tried once, whatever the result; later calls work from
    // _entries.
    _loaded = true;
    if (_path.isEmpty()) {
        return;
    }
    const FileReadResult file = readRegularFile(_path);
    // The normal case after a clean end: empty entries and no warning.
    if (file.status == FileReadResult::Status::missing) {
        return;
    }
    QString reason;
    try {
        require(file.status == FileReadResult::Status::ok, u"unreadable: "_s + file.error);
        struct stat info
        { };
        // lstat looks at the path itself, not at the target of a link. This checks the owner of
        // the file, while entriesFrom checks the user id written in it.
        require(::lstat(QFile::encodeName(_path).constData(), &info) == 0 && info.st_uid == ::getuid(),
                u"owned by another user"_s);
        _entries = entriesFrom(file.bytes);
        // Success leaves here; whatever is thrown above continues below, where the file is set
        // aside.
        return;
    } catch (const Refused &refused) {
        // Must stand before the std::exception handler, which would also catch Refused but log
        // just "refused".
        reason = refused.reason();
    } catch (const std::exception &error) {
        reason = QString::fromUtf8(error.what());
    }
    _entries.clear();
    const QString rejected = setAsideName(_path);
    commonPrint().log(u"system settings journal not applied ("_s + reason + u"); kept as "_s
                          + QFileInfo(rejected).fileName(),
                      LogLevel::warning);
    // When the rename fails, removal is tried instead, so that the next start does not meet the
    // same refused file.
    if (!QFile::rename(_path, rejected)) {
        QFile::remove(_path);
    }
}

const std::map<QString, JournalEntry> &SystemSettingsJournal::entries()
{
    // The reference is to the live map, so later record and forget calls show through it; copy it
    // before forgetting services in a loop over it.
    _load();
    return _entries;
}

std::optional<JournalEntry> SystemSettingsJournal::entry(const QString &service)
{
    _load();
    const auto found = _entries.find(service);
    if (found == _entries.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool SystemSettingsJournal::recordProxy(const QString &service, const ServiceProxySettings &original, int port)
{
    _load();
    std::map<QString, JournalEntry> next = _entries;
    JournalEntry &entry = next[service];
    // By the second recording the system may already show Qel's own proxy, which must not replace
    // the original. Recording A with port 7000 and then B with port 7001 leaves A with port 7001.
    if (!entry.proxy) {
        entry.proxy = original;
    }
    entry.proxyPort = port;
    // An unchanged journal counts as success without touching the disk.
    return next == _entries || _write(next);
}

bool SystemSettingsJournal::recordDns(const QString &service, const QStringList &servers)
{
    _load();
    std::map<QString, JournalEntry> next = _entries;
    JournalEntry &entry = next[service];
    // An empty list counts as recorded too: the optional then holds a value, and a later call does
    // not replace it.
    if (!entry.dnsServers) {
        entry.dnsServers = servers;
    }
    return next == _entries || _write(next);
}

bool SystemSettingsJournal::forgetProxy(const QString &service)
{
    _load();
    std::map<QString, JournalEntry> next = _entries;
    // An unknown service leaves the copy unchanged, so the call succeeds without a write.
    if (const auto found = next.find(service); found != next.end()) {
        found->second.proxy.reset();
        found->second.proxyPort = 0;
        // The service stays while its DNS servers are still to be restored. Otherwise it goes, and
        // if it was the last one, _write gets an empty map and removes the file.
        if (!found->second.dnsServers) {
            next.erase(found);
        }
    }
    return next == _entries || _write(next);
}

bool SystemSettingsJournal::forgetDns(const QString &service)
{
    _load();
    std::map<QString, JournalEntry> next = _entries;
    if (const auto found = next.find(service); found != next.end()) {
        found->second.dnsServers.reset();
        // The mirror of forgetProxy: a proxy still to be restored keeps the service.
        if (!found->second.proxy) {
            next.erase(found);
        }
    }
    return next == _entries || _write(next);
}

bool SystemSettingsJournal::_write(const std::map<QString, JournalEntry> &entries)
{
    // Without a path every real change fails here, which tells the caller to leave the system
    // settings alone.
    if (_path.isEmpty()) {
        commonPrint().log(u"system settings journal not written: no application-support directory"_s, LogLevel::error);
        return false;
    }
    if (entries.empty()) {
        // Durably: a journal that comes back after a power loss would undo
        // settings the user made since.
        if (const std::optional<QString> failure = removeFileDurably(_path)) {
            commonPrint().log(u"system settings journal not removed: "_s + *failure, LogLevel::error);
            return false;
        }
        // Memory follows the disk: after a failed removal the entries are still there, and the
        // forget call can be repeated.
        _entries.clear();
        return true;
    }
    if (const std::optional<QString> failure =
            writeFileAtomically(_path, QByteArray::fromStdString(toJson(entries).dump(2)), 0600)) {
        commonPrint().log(u"system settings journal not written: "_s + *failure, LogLevel::error);
        return false;
    }
    // Reached after a successful write, so a failed one leaves the previous entries in force.
    _entries = entries;
    return true;
}

SystemSettingsJournal &SystemSettingsJournal::fallbackInstance()
{
    missingProcessInstance("system settings journal");
}

} // namespace common
