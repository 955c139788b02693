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

// Backs the unusable preferences up and resets them. The profiles directory
// moves aside first (nothing else is touched when that fails); then the
// store file is copied beside itself, or, without a file, every key is
// written to a snapshot; then the store is cleared through its own API, the
// file removed, and the reset counts only when "config" is gone afterwards.
// A failed reset moves the profiles directory back.
struct PreferencesReset
{
    bool done = false;
    // Where the old preferences were set aside (the copy or the snapshot);
    // empty when none was written.
    QString copyPath;
};
QCoro::Task<PreferencesReset> tryResetCorruptPreferences();

// Moves the profiles directory back from where the reset put it; a failure
// is logged, never raised. Nothing when nothing was moved.
void rollbackProfilesMove(const std::optional<QString> &movedPath, const QString &profilesPath);

// Removes the profile files and provider directories of profiles that are
// no longer configured, through the core; started without being awaited.
QCoro::Task<void> shakingStore(QStringList profileIds);

} // namespace app
