/*
 * Holds the current locale, the registered message tables and the plural rule that text lookups
 * depend on. initializeMessages picks a table from the available ones and registers it,
 * setCurrentLocaleName selects the locale, and translate then asks currentTable for the function
 * of a key. Registration and selection are separate steps, and each drops the cached table when it
 * changes what a lookup could find.
 */
#include "l10n/localization_runtime.h"

#include "l10n/generated/app_localizations.h"
#include "l10n/generated/messages_all.h"
#include "l10n/l10n_constants.h"
#include "l10n/locale_names.h"

namespace l10n {
namespace { } // namespace

LocalizationRuntime::LocalizationRuntime(QObject *parent) : LocalizationRuntime(allMessageTables(), parent) { }

// Only the table pointers are copied, so the tables must outlive the runtime. The plural rule
// starts from the unset locale name, matching what currentLocaleName reports before a load.
LocalizationRuntime::LocalizationRuntime(std::span<const MessageTable *const> tables, QObject *parent)
    : QObject(parent),
      _available(tables.begin(), tables.end()),
      _pluralRule(pluralRuleForLocale(kUnsetLocaleName)),
      _accessor(std::make_unique<AppLocalizations>()),
      _invitationDownloadLink(kInvitationDownloadLink.toString()),
      _invitationAlternateLink(kInvitationAlternateLink.toString())
{ }

LocalizationRuntime::~LocalizationRuntime()
{
    // A runtime that is not the installed one must leave the installed one in place.
    if (installedInstance() == this) {
        setInstance(nullptr);
    }
}

QString LocalizationRuntime::currentLocaleName() const
{
    return _currentLocaleName.value_or(kUnsetLocaleName.toString());
}

void LocalizationRuntime::setCurrentLocaleName(const QString &name)
{
    _currentLocaleName = name;
    _pluralRule = pluralRuleForLocale(name);
    _cacheValid = false;
    // Emitted last, so a slot that looks up texts already gets the new name, plural rule and
    // table.
    Q_EMIT localeChanged(name);
}

bool LocalizationRuntime::initializeMessages(const QString &localeName)
{
    // A table name is available exactly when its table is part of the build.
    const auto match =
        matchLocaleName(localeName, [this](const QString &candidate) { return findExactTable(candidate) != nullptr; });
    if (!match) {
        return false;
    }
    _registryInitialized = true;
    // Registers the matched table name, not the requested one: "en_US" is registered as "en". A
    // name already registered still counts as success.
    _addLocale(*match);
    return true;
}

void LocalizationRuntime::_addLocale(const QString &name)
{
    if (_tables.contains(name)) {
        return;
    }
    const QString canonical = canonicalLocaleName(name);
    const MessageTable *table = _findGeneratedMessagesFor(canonical);
    if (!table) {
        return;
    }
    // Both spellings lead to the same table; when they are equal, the second insert just repeats
    // the first.
    _tables.insert(name, table);
    _tables.insert(canonical, table);
    // A new table can change what any locale name matches.
    _cacheValid = false;
}

const MessageTable *LocalizationRuntime::findExactTable(QStringView name) const
{
    for (const MessageTable *table : _available) {
        if (table->name == name) {
            return table;
        }
    }
    return nullptr;
}

// The table found for a name after matching it against the table names.
const MessageTable *LocalizationRuntime::_findGeneratedMessagesFor(const QString &name) const
{
    const auto match =
        matchLocaleName(name, [this](const QString &candidate) { return findExactTable(candidate) != nullptr; });
    return match ? findExactTable(*match) : nullptr;
}

const MessageTable *LocalizationRuntime::currentTable() const
{
    // Returns before the cache is touched, so an early lookup leaves no stale null behind.
    if (!_registryInitialized) {
        return nullptr;
    }
    if (!_cacheValid) {
        const auto match = matchLocaleName(currentLocaleName(),
                                           [this](const QString &candidate) { return _tables.contains(candidate); });
        // A failed match is cached as null too, which spares repeating the search on each lookup.
        // The match runs over registered tables, not over all available ones.
        _cachedTable = match ? _tables.value(*match) : nullptr;
        _cacheValid = true;
    }
    return _cachedTable;
}

void LocalizationRuntime::setCurrent(const AppLocalizations &accessor)
{
    // The copy is made before the old accessor is released, so the argument may be the current
    // accessor itself. Pointers obtained earlier from current() end here.
    _current = std::make_unique<AppLocalizations>(accessor);
}

void LocalizationRuntime::setInvitationLinks(const QString &downloadLink, const QString &alternateLink)
{
    _invitationDownloadLink = downloadLink;
    _invitationAlternateLink = alternateLink;
}

QString translate(MessageKey key, const MessageArgs &args)
{
    const MessageTable *table = LocalizationRuntime::instance().currentTable();
    MessageFunction function = table ? table->function(key) : nullptr;
    // The fallback works per key, so one missing text does not affect the rest of the locale. The
    // English table must have a function for the key, as the result is called directly.
    if (!function) {
        function = messagesEn().function(key);
    }
    return function(args);
}

LocalizationRuntime &LocalizationRuntime::fallbackInstance()
{
    // Texts only, held in memory: a lookup before start-up installs the
    // runtime reads the bundled tables in "en_US".
    static LocalizationRuntime runtime;
    return runtime;
}

} // namespace l10n
