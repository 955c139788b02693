#pragma once

#include <QtCore/QStringView>

namespace l10n {

// CLDR plural categories used by the catalogue (zero and two are never given).
enum class PluralCategory {
    one,
    few,
    many,
    other,
};

// Plural rule of a language.
enum class PluralRule {
    english, // one for the integer 1, other otherwise
    russian, // one/few/many for integers by their last digits, other for fractions
    none, // every count is other (Japanese, Chinese and languages without a rule here)
};

[[nodiscard]] PluralRule pluralRuleForLocale(QStringView localeName);
[[nodiscard]] PluralCategory pluralCategory(PluralRule rule, double count);

// The form a plural message shows for a count under the current locale:
// exactly 1 takes the one form; otherwise the locale's category decides, and a
// few or many category falls back to other when the message has no such form.
[[nodiscard]] PluralCategory selectPluralForm(double count, bool hasFew, bool hasMany);

} // namespace l10n
