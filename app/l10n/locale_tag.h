#pragma once

#include <QtCore/QList>
#include <QtCore/QLocale>
#include <QtCore/QString>

#include "qel_export.h"

namespace l10n {

// A locale as language, optional script and optional country codes, the way
// the language setting stores it ("ja", "zh_CN", "zh_Hans_CN").
struct QEL_EXPORT LocaleTag
{
    QString language;
    QString script;
    QString country;

    // Splits a stored tag at "_": language; language and country; or language,
    // script and country.
    [[nodiscard]] static LocaleTag fromString(const QString &tag);
    // The language and country of a Qt locale ("C" for the C locale).
    [[nodiscard]] static LocaleTag fromQLocale(const QLocale &locale);

    // The name under which the locale is loaded: the language code alone when
    // the country is empty, else language, script and country joined by "_".
    [[nodiscard]] QString localeName() const;
    // Language, script and country joined by "_", empty parts left out.
    [[nodiscard]] QString toString() const;

    friend bool operator==(const LocaleTag &, const LocaleTag &) = default;
};

// The supported locales in their fixed order: English, Japanese, Russian,
// Simplified Chinese. Also the option list of the language setting.
[[nodiscard]] QList<LocaleTag> supportedLocales();

} // namespace l10n
