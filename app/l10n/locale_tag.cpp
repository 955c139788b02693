#include "l10n/locale_tag.h"

#include <QtCore/QStringList>

using namespace Qt::StringLiterals;

namespace l10n {

LocaleTag LocaleTag::fromString(const QString &tag)
{
    const QStringList parts = tag.split(u'_');
    switch (parts.size()) {
    case 1:
        return {parts.at(0), {}, {}};
    case 2:
        return {parts.at(0), {}, parts.at(1)};
    default:
        return {parts.at(0), parts.at(1), parts.at(2)};
    }
}

LocaleTag LocaleTag::fromQLocale(const QLocale &locale)
{
    // QLocale::name() is "language_COUNTRY" (or "C"); the script Qt infers
    // (Hans for zh_CN) is left out, as the tables are named without it.
    return fromString(locale.name());
}

QString LocaleTag::localeName() const
{
    if (country.isEmpty()) {
        return language;
    }
    return toString();
}

QString LocaleTag::toString() const
{
    QString out = language;
    if (!script.isEmpty()) {
        out += u'_' + script;
    }
    if (!country.isEmpty()) {
        out += u'_' + country;
    }
    return out;
}

QList<LocaleTag> supportedLocales()
{
    return {
        {u"en"_s, {}, {}},
        {u"ja"_s, {}, {}},
        {u"ru"_s, {}, {}},
        {u"zh"_s, {}, u"CN"_s},
    };
}

} // namespace l10n
