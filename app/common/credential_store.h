#pragma once

#include <optional>

#include <QtCore/QMap>
#include <QtCore/QString>

#include "common/process_instance.h"
#include "qel_export.h"

namespace common {

// An entry as read, telling a missing entry from a store that could not be
// read.
struct CredentialRead
{
    enum class Status {
        found,
        missing,
        failed
    };
    Status status = Status::missing;
    QString value;
};

// The platform's store of secrets: one text entry per key. Account tokens,
// the backup password and the statistics credential live here, never in the
// preferences or the configuration document.
class QEL_EXPORT CredentialStore : public common::ProcessInstance<CredentialStore>
{
public:
    virtual ~CredentialStore() = default;

    // The entry, or nothing when it is missing or the store is unusable.
    [[nodiscard]] virtual std::optional<QString> read(QStringView key) = 0;
    // The entry, missing, or failed when the store cannot be read. By
    // default read() with nothing counted as missing.
    [[nodiscard]] virtual CredentialRead readChecked(QStringView key);
    // True when the entry is stored.
    virtual bool write(QStringView key, const QString &value) = 0;
    // True when the entry is gone afterwards (also when it never existed).
    virtual bool remove(QStringView key) = 0;
    // Removes every entry; true when the store is empty afterwards.
    virtual bool removeAll() = 0;

    // Nothing installed: the process ends naming the credential store.
    [[nodiscard]] static CredentialStore &fallbackInstance();
};

inline CredentialStore &credentialStore()
{
    return CredentialStore::instance();
}

// The store on systems without a keychain: one JSON file of mode 0600 inside
// a directory of mode 0700 that only this user can enter. Each change
// rewrites the file whole through a temporary file.
class QEL_EXPORT FileCredentialStore final : public CredentialStore
{
public:
    explicit FileCredentialStore(QString directory);

    [[nodiscard]] std::optional<QString> read(QStringView key) override;
    [[nodiscard]] CredentialRead readChecked(QStringView key) override;
    bool write(QStringView key, const QString &value) override;
    bool remove(QStringView key) override;
    bool removeAll() override;

    [[nodiscard]] QString filePath() const;

private:
    using Entries = QMap<QString, QString>;

    // The stored entries; nothing when the store is unusable.
    [[nodiscard]] std::optional<Entries> _load() const;
    [[nodiscard]] bool _store(const Entries &entries) const;

    QString _directory;
};

} // namespace common
