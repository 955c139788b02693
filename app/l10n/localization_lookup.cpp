/*
 * Exposes the localization runtime and the generated catalogue to QML. The locale name and its
 * change signal come from the runtime given at construction, while texts and loading go through
 * the generated AppLocalizations code.
 */
#include "l10n/localization_lookup.h"

#include <QtCore/QLocale>

#include "l10n/generated/app_localizations.h"
#include "l10n/localization_runtime.h"

namespace l10n {

LocalizationLookup::LocalizationLookup(QObject *parent)
    : LocalizationLookup(LocalizationRuntime::instance(), parent) { }

LocalizationLookup::LocalizationLookup(LocalizationRuntime &runtime, QObject *parent)
    : QObject(parent), _runtime(&runtime)
{
    // The signal's name argument is dropped; QML reads localeName again when notified.
    connect(&runtime, &LocalizationRuntime::localeChanged, this, &LocalizationLookup::localeNameChanged);
}

QString LocalizationLookup::localeName() const
{
    // The QPointer turns null when the runtime is destroyed, and the name is then empty.
    return _runtime ? _runtime->currentLocaleName() : QString();
}

QString LocalizationLookup::tr(const QString &key, const QVariantList &args) const
{
    return appLocalizations().lookup(key, args);
}

QString LocalizationLookup::valueName(const QString &name) const
{
    return appLocalizations().valueName(name);
}

void LocalizationLookup::load(const QString &localeTag)
{
    AppLocalizations::load(localeTag.isEmpty() ? LocaleTag::fromQLocale(QLocale::system())
                                               : LocaleTag::fromString(localeTag));
}

} // namespace l10n
