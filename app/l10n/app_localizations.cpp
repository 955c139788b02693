// The hand-written members of AppLocalizations; the members of the keys are
// generated (generated/app_localizations.cpp).
#include "l10n/generated/app_localizations.h"

#include <QtCore/QLoggingCategory>

#include "l10n/locale_names.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_table.h"

Q_LOGGING_CATEGORY(lcL10n, "app.l10n")

namespace l10n {

AppLocalizations AppLocalizations::load(const LocaleTag &locale)
{
    LocalizationRuntime &runtime = LocalizationRuntime::instance();
    const QString name = canonicalLocaleName(locale.localeName());
    runtime.initializeMessages(name);
    // The name becomes current even when no table matched: every text is then
    // the English default of its member.
    runtime.setCurrentLocaleName(name);
    const AppLocalizations accessor;
    runtime.setCurrent(accessor);
    return accessor;
}

const AppLocalizations *AppLocalizations::current()
{
    return LocalizationRuntime::instance().current();
}

QString AppLocalizations::lookup(QStringView key, const QVariantList &args) const
{
    const auto found = findMessageKey(key);
    if (!found) {
        // Loud, so that a screen asking for a mistyped key fails its tests.
        qCWarning(lcL10n).noquote() << "no text has the key" << key;
        return key.toString();
    }
    return _member(*found, args);
}

QString AppLocalizations::lookup(QStringView key, qint64 count) const
{
    return lookup(key, QVariantList{count});
}

QString AppLocalizations::valueName(const QString &name) const
{
    const MessageTable *table = LocalizationRuntime::instance().currentTable();
    if (!table) {
        return name;
    }
    const auto key = findMessageKey(name);
    const MessageFunction function = key ? table->function(*key) : nullptr;
    return function ? function(MessageArgs{}) : name;
}

const AppLocalizations &appLocalizations()
{
    return LocalizationRuntime::instance().accessor();
}

} // namespace l10n
