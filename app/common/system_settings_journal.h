#pragma once

#include <map>
#include <optional>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include "common/process_instance.h"
#include "qel_export.h"

namespace common {

// One kind of proxy of a network service as `networksetup` reports it.
struct ProxySetting
{
    bool enabled = false;
    QString server;
    int port = 0;

    bool operator==(const ProxySetting &) const = default;
};

// The proxy settings of one network service that Qel changes.
struct ServiceProxySettings
{
    ProxySetting web;
    ProxySetting secureWeb;
    ProxySetting socks;
    QStringList bypassDomains;

    bool operator==(const ServiceProxySettings &) const = default;
};

// What Qel changed on one network service, with the values it replaced.
struct JournalEntry
{
    // The proxies as they were before Qel pointed them at itself.
    std::optional<ServiceProxySettings> proxy;
    // The local port the proxies were pointed at last.
    int proxyPort = 0;
    // The DNS servers as they were before Qel added its resolver.
    std::optional<QStringList> dnsServers;

    bool operator==(const JournalEntry &) const = default;
};

// The journal of system settings: before Qel changes a proxy or the DNS
// servers of a network service it writes down, per service, the values it is
// about to replace, and every restore reads them back from here. The file
// (in the application-support directory, mode 0600, written to a temporary
// file and renamed) exists only while something is to be restored, so a
// file found at start-up means the previous run did not end cleanly.
//
// Each change of the journal is written at once; a change that cannot be
// written is not made, and the caller must then leave the system alone.
class QEL_EXPORT SystemSettingsJournal : public ProcessInstance<SystemSettingsJournal>
{
public:
    explicit SystemSettingsJournal(QString path);
    SystemSettingsJournal(const SystemSettingsJournal &) = delete;
    SystemSettingsJournal &operator=(const SystemSettingsJournal &) = delete;

    [[nodiscard]] const QString &path() const { return _path; }
    // Whether the file exists. Checked at start-up before anything is read.
    [[nodiscard]] bool fileExists() const;

    [[nodiscard]] const std::map<QString, JournalEntry> &entries();
    [[nodiscard]] std::optional<JournalEntry> entry(const QString &service);

    // Writes down the proxies of `service` before they are pointed at
    // `port`. Only the first recording of a service keeps `original`; a later
    // one only moves the port. False when the journal could not be written.
    [[nodiscard]] bool recordProxy(const QString &service, const ServiceProxySettings &original, int port);
    // Writes down the DNS servers of `service` before the resolver is added;
    // a service already recorded keeps its first list.
    [[nodiscard]] bool recordDns(const QString &service, const QStringList &servers);
    // Forgets what was restored; the file goes when nothing is left.
    [[nodiscard]] bool forgetProxy(const QString &service);
    [[nodiscard]] bool forgetDns(const QString &service);

    // Nothing installed: the process ends naming the system settings journal.
    [[nodiscard]] static SystemSettingsJournal &fallbackInstance();

private:
    // Reads the file once. A file that cannot be read, is corrupt, or belongs
    // to another user is logged, set aside and not applied.
    void _load();
    [[nodiscard]] bool _write(const std::map<QString, JournalEntry> &entries);

    QString _path;
    bool _loaded = false;
    std::map<QString, JournalEntry> _entries;
};

inline SystemSettingsJournal &systemSettingsJournal()
{
    return SystemSettingsJournal::instance();
}

} // namespace common
