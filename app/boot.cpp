/*
 * Brings the stored preferences into the running state at start, and repairs or tidies what is on
 * disk. initGlobalState loads, migrates, picks the translations and restores the login in that
 * order, since the translations need the migrated configuration, then gives the authentication
 * handler its callbacks. A configuration that does not parse leaves loadStoredConfig as a
 * CorruptPreferencesException. repairCorruptPreferences keeps the readable preferences and, where
 * the configuration is unusable, rebuilds one from the profile files. shakingStore deletes profile
 * and provider entries that match no listed profile.
 */
#include "boot.h"

#include <exception>
#include <utility>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>

#include "common/app_path.h"
#include "common/auth_response_handler.h"
#include "common/common_print.h"
#include "common/constants.h"
#include "common/error_text.h"
#include "common/future_ext.h"
#include "common/preferences.h"
#include "common/run_identity.h"
#include "common/scheduler.h"
#include "controller.h"
#include "core/core_controller.h"
#include "core/global_state.h"
#include "core/worker_task.h"
#include "l10n/l10n.h"

using namespace Qt::StringLiterals;

namespace app {

namespace {

using Json = nlohmann::ordered_json;

// Saves the configuration under "config"; a failure is logged, the start goes on.
// With a `mark`, that boolean preference is set to true in the same write.
QCoro::Task<void> saveMigrated(models::Config config, std::optional<QString> mark = std::nullopt)
{
    // The backup password is passed beside the JSON; loadStoredConfig puts it back into the
    // configuration the same way.
    const std::optional<models::DAV> &dav = config.dav();
    const std::optional<QString> password = dav ? std::optional<QString>(dav->password()) : std::nullopt;
    common::Preferences &preferences = common::preferences();
    auto save = mark ? preferences.saveConfigMarking(config.toJson(), password, *mark)
                     : preferences.saveConfig(config.toJson(), password);
    if (!co_await std::move(save)) {
        common::bootLog(u"migration: the configuration could not be saved"_s);
    }
}

// The entries of one directory level (hidden ones included), as full paths.
QStringList entriesOf(const QString &path, const QString &skip = {})
{
    QStringList entries;
    const QDir directory(path);
    if (!directory.exists()) {
        return entries;
    }
    // QDir::System is needed to list links whose target is gone; without it they would be left out
    // of the clean-up.
    for (const QFileInfo &entry :
         directory.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        // Both sides are made absolute, so a relative and an absolute spelling of the same path
        // still match.
        if (!skip.isEmpty() && entry.absoluteFilePath() == QFileInfo(skip).absoluteFilePath()) {
            continue;
        }
        entries.append(entry.absoluteFilePath());
    }
    return entries;
}

} // namespace

// With a detail the log reads "login ok (signed in)", without one "config ok".
void StartupSteps::done(const QString &name, const QString &detail)
{
    _names.append(name);
    common::bootLog(detail.isEmpty() ? QString(name + u" ok"_s) : QString(name + u" ok ("_s + detail + u')'));
}

// Hidden entries are not asked for, so a directory holding only a dot file counts as empty, unlike
// in entriesOf.
bool profilesDirHoldsData(const QString &profilesPath)
{
    const QDir directory(profilesPath);
    return directory.exists() && !directory.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty();
}

QCoro::Task<models::Config> loadStoredConfig()
{
    auto read = common::preferences().getConfig();
    std::optional<common::StoredConfig> stored = co_await std::move(read);
    // No stored configuration may mean a first start or a lost key, so the check is told whether
    // profiles are still on disk. Its result is not used: only an exception from it keeps the
    // first start's defaults from being returned.
    if (!stored) {
        const QString profiles = co_await common::appPath().profilesPath();
        common::configForMissingConfigKey(profilesDirHoldsData(profiles));
        co_return models::Config::firstStart();
    }
    // The lambda lets config be initialised from inside a try block, and turns every standard
    // exception of the parser into the one type that marks the preferences as corrupt. Only the
    // json member is moved out, so backupPassword can still be read below.
    models::Config config = [&] {
        try {
            return models::Config::compatibleFromJson(std::move(stored->json));
        } catch (const std::exception &error) {
            throw common::CorruptPreferencesException(u"config parse failed: "_s + common::errorText(error));
        }
    }();
    if (config.dav() && stored->backupPassword) {
        config = config.copyWith({.dav = config.dav()->copyWith({.password = *stored->backupPassword})});
    }
    co_return config;
}

// Each step works on the result of the one before and saves it at once. A failed save is only
// logged, so the returned configuration is migrated for this run even when the disk still holds
// the old one.
QCoro::Task<models::Config> migrateOldData(models::Config config)
{
    namespace keys = common::preference_keys;
    common::Preferences &preferences = common::preferences();

    // 1. The engine patch stored under its legacy key; removing the key is
    // what makes this run once.
    auto legacyRead = preferences.getClashConfig();
    const std::optional<Json> legacy = co_await std::move(legacyRead);
    if (legacy) {
        try {
            // If this throws, the assignment never happens and config stays as loaded. The key is
            // cleared either way, so a patch that cannot be applied is not tried again at every
            // start.
            config = models::applyLegacyClashConfig(config, *legacy);
        } catch (const std::exception &error) {
            common::bootLog(u"getClashConfig failed, falling back to defaults: "_s + common::errorText(error));
        }
        co_await preferences.clearClashConfig();
        auto save = saveMigrated(config);
        co_await std::move(save);
    }

    // 2. The legacy global user agent: the configuration generation writes it.
    if (std::optional<models::Config> cleared = models::clearGlobalUaMigration(config)) {
        // An empty result means there is nothing to change, and the write is skipped.
        config = std::move(*cleared);
        auto save = saveMigrated(config);
        co_await std::move(save);
    }

    // 3. The IPv6 defaults, once; on a first start this writes the defaults.
    if (!co_await preferences.getBoolByKey(keys::ipv6DefaultsMigratedV1)) {
        config = models::applyIpv6EnabledMigration(config);
        // The flag travels in the same write as the configuration, so it cannot be set while the
        // migrated values are lost; after a failed write the next start runs this step again.
        auto save = saveMigrated(config, keys::ipv6DefaultsMigratedV1);
        co_await std::move(save);
    }
    co_return config;
}

// An exception from the load or the migrations leaves this coroutine, so the later steps are not
// marked done and the authentication callbacks are not set. Both pointers are used after
// suspensions and must outlive the task.
QCoro::Task<void> initGlobalState(core::GlobalState *state, StartupSteps *steps)
{
    const QString name = QCoreApplication::applicationName();
    const QString version = QCoreApplication::applicationVersion();
    const qint64 build = common::runIdentity().buildNumber;
    state->setPackageInfo({.appName = name, .version = version, .buildNumber = QString::number(build)});
    state->setBuildNumber(build);
    common::commonPrint().log(u"packageInfo: "_s + name + u" |"_s + QString::number(build) + u" | "_s + name + u' '
                              + version);

    auto load = loadStoredConfig();
    models::Config config = co_await std::move(load);
    // The state is set twice: as loaded, so that it has a configuration while the migrations are
    // awaited, and then as migrated.
    state->setConfig(config);
    steps->done(u"config"_s);
    auto migrate = migrateOldData(std::move(config));
    state->setConfig(co_await std::move(migrate));
    steps->done(u"migrations"_s);

    const std::optional<QString> &stored = state->config().appSetting().locale();
    // A stored "ja" is used whatever the system's language; an unset or empty value follows the
    // system.
    const l10n::LocaleTag locale = stored && !stored->isEmpty() ? l10n::LocaleTag::fromString(*stored)
                                                                : l10n::LocaleTag::fromQLocale(QLocale::system());
    l10n::AppLocalizations::load(locale);
    steps->done(u"translations"_s, locale.toString());

    common::Preferences &preferences = common::preferences();
    auto tokenRead = preferences.getStringByKey(common::preference_keys::accessToken);
    const std::optional<QString> token = co_await std::move(tokenRead);
    auto loggedInRead = preferences.getIsLoggedIn();
    const bool loggedIn = co_await std::move(loggedInRead);
    // An empty token is passed on as none. The signed-in flag is a separate preference and goes
    // along as stored, whether or not there is a token.
    state->restoreLogin(token && !token->isEmpty() ? token : std::nullopt, loggedIn);
    steps->done(u"login"_s, loggedIn ? u"signed in"_s : u"signed out"_s);

    // The callbacks capture nothing and look their services up when called, so they keep no
    // pointer from this coroutine, such as state.
    common::AuthResponseHandler &handler = common::AuthResponseHandler::instance();
    handler.setStopConnection([]() -> QCoro::Task<void> {
        // The handler is set up during the start steps, before the root's controller is made;
        // until then there is no connection to stop.
        if (AppController::installedInstance() != nullptr) {
            auto stop = appController().updateStatus(false);
            co_await std::move(stop);
        }
    });
    handler.setClearCredentials([]() -> QCoro::Task<void> {
        auto clear = common::preferences().clearAccountTokens();
        co_await std::move(clear);
    });
    handler.setLogout([] { core::globalState().logout(); });
    handler.setNotifyUser([] {
        if (const l10n::AppLocalizations *texts = l10n::AppLocalizations::current()) {
            core::globalState().showNotifier(texts->sessionExpiredNotice());
        }
    });
}

// A file "work.eu.yaml" gives a profile named "work.eu", the form shakingStore compares with the
// profile ids. Sorting by name makes the order, and so the first profile, the same on each call. A
// missing directory gives an empty list.
models::ImmutableList<models::Profile> profilesFoundIn(const QString &profilesPath)
{
    using namespace std::chrono_literals;
    std::vector<models::Profile> found;
    const QDir directory(profilesPath);
    for (const QFileInfo &entry : directory.entryInfoList({u"*.yaml"_s}, QDir::Files, QDir::Name)) {
        // Without the address it came from, a profile found on disk is kept
        // as a file: nothing updates it.
        found.emplace_back(entry.completeBaseName(), 3600s, models::ProfileFields{.autoUpdate = false});
    }
    return models::ImmutableList<models::Profile>(std::move(found));
}

// Failures are logged and not thrown: done stays false, though copyPath may already name a copy.
// The order is copy, pick out what is readable, rewrite the document, then reset the configuration
// if needed.
QCoro::Task<PreferencesRepair> repairCorruptPreferences()
{
    // The stamp keeps the copies of separate repairs apart: at 1700000000000 ms the name ends in
    // ".corrupt-1700000000000.bak".
    const QString stamp = QString::number(common::scheduler().nowMs());
    common::Preferences &preferences = common::preferences();
    PreferencesRepair repair;
    try {
        if (!co_await preferences.isInit()) {
            common::bootLog(u"preferences repair: the store is unavailable"_s);
            co_return repair;
        }
        const QString storeFile = preferences.filePath();
        Json readable = Json::object();
        if (QFileInfo::exists(storeFile)) {
            // The copy first: the repair rewrites the document.
            const QString backup = storeFile + u".corrupt-"_s + stamp + u".bak"_s;
            // QFile::copy does not overwrite, so an existing copy makes it fail. Throwing here
            // ends the repair while the store file is still untouched.
            if (!QFile::copy(storeFile, backup)) {
                throw common::Error(u"cannot copy "_s + storeFile + u" to "_s + backup);
            }
            common::bootLog(u"unusable preferences copied to "_s + backup);
            repair.copyPath = backup;
            // If the copy does not open, readable stays an empty object and the repair goes on
            // with no kept keys; the old content remains in the copy.
            QFile copy(backup);
            if (copy.open(QIODevice::ReadOnly)) {
                readable = common::readableMembers(copy.readAll());
            }
        } else {
            // Without a store file there is nothing to copy, so copyPath stays empty and the
            // store's own dump is the source.
            auto dump = preferences.dumpAll();
            readable = (co_await std::move(dump)).value_or(Json::object());
        }
        // The configuration stays when it can be used as it is; otherwise the
        // first start's takes its place with the profiles found on disk.
        const std::string configKey = common::preference_keys::config.toStdString();
        bool configUsable = false;
        // The configuration is a JSON text held as a string inside the document, hence the second
        // parse. It must be a string, decode to an object and pass the same conversion
        // loadStoredConfig uses; the text "[]" parses but is no object, so it is unusable.
        if (const auto found = readable.find(configKey); found != readable.end() && found->is_string()) {
            try {
                Json decoded = Json::parse(found->get<std::string>());
                if (decoded.is_object()) {
                    (void)models::Config::compatibleFromJson(std::move(decoded));
                    configUsable = true;
                }
            } catch (const std::exception &) {
                configUsable = false;
            }
        }
        if (!configUsable) {
            // Erasing a key that is absent does nothing, so a missing configuration takes this
            // path as well.
            readable.erase(configKey);
        }
        common::bootLog(u"preferences kept: "_s + QString::number(readable.size()) + u" readable keys"_s);
        auto write = preferences.repair(readable);
        if (!co_await std::move(write)) {
            throw common::Error(u"cannot write the repaired preferences"_s);
        }
        if (!configUsable) {
            const QString profilesPath = co_await common::appPath().profilesPath();
            const models::ImmutableList<models::Profile> profiles = profilesFoundIn(profilesPath);
            models::Config config = models::Config::firstStart();
            if (!profiles.empty()) {
                // With "b.yaml" and "a.yaml" on disk both are kept and "a" becomes the current
                // profile.
                config = config.copyWith({.profiles = profiles, .currentProfileId = profiles[0].id()});
            }
            auto password = preferences.getBackupPassword();
            const std::optional<QString> backupPassword = co_await std::move(password);
            auto save = preferences.saveConfig(config.toJson(), backupPassword);
            if (!co_await std::move(save)) {
                throw common::Error(u"cannot write the reset configuration"_s);
            }
            common::bootLog(u"configuration reset, profiles kept: "_s + QString::number(profiles.size()));
        }
        // Set only after the last write has succeeded; a failure while saving the reset
        // configuration leaves it false although the document was already rewritten.
        repair.done = true;
    } catch (const std::exception &error) {
        common::bootLog(u"preferences repair failed: "_s + common::errorText(error));
    }
    co_return repair;
}

// The list must be complete, because whatever it does not name is deleted and an empty list keeps
// nothing. With the id "a1", the file "a1.yaml" and a provider entry "a1" stay, while "b2.yaml"
// goes, and so does "a1.yaml.tmp", whose base name is "a1.yaml".
QCoro::Task<void> shakingStore(QStringList profileIds)
{
    QString profilesPath;
    QString providersPath;
    // Without both paths nothing is deleted.
    try {
        profilesPath = co_await common::appPath().profilesPath();
        providersPath = co_await common::appPath().getProvidersRootPath();
    } catch (const std::exception &error) {
        common::commonPrint().log(u"shakingStore: "_s + common::errorText(error), LogLevel::warning);
        co_return;
    }
    // The providers root is skipped in the first listing: inside the profiles directory its own
    // name would match no id, and it would be deleted with the entries still in use. Its children
    // are listed separately. The file system is read on a worker, with copies of the paths.
    auto listing = core::runOnWorker(
        [profilesPath, providersPath] { return entriesOf(profilesPath, providersPath) + entriesOf(providersPath); });
    const QStringList entries = co_await std::move(listing);
    std::vector<QCoro::Task<void>> deletions;
    for (const QString &entry : entries) {
        if (profileIds.contains(QFileInfo(entry).completeBaseName())) {
            continue;
        }
        // A QCoro task starts running when it is called, so the deletions are all under way before
        // the first is awaited. Each logs its own failure, so one that fails does not stop the
        // others.
        deletions.push_back([](QString path) -> QCoro::Task<void> {
            try {
                auto remove = core::coreController().deleteFile(path);
                if (const std::optional<QString> failure = co_await std::move(remove)) {
                    common::commonPrint().log(u"shakingStore: "_s + *failure, LogLevel::warning);
                }
            } catch (const std::exception &error) {
                common::commonPrint().log(u"shakingStore: "_s + common::errorText(error), LogLevel::warning);
            }
        }(entry));
    }
    // Waiting for each one makes this task end only after the last deletion has.
    for (QCoro::Task<void> &deletion : deletions) {
        co_await std::move(deletion);
    }
}

} // namespace app
