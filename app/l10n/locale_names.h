#pragma once

#include <functional>
#include <optional>

#include <QtCore/QString>
#include <QtCore/QStringView>

namespace l10n {

// The forms of a locale name that a name is matched under, in the order the
// matching tries them (see matchLocaleName).

// "C" becomes "en_ISO"; a name of at most 4 characters stays; otherwise, when
// the third or fourth character is "-" or "_", the part before it, "_" and the
// part after it (upper-cased when shorter than 4 characters).
[[nodiscard]] QString canonicalLocaleName(const QString &name);
// The language part: "invalid" becomes "in"; the part before a "-" or "_" at
// the third or fourth character, lower-cased; a name without one is lower-cased
// when it has at most 3 characters.
[[nodiscard]] QString languageOnlyLocaleName(const QString &name);
// The other code of the pairs iw/he, fil/tl, id/in and no/nb; any other name
// stays.
[[nodiscard]] QString alternateLocaleCode(const QString &name);

// Matches a name against a test: the name, its canonical form, its language
// form, the alternate codes of the name, of the language form and of the
// canonical form, and finally "fallback". The first candidate that passes is
// the answer; none passes gives nullopt.
[[nodiscard]] std::optional<QString> matchLocaleName(const QString &name,
                                                     const std::function<bool(const QString &)> &test);

// The preferred value of a deprecated language subtag ("iw" gives "he"); any
// other code is returned unchanged.
[[nodiscard]] QString preferredLanguageSubtag(const QString &language);

} // namespace l10n
