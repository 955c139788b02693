/*
 * Decides by language alone whether a locale is supported, and leaves loading to AppLocalizations,
 * which also makes that locale current for the whole process.
 */
#include "l10n/app_localization_delegate.h"

#include "l10n/locale_names.h"

namespace l10n {

bool AppLocalizationDelegate::isSupported(const LocaleTag &locale) const
{
    // Both sides are mapped, so a deprecated subtag matches its replacement.
    const QString language = preferredLanguageSubtag(locale.language);
    for (const LocaleTag &supported : supportedLocales()) {
        if (preferredLanguageSubtag(supported.language) == language) {
            return true;
        }
    }
    return false;
}

AppLocalizations AppLocalizationDelegate::load(const LocaleTag &locale) const
{
    return AppLocalizations::load(locale);
}

bool AppLocalizationDelegate::shouldReload(const AppLocalizationDelegate & /*previous*/) const
{
    return false;
}

} // namespace l10n
