/*
 * Derives the spellings under which a locale name may be known and finds the first one that a
 * caller's test accepts. matchLocaleName drives the other forms: it computes the canonical,
 * language-only and alternate names up front, then tests them in a fixed order. The functions keep
 * no state and compare codes case-sensitively. preferredLanguageSubtag uses its own one-way table
 * and takes no part in the matching.
 */
#include "l10n/locale_names.h"

#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace l10n {
namespace {

bool isSeparator(QChar c)
{
    return c == u'-' || c == u'_';
}

// Position of the separator after a two- or three-letter language, or -1.
qsizetype separatorIndex(const QString &name)
{
    // The size checks keep at() in range. "zh_CN" gives 2 and "fil_PH" gives 3, while a separator
    // further on, as in "abcd_EF", gives -1.
    if (name.size() > 2 && isSeparator(name.at(2))) {
        return 2;
    }
    if (name.size() > 3 && isSeparator(name.at(3))) {
        return 3;
    }
    return -1;
}

// Searched in both directions, so a code listed in two pairs would be answered by the earlier one.
constexpr std::array<std::pair<QStringView, QStringView>, 4> alternateCodes{{
    {u"iw", u"he"},
    {u"fil", u"tl"},
    {u"id", u"in"},
    {u"no", u"nb"},
}};

// Deprecated language subtags and their preferred values.
constexpr std::array<std::pair<QStringView, QStringView>, 78> deprecatedSubtags{{
    {u"in", u"id"},   {u"iw", u"he"},   {u"ji", u"yi"},   {u"jw", u"jv"},   {u"mo", u"ro"},   {u"aam", u"aas"},
    {u"adp", u"dz"},  {u"aue", u"ktz"}, {u"ayx", u"nun"}, {u"bgm", u"bcg"}, {u"bjd", u"drl"}, {u"ccq", u"rki"},
    {u"cjr", u"mom"}, {u"cka", u"cmr"}, {u"cmk", u"xch"}, {u"coy", u"pij"}, {u"cqu", u"quh"}, {u"drh", u"khk"},
    {u"drw", u"prs"}, {u"gav", u"dev"}, {u"gfx", u"vaj"}, {u"ggn", u"gvr"}, {u"gti", u"nyc"}, {u"guv", u"duz"},
    {u"hrr", u"jal"}, {u"ibi", u"opa"}, {u"ilw", u"gal"}, {u"jeg", u"oyb"}, {u"kgc", u"tdf"}, {u"kgh", u"kml"},
    {u"koj", u"kwv"}, {u"krm", u"bmf"}, {u"ktr", u"dtp"}, {u"kvs", u"gdj"}, {u"kwq", u"yam"}, {u"kxe", u"tvd"},
    {u"kzj", u"dtp"}, {u"kzt", u"dtp"}, {u"lii", u"raq"}, {u"lmm", u"rmx"}, {u"meg", u"cir"}, {u"mst", u"mry"},
    {u"mwj", u"vaj"}, {u"myt", u"mry"}, {u"nad", u"xny"}, {u"ncp", u"kdz"}, {u"nnx", u"ngv"}, {u"nts", u"pij"},
    {u"oun", u"vaj"}, {u"pcr", u"adx"}, {u"pmc", u"huw"}, {u"pmu", u"phr"}, {u"ppa", u"bfy"}, {u"ppr", u"lcq"},
    {u"pry", u"prt"}, {u"puz", u"pub"}, {u"sca", u"hle"}, {u"skk", u"oyb"}, {u"tdu", u"dtp"}, {u"thc", u"tpo"},
    {u"thx", u"oyb"}, {u"tie", u"ras"}, {u"tkk", u"twm"}, {u"tlw", u"weo"}, {u"tmp", u"tyj"}, {u"tne", u"kak"},
    {u"tnf", u"prs"}, {u"tsf", u"taj"}, {u"uok", u"ema"}, {u"xba", u"cax"}, {u"xia", u"acn"}, {u"xkh", u"waw"},
    {u"xsj", u"suj"}, {u"ybd", u"rki"}, {u"yma", u"lrr"}, {u"ymt", u"mtm"}, {u"yos", u"zom"}, {u"yuu", u"yug"},
}};

} // namespace

QString canonicalLocaleName(const QString &name)
{
    if (name == u"C") {
        return u"en_ISO"_s;
    }
    if (name.size() <= 4) {
        return name;
    }
    const qsizetype at = separatorIndex(name);
    if (at < 0) {
        return name;
    }
    QString after = name.mid(at + 1);
    // A short tail is treated as a country code, so "pt-br" becomes "pt_BR". A longer one keeps
    // its case and any later separator: "zh-Hans_CN" becomes "zh_Hans_CN".
    if (after.size() < 4) {
        after = after.toUpper();
    }
    return name.left(at) + u'_' + after;
}

QString languageOnlyLocaleName(const QString &name)
{
    if (name == u"invalid") {
        return u"in"_s;
    }
    if (name.size() < 2) {
        return name;
    }
    const qsizetype at = separatorIndex(name);
    if (at >= 0) {
        return name.left(at).toLower();
    }
    if (name.size() > 3) {
        return name;
    }
    return name.toLower();
}

QString alternateLocaleCode(const QString &name)
{
    // The whole name has to equal a code, so "iw_IL" stays as it is. That is why matchLocaleName
    // also passes the language form, where "iw" gives "he".
    for (const auto &[first, second] : alternateCodes) {
        if (name == first) {
            return second.toString();
        }
        if (name == second) {
            return first.toString();
        }
    }
    return name;
}

std::optional<QString> matchLocaleName(const QString &name, const std::function<bool(const QString &)> &test)
{
    const QString canonical = canonicalLocaleName(name);
    const QString languageOnly = languageOnlyLocaleName(name);
    // Forms can coincide, so the test may see the same string more than once. With only "en"
    // accepted, "en_US" fails as the name and as the canonical form, then matches as the language
    // form.
    const QString candidates[] = {
        name,
        canonical,
        languageOnly,
        alternateLocaleCode(name),
        alternateLocaleCode(languageOnly),
        alternateLocaleCode(canonical),
        u"fallback"_s,
    };
    for (const QString &candidate : candidates) {
        if (test(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

QString preferredLanguageSubtag(const QString &language)
{
    // One step only: the preferred value is not looked up again.
    for (const auto &[deprecated, preferred] : deprecatedSubtags) {
        if (language == deprecated) {
            return preferred.toString();
        }
    }
    return language;
}

} // namespace l10n
