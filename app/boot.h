#pragma once

#include <optional>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <qcoro/qcorotask.h>

#include "models/config.h"

namespace core {
class GlobalState;
}

namespace app {

// The named steps of the start, in the order they ran. Each finished step
// writes "<name> ok" (and a detail in brackets when there is one) to the
// boot log, so a start can be read back as a recorded sequence.
class StartupSteps
{
public:
    void done(const QString &name, const QString &detail = {});
    [[nodiscard]] const QStringList &names() const { return _names; }

private:
    QStringList _names;
};

// Whether the profiles directory holds anything of a user's: an entry that
// is not hidden. Hidden files (left by a file manager or the system) do not
// count; a directory that does not exist holds nothing.
[[nodiscard]] bool profilesDirHoldsData(const QString &profilesPath);

// The stored configuration, or the defaults for a first start. Raises
// common::CorruptPreferencesException for a stored value that cannot be used
// and for a missing configuration beside stored profiles, and
// common::PreferencesUnavailableException when the store cannot be opened.
QCoro::Task<models::Config> loadStoredConfig();

// The one-time migrations, in order: the legacy engine patch, the legacy
// global user agent and the IPv6 defaults. Each saves the whole
// configuration when it changes it; gives the migrated configuration.
QCoro::Task<models::Config> migrateOldData(models::Config config);

// Everything the process-wide state needs before any view: package
// information and the build number, the configuration with its migrations,
// the translations of the configured (or the system's) locale, the stored
// access token and sign-in flag, and the steps run when the service rejects
// the sign-in. Raises what loadStoredConfig raises. Both objects outlive the
// task.
QCoro::Task<void> initGlobalState(core::GlobalState *state, StartupSteps *steps);

// The profiles whose files lie in the profiles directory, in name order:
// what the list holds when the stored configuration is lost.
[[nodiscard]] models::ImmutableList<models::Profile> profilesFoundIn(const QString &profilesPath);

// Repairs unusable preferences and keeps everything else: the store file is
// copied beside itself first (".corrupt-<time>.bak"), then replaced by what
// can still be read of it; a configuration that cannot be used gives way to
// the first start's, listing the profiles found on disk. The profiles
// directory and the credentials are never touched. `done` is false when the
// store is unavailable or a write failed.
struct PreferencesRepair
{
    bool done = false;
    // Where the old preferences were copied; empty when there was no file.
    QString copyPath;
};
QCoro::Task<PreferencesRepair> repairCorruptPreferences();

// Removes the profile files and provider directories of profiles that are
// no longer configured, through the core; started without being awaited.
QCoro::Task<void> shakingStore(QStringList profileIds);

} // namespace app
