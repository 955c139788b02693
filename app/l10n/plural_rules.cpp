/*
 * Chooses which plural form of a message fits a count. pluralRuleForLocale reduces a locale name
 * to a rule, pluralCategory applies that rule, and selectPluralForm combines it with the forms a
 * message has, using the rule stored in the current runtime.
 */
#include "l10n/plural_rules.h"

#include <cmath>

#include "l10n/locale_names.h"
#include "l10n/localization_runtime.h"

namespace l10n {

PluralRule pluralRuleForLocale(QStringView localeName)
{
    const QString language = languageOnlyLocaleName(localeName.toString());
    if (language == u"en") {
        return PluralRule::english;
    }
    if (language == u"ru") {
        return PluralRule::russian;
    }
    return PluralRule::none;
}

PluralCategory pluralCategory(PluralRule rule, double count)
{
    const double whole = std::trunc(count);
    // Infinity equals its own truncation, so the finite check is needed to keep it away from the
    // integer cast below.
    const bool isInteger = whole == count && std::isfinite(count);
    switch (rule) {
    case PluralRule::english:
        return isInteger && whole == 1 ? PluralCategory::one : PluralCategory::other;
    case PluralRule::russian: {
        if (!isInteger) {
            return PluralCategory::other;
        }
        const auto n = static_cast<long long>(std::fabs(whole));
        const long long last = n % 10;
        const long long lastTwo = n % 100;
        // The last two digits exclude the teens: 21 is one but 11 is many; 22 is few but 12 is
        // many. 0 and 5 are many.
        if (last == 1 && lastTwo != 11) {
            return PluralCategory::one;
        }
        if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) {
            return PluralCategory::few;
        }
        return PluralCategory::many;
    }
    case PluralRule::none:
        break;
    }
    return PluralCategory::other;
}

PluralCategory selectPluralForm(double count, bool hasFew, bool hasMany)
{
    // Comes before the locale's rule so that a language without plural categories, such as
    // Japanese, can still show a message's special text for exactly 1.
    if (count == 1) {
        return PluralCategory::one;
    }
    switch (pluralCategory(LocalizationRuntime::instance().pluralRule(), count)) {
    case PluralCategory::one:
        return PluralCategory::one;
    case PluralCategory::few:
        return hasFew ? PluralCategory::few : PluralCategory::other;
    case PluralCategory::many:
        return hasMany ? PluralCategory::many : PluralCategory::other;
    case PluralCategory::other:
        break;
    }
    return PluralCategory::other;
}

} // namespace l10n
