#pragma once

#include <optional>

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include "command_standins.h"
#include "common/mac_os.h"
#include "common/process_instance.h"
#include "common/system_settings_journal.h"
#include "mac_samples.h"

namespace testing_support {

// A machine of network services behind networksetup and route stand-ins,
// with a fresh system settings journal installed for the life of the object.
class MacMachine
{
public:
    MacMachine();
    ~MacMachine();
    MacMachine(const MacMachine &) = delete;
    MacMachine &operator=(const MacMachine &) = delete;

    // Lists the services; every enabled one reads as having no proxy, no
    // bypass domain and no DNS server until scripted otherwise.
    void setServices(const QStringList &enabled, const QStringList &disabled = {});
    void setProxies(const QString &service, const common::ServiceProxySettings &settings);
    void setDns(const QString &service, const QStringList &servers);
    // The default route runs over `service` (its device named in the order).
    void setDefaultRoute(const QString &device, const QList<mac_samples::OrderedService> &order);

    // The changing runs of networksetup ("-set..."), in the order they were logged.
    [[nodiscard]] QList<QStringList> changes() const;
    // Those of one service, sorted (the runs of a step are started together).
    [[nodiscard]] QList<QStringList> sortedChangesOf(const QString &service) const;
    // Every networksetup run, reads included.
    [[nodiscard]] QList<QStringList> networksetupRuns() const;

    [[nodiscard]] QString journalPath() const;

    CommandStandins standins;
    QTemporaryDir directory;
    common::SystemSettingsJournal journal;

private:
    common::ScopedInstance<common::SystemSettingsJournal> _journalInstalled{journal};
    common::MacOS _macOS;
    common::ScopedInstance<common::MacOS> _macOSInstalled{_macOS};
};

} // namespace testing_support
