/*
 * Turns the JSON reply of a geolocation lookup into an OperationsGeo with country, operator and,
 * for China, province and city. parse() drives the rest: it reads fields through member(), filters
 * texts through text() and maps them with the static tables in the unnamed namespace. An unusable
 * country rejects the whole reply, while other unusable fields are left empty or lead to a
 * fallback category. Nothing is kept between calls except the tables and patterns, which are built
 * on first use.
 */
#include "operations_network.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include "analytics/operations_constants.h"

using namespace Qt::StringLiterals;

namespace analytics {

namespace {

// Holds upper-case codes and matches them case-sensitively, so a caller has to convert its text
// first, as parse() does.
const QSet<QString> &countryCodes()
{
    // The literals below join into one string. The space that ends each line but the last keeps
    // codes apart: without it "DM" and "DO" would become the single entry "DMDO".
    static const QSet<QString> codes = [] {
        const QString all =
            u"AD AE AF AG AI AL AM AO AQ AR AS AT AU AW AX AZ BA BB BD BE BF BG BH BI BJ BL BM BN BO BQ "
            u"BR BS BT BV BW BY BZ CA CC CD CF CG CH CI CK CL CM CN CO CR CU CV CW CX CY CZ DE DJ DK DM "
            u"DO DZ EC EE EG EH ER ES ET FI FJ FK FM FO FR GA GB GD GE GF GG GH GI GL GM GN GP GQ GR GS "
            u"GT GU GW GY HK HM HN HR HT HU ID IE IL IM IN IO IQ IR IS IT JE JM JO JP KE KG KH KI KM KN "
            u"KP KR KW KY KZ LA LB LC LI LK LR LS LT LU LV LY MA MC MD ME MF MG MH MK ML MM MN MO MP MQ "
            u"MR MS MT MU MV MW MX MY MZ NA NC NE NF NG NI NL NO NP NR NU NZ OM PA PE PF PG PH PK PL PM "
            u"PN PR PS PT PW PY QA RE RO RS RU RW SA SB SC SD SE SG SH SI SJ SK SL SM SN SO SR SS ST SV "
            u"SX SY SZ TC TD TF TG TH TJ TK TL TM TN TO TR TT TV TW TZ UA UG UM US UY UZ VA VC VE VG VI "
            u"VN VU WF WS YE YT ZA ZM ZW"_s;
        const QStringList list = all.split(u' ', Qt::SkipEmptyParts);
        return QSet<QString>(list.cbegin(), list.cend());
    }();
    return codes;
}

// Read in two directions by province(): by key for a lower-case name, and by a scan of the values
// for a code. Two names may share a code, as "tibet" and "xizang" do, while "shanxi" (SX) and
// "shaanxi" (SN) differ by one letter and must stay distinct.
const QHash<QString, QString> &provinceTable()
{
    static const QHash<QString, QString> table = {
        {u"beijing"_s, u"BJ"_s},   {u"tianjin"_s, u"TJ"_s},        {u"hebei"_s, u"HE"_s},
        {u"shanxi"_s, u"SX"_s},    {u"inner mongolia"_s, u"NM"_s}, {u"liaoning"_s, u"LN"_s},
        {u"jilin"_s, u"JL"_s},     {u"heilongjiang"_s, u"HL"_s},   {u"jiangsu"_s, u"JS"_s},
        {u"zhejiang"_s, u"ZJ"_s},  {u"anhui"_s, u"AH"_s},          {u"fujian"_s, u"FJ"_s},
        {u"jiangxi"_s, u"JX"_s},   {u"shandong"_s, u"SD"_s},       {u"henan"_s, u"HA"_s},
        {u"shanghai"_s, u"SH"_s},  {u"hubei"_s, u"HB"_s},          {u"hunan"_s, u"HN"_s},
        {u"guangdong"_s, u"GD"_s}, {u"guangxi"_s, u"GX"_s},        {u"hainan"_s, u"HI"_s},
        {u"chongqing"_s, u"CQ"_s}, {u"sichuan"_s, u"SC"_s},        {u"guizhou"_s, u"GZ"_s},
        {u"yunnan"_s, u"YN"_s},    {u"tibet"_s, u"XZ"_s},          {u"xizang"_s, u"XZ"_s},
        {u"shaanxi"_s, u"SN"_s},   {u"gansu"_s, u"GS"_s},          {u"qinghai"_s, u"QH"_s},
        {u"ningxia"_s, u"NX"_s},   {u"xinjiang"_s, u"XJ"_s},
    };
    return table;
}

const QHash<qint64, QString> &asCategories()
{
    static const QHash<qint64, QString> table = {{4134, u"telecom"_s}, {9808, u"mobile"_s}, {4837, u"unicom"_s}};
    return table;
}

// Operator names (lower case) to categories; none are known yet.
const QHash<QString, QString> &nameCategories()
{
    static const QHash<QString, QString> table;
    return table;
}

// Filters what the category tables yield in parse(). A category added to those tables has to be
// listed here too, or the result falls back to "other" or "unknown".
bool isKnownCategory(const QString &category)
{
    static const QSet<QString> known = {u"telecom"_s,   u"mobile"_s, u"unicom"_s, u"education"_s,
                                        u"broadcast"_s, u"other"_s,  u"unknown"_s};
    return known.contains(category);
}

// Accepts 4134, "4134", "AS4134" and "as4134" alike. Other JSON values go through their dumped
// text, so null becomes "NULL" and 4134.0 stays "4134.0"; neither parses as an integer, and both
// give none.
std::optional<qint64> asNumber(const Json &value)
{
    if (value.is_number_integer()) {
        return value.get<qint64>();
    }
    QString text =
        value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
    text = text.toUpper();
    if (text.startsWith(u"AS")) {
        text = text.mid(2);
    }
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

// Gives a shared null for a missing key or a value that is not an object, so callers can chain
// lookups without checks. The result is a reference into `object`, which must outlive it.
const Json &member(const Json &object, const char *key)
{
    static const Json null;
    if (!object.is_object()) {
        return null;
    }
    const auto found = object.find(key);
    return found == object.end() ? null : *found;
}

} // namespace

const GeoProvider &GeoProvider::instance()
{
    static const GeoProvider provider{u"ipwhois"_s, GeoProviderFormat::lookupJson};
    return provider;
}

std::optional<QString> OperationsGeoNormalizer::text(const Json &value)
{
    if (!value.is_string()) {
        return std::nullopt;
    }
    const QString raw = QString::fromStdString(value.get<std::string>());
    // The pattern is tested on the raw text because simplified() would turn a tab or line break
    // into a space and hide it. The dotted quad is not anchored, so one anywhere in the text
    // rejects the whole value.
    static const QRegularExpression forbidden(u"[\\x00-\\x1F\\x7F@/:]|\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}"_s);
    if (forbidden.match(raw).hasMatch()) {
        return std::nullopt;
    }
    const QString simplified = raw.simplified();
    // toUcs4() makes the limit count code points: a character stored as a surrogate pair counts
    // once, not twice.
    if (simplified.isEmpty() || simplified.toUcs4().size() > limits::maxTextCodePoints) {
        return std::nullopt;
    }
    return simplified;
}

bool OperationsGeoNormalizer::isCountryCode(const QString &code)
{
    return countryCodes().contains(code);
}

// Tries the candidate as a code first, then as a name. "cn-gd" becomes "GD" and matches a table
// value; "Guangdong Province" matches no value, is lowered and stripped to "guangdong", and then
// yields "GD". A name outside the table gives none.
std::optional<QString> OperationsGeoNormalizer::province(const QString &candidate)
{
    QString code = candidate.toUpper();
    if (code.startsWith(u"CN-")) {
        code = code.mid(3);
    }
    const QHash<QString, QString> &table = provinceTable();
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (it.value() == code) {
            return code;
        }
    }
    static const QRegularExpression suffix(u"\\s+(province|autonomous region|municipality)$"_s);
    QString name = candidate.toLower();
    name.remove(suffix);
    const auto found = table.constFind(name);
    return found == table.cend() ? std::nullopt : std::optional<QString>(*found);
}

std::optional<OperationsGeo> OperationsGeoNormalizer::parse(const Json &json, const GeoProvider &provider,
                                                            const QDateTime &time)
{
    const Json &success = member(json, "success");
    const Json &error = member(json, "error");
    // Only real booleans count as a failure report. A reply without these fields, or with another
    // type in them, goes on to the country check.
    if ((success.is_boolean() && !success.get<bool>()) || (error.is_boolean() && error.get<bool>())) {
        return std::nullopt;
    }
    const std::optional<QString> countryText = text(member(json, "country_code"));
    if (!countryText) {
        return std::nullopt;
    }
    OperationsGeo geo;
    geo.country = countryText->toUpper();
    if (!isCountryCode(geo.country)) {
        return std::nullopt;
    }
    const Json &connection = member(json, "connection");
    // A "connection" object takes over both fields: if it lacks one of them, the flat field of the
    // same name is not consulted.
    const Json &operatorName = connection.is_object() ? member(connection, "isp") : member(json, "isp");
    const Json &asn = connection.is_object() ? member(connection, "asn") : member(json, "asn");
    geo.ispName = text(operatorName);
    const std::optional<qint64> asNumberValue = asNumber(asn);
    const bool china = geo.country == u"CN";
    if (china) {
        // The code is tried before the name, and the first candidate that resolves wins. An
        // unusable "region_code" therefore still lets "region" supply the province.
        for (const char *key : {"region_code", "region"}) {
            const std::optional<QString> candidate = text(member(json, key));
            if (!candidate) {
                continue;
            }
            if (const std::optional<QString> code = province(*candidate)) {
                geo.province = code;
                break;
            }
        }
    }
    std::optional<QString> category;
    // The AS number takes precedence over the operator name, which is looked up only when the
    // number gave no category.
    if (asNumberValue) {
        if (const auto found = asCategories().constFind(*asNumberValue); found != asCategories().cend()) {
            category = *found;
        }
    }
    if (!category && geo.ispName) {
        if (const auto found = nameCategories().constFind(geo.ispName->toLower()); found != nameCategories().cend()) {
            category = *found;
        }
    }
    if (china) {
        // For China, AS 4134 gives "telecom"; a number outside the table gives "other" if an
        // operator name survived text(), and "unknown" if none did.
        geo.ispCategory =
            category && isKnownCategory(*category) ? *category : (geo.ispName ? u"other"_s : u"unknown"_s);
        // A city is kept only beside a resolved province, so no location carries a city without
        // one.
        if (geo.province) {
            geo.city = text(member(json, "city"));
        }
    } else {
        geo.ispCategory = u"unknown"_s;
    }
    geo.source = provider.name;
    geo.observedAt = time;
    return geo;
}

} // namespace analytics
