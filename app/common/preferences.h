#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include <QtCore/QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "common/future_ext.h"
#include "common/process_instance.h"
#include "qel_export.h"

namespace common {

class CredentialStore;

// The stored configuration as read from "config", with the backup password
// from its credential entry (nothing when there is none).
struct StoredConfig
{
    nlohmann::ordered_json json;
    std::optional<QString> backupPassword;
};

struct PreferencesOptions
{
    // The backing document; empty: "preferences.json" in the home directory.
    QString filePath;
    // The credential store; null: the process-wide one.
    CredentialStore *credentials = nullptr;
};

// The process-wide key-value store of everything that must survive a restart
// apart from files. One JSON document, rewritten whole through a temporary
// file at every change, keeps each value with its type: a text "true" stays
// a text. The keys "access_token", "user_token" and "remembered_password"
// are routed to the credential store by the same operations.
//
// Opening happens in the background at construction: one retry after 200 ms,
// then the store counts as unavailable for the rest of the process. Every
// operation waits for the opening first. A document that opens but cannot be
// parsed is corrupt: reads give nothing, writes are refused, and getConfig
// reports it, until clearPreferences resets it.
class QEL_EXPORT Preferences : public common::ProcessInstance<Preferences>
{
public:
    explicit Preferences(PreferencesOptions options = {});
    ~Preferences();
    Preferences(const Preferences &) = delete;
    Preferences &operator=(const Preferences &) = delete;

    // True once the store is open; false when opening failed.
    [[nodiscard]] QCoro::Task<bool> isInit();
    // The error of the failed opening; empty otherwise.
    [[nodiscard]] QString initError() const { return _initError; }
    [[nodiscard]] QString filePath() const { return _filePath; }

    [[nodiscard]] QCoro::Task<std::optional<QString>> getStringByKey(QString key);
    // True when stored; false when the write failed; nothing without a store.
    QCoro::Task<std::optional<bool>> saveStringByKey(QString key, QString value);
    QCoro::Task<std::optional<bool>> clearStringByKey(QString key);
    // A missing, unreadable or wrongly typed value gives false.
    [[nodiscard]] QCoro::Task<bool> getBoolByKey(QString key);
    QCoro::Task<std::optional<bool>> saveBoolByKey(QString key, bool value);

    [[nodiscard]] QCoro::Task<bool> getIsLoggedIn();
    QCoro::Task<std::optional<bool>> saveIsLoggedIn(bool value);
    QCoro::Task<std::optional<bool>> clearIsLoggedIn();
    QCoro::Task<std::optional<bool>> clearUserInfo();
    // Removes both account tokens, "access_token" and "user_token"; true when
    // both are gone.
    QCoro::Task<bool> clearAccountTokens();

    // The stored configuration, or nothing when "config" is missing. Raises
    // CorruptPreferencesException for a stored value that cannot be used and
    // PreferencesUnavailableException when the store could not be opened.
    [[nodiscard]] QCoro::Task<std::optional<StoredConfig>> getConfig();

    // The same, mapped by `reader`; an error of the reader is reported as
    // "config parse failed: " and its text.
    template<typename Reader>
    [[nodiscard]] auto getConfig(Reader reader)
        -> QCoro::Task<std::optional<std::invoke_result_t<Reader, const StoredConfig &>>>
    {
        std::optional<StoredConfig> stored = co_await getConfig();
        if (!stored) {
            co_return std::nullopt;
        }
        try {
            co_return reader(*stored);
        } catch (const CorruptPreferencesException &) {
            throw;
        } catch (const std::exception &error) {
            throw CorruptPreferencesException(_configParseFailed(error));
        }
    }

    // Stores the configuration's JSON text under "config" and the backup
    // password in its credential entry (removed when `backupPassword` is
    // nothing: no backup account). A "password" inside "dav" never reaches
    // the document. False when the store is unavailable or a write failed.
    QCoro::Task<bool> saveConfig(nlohmann::ordered_json config, std::optional<QString> backupPassword);
    // saveConfig, with the boolean `flagKey` set to true in the same write:
    // a migration and the mark that it ran are stored together or not at all.
    QCoro::Task<bool> saveConfigMarking(nlohmann::ordered_json config, std::optional<QString> backupPassword,
                                        QString flagKey);
    [[nodiscard]] QCoro::Task<std::optional<QString>> getBackupPassword();

    // The legacy "clash_config" decoded, or nothing. Never raises: a value
    // that cannot be read is logged to the boot log and removed.
    [[nodiscard]] QCoro::Task<std::optional<nlohmann::ordered_json>> getClashConfig();
    template<typename Reader>
    [[nodiscard]] auto getClashConfig(Reader reader)
        -> QCoro::Task<std::optional<std::invoke_result_t<Reader, const nlohmann::ordered_json &>>>
    {
        std::optional<std::invoke_result_t<Reader, const nlohmann::ordered_json &>> result;
        // Named, not a temporary inside the co_await: the compiler destroys such
        // temporaries twice.
        auto read = _readLegacyClashConfig([&](nlohmann::ordered_json json) { result = reader(json); });
        co_await std::move(read);
        co_return result;
    }
    QCoro::Task<void> clearClashConfig();

    // What clearing does with a document that could not be read.
    enum class DamagedDocument {
        // Kept beside the store file for inspection.
        moveAside,
        // Overwritten: the caller has kept a copy of it already.
        discard,
    };
    // Removes every key and every credential entry. False when the store is
    // unavailable or a step failed.
    QCoro::Task<bool> clearPreferences(DamagedDocument damaged = DamagedDocument::moveAside);
    // Puts `document` in place of a document that could not be used (what
    // could still be read of it); the credentials stay. False when the
    // store is unavailable or the write failed (the store is as before).
    QCoro::Task<bool> repair(nlohmann::ordered_json document);
    // Every key with its value, credentials never included; nothing when the
    // store is unavailable or its document corrupt.
    [[nodiscard]] QCoro::Task<std::optional<nlohmann::ordered_json>> dumpAll();

    [[nodiscard]] static bool isCredentialKey(const QString &key);

    // Nothing installed: the process ends naming the preferences.
    [[nodiscard]] static Preferences &fallbackInstance();

private:
    struct OpenResult
    {
        bool opened = false;
        QString error;
    };

    static QCoro::Task<void> _initStore(Preferences *self, std::weak_ptr<bool> alive);
    [[nodiscard]] QCoro::Task<OpenResult> _open();
    // Waits for the opening; true when the document can be read and written.
    [[nodiscard]] QCoro::Task<bool> _usable();
    [[nodiscard]] CredentialStore &_credentials() const;
    // Rewrites the document; keeps the old one in memory when that fails.
    [[nodiscard]] bool _writeDocument(const nlohmann::ordered_json &document);
    [[nodiscard]] bool _setValue(const QString &key, nlohmann::ordered_json value);
    [[nodiscard]] QCoro::Task<bool> _saveConfig(nlohmann::ordered_json config, std::optional<QString> backupPassword,
                                                std::optional<QString> flagKey);
    [[nodiscard]] bool _removeValue(const QString &key);
    void _dropWronglyTyped(const QString &key, const nlohmann::ordered_json &value, const QString &expected);
    using JsonConsumer = std::function<void(const nlohmann::ordered_json &)>;
    QCoro::Task<void> _readLegacyClashConfig(JsonConsumer consume);
    [[nodiscard]] static QString _configParseFailed(const std::exception &error);

    PreferencesOptions _options;
    QString _filePath;
    Completer<bool> _handle;
    QString _initError;
    nlohmann::ordered_json _document = nlohmann::ordered_json::object();
    // Why the stored document cannot be used; empty when it can.
    QString _corruption;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

inline Preferences &preferences()
{
    return Preferences::instance();
}

// Start-up calls this when no configuration is stored: with a non-empty
// profiles directory that means the stored preferences were lost.
void configForMissingConfigKey(bool profilesDirNonEmpty);

// What can still be read of a stored document: the whole object when it
// parses as one, else the members before the point where it breaks off (a
// document cut short); an empty object when nothing can be read.
[[nodiscard]] nlohmann::ordered_json readableMembers(const QByteArray &document);

// The name of a stored JSON value's type as the log lines show it.
[[nodiscard]] QString preferenceTypeName(const nlohmann::ordered_json &value);

} // namespace common
