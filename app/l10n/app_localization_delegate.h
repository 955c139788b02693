#pragma once

#include "l10n/generated/app_localizations.h"
#include "l10n/locale_tag.h"

namespace l10n {

// What the view layer asks when it resolves a locale: whether the locale is
// supported, the accessor for it, and whether a new delegate forces a reload.
class AppLocalizationDelegate
{
public:
    // True when the locale's language is one of the supported languages (en,
    // ja, ru or zh), after mapping deprecated subtags; the country is not
    // compared.
    [[nodiscard]] bool isSupported(const LocaleTag &locale) const;
    // Loads the locale (AppLocalizations::load).
    AppLocalizations load(const LocaleTag &locale) const;
    // A rebuilt delegate never asks for a reload.
    [[nodiscard]] bool shouldReload(const AppLocalizationDelegate &previous) const;
};

} // namespace l10n
