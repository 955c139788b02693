/*
 * Turns the raw city and country codes of regions into names in the user's language. Input is
 * first normalized, to bare letters for cities and to trimmed upper case for countries, and then
 * searched in a fixed table that leads to the localized text. A value without an entry is shown in
 * its own cleaned-up form instead of being dropped, so an unknown region still gets a label. The
 * region label joins the two names, and a separate search finds the city of a machine through the
 * offers of the catalog.
 */
#include "dedicated_region.h"

#include <QtCore/QRegularExpression>

#include "l10n/l10n.h"

using namespace Qt::StringLiterals;

namespace pannel::dedicated {

namespace {

using Text = QString (l10n::AppLocalizations::*)() const;
using l10n::AppLocalizations;

// Pairs a normalized key with the localization getter for its text. Holding the getter instead of
// a string lets the tables be compile-time constants while the language is chosen at lookup.
struct NamedText
{
    const char16_t *key;
    Text text;
};

// Each key must be exactly what cityKey() makes of the name, or the entry is never found: "Hong
// Kong" needs "hongkong", without the space. The order is free, since the search is linear.
constexpr NamedText cities[] = {
    {u"amsterdam", &AppLocalizations::dedicatedCityAmsterdam},
    {u"aragon", &AppLocalizations::dedicatedCityAragon},
    {u"atlanta", &AppLocalizations::dedicatedCityAtlanta},
    {u"chennai", &AppLocalizations::dedicatedCityChennai},
    {u"chicago", &AppLocalizations::dedicatedCityChicago},
    {u"dallas", &AppLocalizations::dedicatedCityDallas},
    {u"dublin", &AppLocalizations::dedicatedCityDublin},
    {u"frankfurt", &AppLocalizations::dedicatedCityFrankfurt},
    {u"fremont", &AppLocalizations::dedicatedCityFremont},
    {u"hongkong", &AppLocalizations::dedicatedCityHongKong},
    {u"jakarta", &AppLocalizations::dedicatedCityJakarta},
    {u"kualalumpur", &AppLocalizations::dedicatedCityKualaLumpur},
    {u"london", &AppLocalizations::dedicatedCityLondon},
    {u"losangeles", &AppLocalizations::dedicatedCityLosAngeles},
    {u"madrid", &AppLocalizations::dedicatedCityMadrid},
    {u"melbourne", &AppLocalizations::dedicatedCityMelbourne},
    {u"miami", &AppLocalizations::dedicatedCityMiami},
    {u"milan", &AppLocalizations::dedicatedCityMilan},
    {u"montreal", &AppLocalizations::dedicatedCityMontreal},
    {u"mumbai", &AppLocalizations::dedicatedCityMumbai},
    {u"newark", &AppLocalizations::dedicatedCityNewark},
    {u"ohio", &AppLocalizations::dedicatedCityOhio},
    {u"oregon", &AppLocalizations::dedicatedCityOregon},
    {u"osaka", &AppLocalizations::dedicatedCityOsaka},
    {u"paris", &AppLocalizations::dedicatedCityParis},
    {u"saopaulo", &AppLocalizations::dedicatedCitySaoPaulo},
    {u"seattle", &AppLocalizations::dedicatedCitySeattle},
    {u"seoul", &AppLocalizations::dedicatedCitySeoul},
    {u"singapore", &AppLocalizations::dedicatedCitySingapore},
    {u"stockholm", &AppLocalizations::dedicatedCityStockholm},
    {u"sydney", &AppLocalizations::dedicatedCitySydney},
    {u"tokyo", &AppLocalizations::dedicatedCityTokyo},
    {u"toronto", &AppLocalizations::dedicatedCityToronto},
    {u"virginia", &AppLocalizations::dedicatedCityVirginia},
    {u"washington", &AppLocalizations::dedicatedCityWashington},
};

// Keys are upper case because dedicatedCountryName() upper-cases the code before the search.
constexpr NamedText countries[] = {
    {u"AE", &AppLocalizations::dedicatedCountryAE}, {u"AU", &AppLocalizations::dedicatedCountryAU},
    {u"BR", &AppLocalizations::dedicatedCountryBR}, {u"CA", &AppLocalizations::dedicatedCountryCA},
    {u"CH", &AppLocalizations::dedicatedCountryCH}, {u"CL", &AppLocalizations::dedicatedCountryCL},
    {u"DE", &AppLocalizations::dedicatedCountryDE}, {u"ES", &AppLocalizations::dedicatedCountryES},
    {u"FR", &AppLocalizations::dedicatedCountryFR}, {u"GB", &AppLocalizations::dedicatedCountryGB},
    {u"HK", &AppLocalizations::dedicatedCountryHK}, {u"ID", &AppLocalizations::dedicatedCountryID},
    {u"IE", &AppLocalizations::dedicatedCountryIE}, {u"IN", &AppLocalizations::dedicatedCountryIN},
    {u"IT", &AppLocalizations::dedicatedCountryIT}, {u"JP", &AppLocalizations::dedicatedCountryJP},
    {u"KR", &AppLocalizations::dedicatedCountryKR}, {u"MX", &AppLocalizations::dedicatedCountryMX},
    {u"MY", &AppLocalizations::dedicatedCountryMY}, {u"NL", &AppLocalizations::dedicatedCountryNL},
    {u"PL", &AppLocalizations::dedicatedCountryPL}, {u"SE", &AppLocalizations::dedicatedCountrySE},
    {u"SG", &AppLocalizations::dedicatedCountrySG}, {u"TW", &AppLocalizations::dedicatedCountryTW},
    {u"US", &AppLocalizations::dedicatedCountryUS}, {u"ZA", &AppLocalizations::dedicatedCountryZA},
};

// Returns the text of the first entry whose key equals `key` exactly, case included, so callers
// normalize first. No match gives nullopt, which lets each caller choose its own fallback.
template<std::size_t N>
std::optional<QString> lookup(const NamedText (&table)[N], const QString &key)
{
    for (const NamedText &entry : table) {
        if (key == QStringView(entry.key)) {
            return (l10n::appLocalizations().*entry.text)();
        }
    }
    return std::nullopt;
}

// Knows lower-case letters only, so cityKey() lowers the text before calling it. Other characters
// come back unchanged.
char32_t foldAccent(char32_t c)
{
    switch (c) {
    case U'à':
    case U'á':
    case U'â':
    case U'ã':
    case U'ä':
    case U'å':
        return U'a';
    case U'ç':
        return U'c';
    case U'è':
    case U'é':
    case U'ê':
    case U'ë':
        return U'e';
    case U'ì':
    case U'í':
    case U'î':
    case U'ï':
        return U'i';
    case U'ñ':
        return U'n';
    case U'ò':
    case U'ó':
    case U'ô':
    case U'õ':
    case U'ö':
        return U'o';
    case U'ù':
    case U'ú':
    case U'û':
    case U'ü':
        return U'u';
    default:
        return c;
    }
}

} // namespace

QString cityKey(const QString &city)
{
    QString key;
    for (const char32_t c : city.toLower().toUcs4()) {
        const char32_t folded = foldAccent(c);
        // Whatever is still outside a to z after folding is dropped: spaces, digits, hyphens and
        // letters foldAccent() doesn't list. "Łódź" becomes "od", since only the ó is folded. A
        // name in another script gives an empty key, which matches no table entry.
        if (folded >= U'a' && folded <= U'z') {
            key.append(QChar(static_cast<char16_t>(folded)));
        }
    }
    return key;
}

QString dedicatedCityName(const std::optional<QString> &city)
{
    // Splits a name from a number that follows it after white space: "Tokyo 2" gives "Tokyo" and
    // "2". The \S keeps trailing spaces out of the name and requires one, so "42" alone doesn't
    // match. Being static, the expression is built once.
    static const QRegularExpression numberedCity(u"^(.*\\S)\\s+(\\d+)$"_s);
    const QString trimmed = city.value_or(QString()).trimmed();
    if (trimmed.isEmpty()) {
        return {};
    }
    const QRegularExpressionMatch match = numberedCity.match(trimmed);
    if (match.hasMatch()) {
        // Only the name part is looked up; the number is put back after a single space, however
        // wide the gap was.
        if (const std::optional<QString> name = lookup(cities, cityKey(match.captured(1)))) {
            return *name + u' ' + match.captured(2);
        }
        // An unknown numbered city keeps its whole text, number included.
        return trimmed;
    }
    return lookup(cities, cityKey(trimmed)).value_or(trimmed);
}

QString dedicatedCountryName(const std::optional<QString> &code)
{
    // Codes are accepted in any case and with surrounding blanks: " us " is looked up as "US", and
    // an unknown "xx" is shown as "XX".
    const QString upper = code.value_or(QString()).trimmed().toUpper();
    if (upper.isEmpty()) {
        return {};
    }
    return lookup(countries, upper).value_or(upper);
}

QString dedicatedRegionLabel(const std::optional<QString> &city, const std::optional<QString> &countryCode,
                             const QString &fallback)
{
    // Emptiness is tested on the finished names, not on the inputs, so a code or city made of
    // blanks counts as missing and leaves no stray separator.
    const QString country = dedicatedCountryName(countryCode);
    const QString cityName = dedicatedCityName(city);
    if (!country.isEmpty() && !cityName.isEmpty()) {
        return country + u" · "_s + cityName;
    }
    if (!country.isEmpty()) {
        return country;
    }
    if (!cityName.isEmpty()) {
        return cityName;
    }
    return fallback;
}

std::optional<QString> dedicatedCityForMachine(const DedicatedMachine &machine,
                                               const std::optional<DedicatedCatalog> &catalog)
{
    if (!catalog || machine.region.isEmpty()) {
        return std::nullopt;
    }
    for (const DedicatedOffer &offer : catalog->offers) {
        // Region ids are compared only within offers of the machine's own kind, so an equal id
        // under another provider can't supply the wrong city.
        if (offer.provider != machine.kind) {
            continue;
        }
        for (const DedicatedRegion &region : offer.regions) {
            if (region.id == machine.region) {
                // The first matching region decides; later offers are not searched, even if they
                // list the same id.
                return region.city;
            }
        }
    }
    return std::nullopt;
}

} // namespace pannel::dedicated
