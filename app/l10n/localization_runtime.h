#pragma once

#include <optional>
#include <span>
#include <vector>

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>

#include "common/process_instance.h"
#include "l10n/generated/message_keys.h"
#include "l10n/message_table.h"
#include "l10n/plural_rules.h"
#include "qel_export.h"

namespace l10n {

class AppLocalizations;

// The process-wide state behind every lookup: the current locale name, the
// registry of loaded tables with a one-entry cache of the last table asked
// for, and the accessor made by the last load. Reached through instance();
// tests install a fresh one with setInstance().
class QEL_EXPORT LocalizationRuntime final : public QObject, public common::ProcessInstance<LocalizationRuntime>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocalizationRuntime)

public:
    // A runtime over the generated tables (en, ja, ru, zh_CN).
    explicit LocalizationRuntime(QObject *parent = nullptr);
    // A runtime over the given tables, in matching order.
    explicit LocalizationRuntime(std::span<const MessageTable *const> tables, QObject *parent = nullptr);
    ~LocalizationRuntime() override;

    // Nothing installed: one over the generated tables, in "en_US". It has no
    // outside effect, so lookups need no installed runtime.
    [[nodiscard]] static LocalizationRuntime &fallbackInstance();

    // The current locale name; "en_US" until a locale is loaded.
    [[nodiscard]] QString currentLocaleName() const;
    void setCurrentLocaleName(const QString &name);
    [[nodiscard]] PluralRule pluralRule() const { return _pluralRule; }

    // Finds the table for a locale name and registers it; false when no table
    // matches (nothing is registered then).
    bool initializeMessages(const QString &localeName);
    [[nodiscard]] bool isRegistryInitialized() const { return _registryInitialized; }
    // The table whose name equals `name` exactly, or nullptr.
    [[nodiscard]] const MessageTable *findExactTable(QStringView name) const;
    // The table that lookups under the current locale use, or nullptr.
    [[nodiscard]] const MessageTable *currentTable() const;

    // The process-wide accessor (appLocalizations()), fixed for the runtime's life.
    [[nodiscard]] const AppLocalizations &accessor() const { return *_accessor; }
    // The accessor made by the last load, or nullptr before the first one.
    [[nodiscard]] const AppLocalizations *current() const { return _current.get(); }
    void setCurrent(const AppLocalizations &accessor);

    // The two addresses filled into the invitation text.
    [[nodiscard]] QString invitationDownloadLink() const { return _invitationDownloadLink; }
    [[nodiscard]] QString invitationAlternateLink() const { return _invitationAlternateLink; }
    void setInvitationLinks(const QString &downloadLink, const QString &alternateLink);

Q_SIGNALS:
    // The current locale name was set (by a load).
    void localeChanged(const QString &localeName);

private:
    void _addLocale(const QString &name);
    [[nodiscard]] const MessageTable *_findGeneratedMessagesFor(const QString &name) const;

    std::vector<const MessageTable *> _available;

    std::optional<QString> _currentLocaleName;
    PluralRule _pluralRule;
    bool _registryInitialized = false;
    QHash<QString, const MessageTable *> _tables;
    // Cache of the table matched for the current locale name.
    mutable bool _cacheValid = false;
    mutable const MessageTable *_cachedTable = nullptr;
    std::unique_ptr<AppLocalizations> _accessor;
    std::unique_ptr<AppLocalizations> _current;
    QString _invitationDownloadLink;
    QString _invitationAlternateLink;
};

// The text of a key under the current locale: the current table's function,
// or the English one when there is no table or the table lacks the key.
[[nodiscard]] QString translate(MessageKey key, const MessageArgs &args);

} // namespace l10n
