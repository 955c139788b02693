/*
 * Builds typed records from the panel's JSON. The fromJson and tryParse functions fetch values by
 * key and pass them through the read functions, the name lookups or the price parser, which turn
 * unusable input into none or a default. Names map to enum members by their position in the
 * tables, so the order of a table and of its enum must stay equal. Offer content takes a longer
 * path through htmlToText. No state passes from one call to the next; the statics are constant
 * tables and compiled expressions.
 */
#include "dedicated_models.h"

#include <cmath>

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

#include "pannel/dedicated/dedicated_constants.h"
#include "pannel/html_text.h"

using namespace Qt::StringLiterals;

namespace pannel::dedicated {

namespace {

struct PeriodInfo
{
    DedicatedPeriod period;
    const char16_t *key;
    int months;
};

// Row order must match the order of DedicatedPeriod, since infoOf() indexes by the enum's value:
// halfYearly is 2 and so finds the third row, with 6 months. The same order decides how parsed
// prices are sorted.
constexpr PeriodInfo periodTable[] = {
    {DedicatedPeriod::monthly, u"monthly", 1},        {DedicatedPeriod::quarterly, u"quarterly", 3},
    {DedicatedPeriod::halfYearly, u"half_yearly", 6}, {DedicatedPeriod::yearly, u"yearly", 12},
    {DedicatedPeriod::twoYearly, u"two_yearly", 24},  {DedicatedPeriod::threeYearly, u"three_yearly", 36},
};

const PeriodInfo &infoOf(DedicatedPeriod period)
{
    // There is no search and no range check, so a new period needs its row at the matching
    // position.
    return periodTable[static_cast<int>(period)];
}

// Finds the text in the name table and casts its index to the enum. With statusNames, "active" is
// at index 2 and becomes DedicatedStatus::active, while "Active" gives none because the comparison
// is case-sensitive. N is deduced from the array, so a longer table needs no change here.
template<typename E, std::size_t N>
std::optional<E> byName(const Json &value, const char16_t *const (&names)[N])
{
    // The string read below needs a JSON string, so other kinds leave first.
    if (!value.is_string()) {
        return std::nullopt;
    }
    const QString text = QString::fromStdString(value.get<std::string>());
    for (std::size_t i = 0; i < N; ++i) {
        if (text == QStringView(names[i])) {
            return static_cast<E>(i);
        }
    }
    return std::nullopt;
}

constexpr const char16_t *stageNames[] = {u"preparing", u"creating", u"installing", u"verifying"};
// The order follows DedicatedStatus. "unknown" is a name of its own here, so a reply that says so
// and an unrecognized text end in the same member.
constexpr const char16_t *statusNames[] = {u"pending", u"provisioning", u"active",    u"blocked",
                                           u"failed",  u"destroying",   u"destroyed", u"unknown"};
constexpr const char16_t *reasonNames[] = {u"banned", u"expired", u"quota", u"manual"};

qint64 budgetOf(const Json &value)
{
    const qint64 minutes = read::asInt(value);
    // A value out of range is replaced by the default, not clamped to the nearest bound. A missing
    // value reads as 0 and takes the same way; 1 and the maximum themselves are accepted.
    return minutes < 1 || minutes > limits::maxBudgetMinutes ? limits::defaultBudgetMinutes : minutes;
}

// Trims before it converts: " de " becomes "DE", and a text of blanks alone gives none.
std::optional<QString> upperOrNull(const Json &value)
{
    std::optional<QString> text = read::asNonEmptyStringOrNull(value);
    if (text) {
        *text = text->toUpper();
    }
    return text;
}

// The line feed is left out on purpose of the callers' needs: htmlToText() has already split at
// it.
bool isAsciiSpacing(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\f' || c == u'\v';
}

// Runs of ASCII spacing become one blank; the ends lose theirs.
QString squeezeLine(QStringView line)
{
    QString out;
    // A blank is only remembered here and written when a further character follows. For " a \t b "
    // the leading blank is dropped because the output is still empty, the middle run gives one
    // blank and the trailing one is never written, which leaves "a b".
    bool pendingBlank = false;
    for (const QChar c : line) {
        if (isAsciiSpacing(c)) {
            pendingBlank = true;
            continue;
        }
        if (pendingBlank && !out.isEmpty()) {
            out.append(u' ');
        }
        pendingBlank = false;
        out.append(c);
    }
    return out;
}

} // namespace

QString periodKey(DedicatedPeriod period)
{
    return QString::fromUtf16(infoOf(period).key);
}

int periodMonths(DedicatedPeriod period)
{
    return infoOf(period).months;
}

std::optional<DedicatedPeriod> periodFromApi(const QString &value)
{
    for (const PeriodInfo &info : periodTable) {
        if (value == QStringView(info.key)) {
            return info.period;
        }
    }
    return std::nullopt;
}

std::optional<DedicatedPeriod> periodFromApi(const Json &value)
{
    if (!value.is_string()) {
        return std::nullopt;
    }
    return periodFromApi(QString::fromStdString(value.get<std::string>()));
}

DedicatedStage stageFromApi(const Json &value)
{
    return byName<DedicatedStage>(value, stageNames).value_or(DedicatedStage::preparing);
}

DedicatedStatus statusFromApi(const Json &value)
{
    return byName<DedicatedStatus>(value, statusNames).value_or(DedicatedStatus::unknown);
}

std::optional<DedicatedBlockReason> blockReasonFromApi(const Json &value)
{
    return byName<DedicatedBlockReason>(value, reasonNames);
}

// None means that no price is listed, which differs from a listed price of 0. On duplicate entries
// the first one wins.
std::optional<qint64> priceOf(const DedicatedPrices &prices, DedicatedPeriod period)
{
    for (const auto &[entry, cents] : prices) {
        if (entry == period) {
            return cents;
        }
    }
    return std::nullopt;
}

DedicatedPrices parseDedicatedPrices(const Json &value)
{
    DedicatedPrices prices;
    if (!value.is_object()) {
        return prices;
    }
    // Walks the table and not the object, so the order of keys in the reply has no effect and
    // unfamiliar keys are ignored. {"yearly": 1000, "weekly": 5, "monthly": 100} gives monthly
    // 100, then yearly 1000.
    for (const PeriodInfo &info : periodTable) {
        const std::optional<qint64> price = read::asIntOrNull(field(value, QString::fromUtf16(info.key).toStdString()));
        // A price of 0 is kept; a negative or unreadable one leaves the period out of the list.
        if (price && *price >= 0) {
            prices.append({info.period, *price});
        }
    }
    return prices;
}

namespace read {

// The call below must keep its pannel:: qualifier: inside this namespace the bare name would find
// this function and recurse without end.
std::optional<qint64> asIntOrNull(const Json &value)
{
    // The views add, subtract and scale these numbers (times to
    // milliseconds, minutes to seconds); a number beyond the range a JSON
    // number holds exactly is no sensible value of any field.
    const std::optional<qint64> number = pannel::asIntOrNull(value);
    // The limit itself still passes in both directions; only a greater magnitude is refused.
    if (number && (*number > limits::maxReadInteger || *number < -limits::maxReadInteger)) {
        return std::nullopt;
    }
    return number;
}

// The fallback also replaces a number beyond the limit, not just a missing or unreadable one.
qint64 asInt(const Json &value, qint64 fallback)
{
    return asIntOrNull(value).value_or(fallback);
}

bool asBool(const Json &value)
{
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    if (value.is_number()) {
        // Compared as a double without truncation, so 0.5 counts as true.
        return value.get<double>() != 0;
    }
    if (value.is_string()) {
        // " TRUE " and "1" give true. The text "2" gives false, although the number 2 gives true
        // above.
        const QString text = QString::fromStdString(value.get<std::string>()).trimmed().toLower();
        return text == u"1" || text == u"true";
    }
    return false;
}

QString asString(const Json &value)
{
    if (value.is_string()) {
        // Not trimmed here; callers that want the blanks gone trim the result themselves.
        return QString::fromStdString(value.get<std::string>());
    }
    if (value.is_number()) {
        return QString::fromStdString(value.dump());
    }
    return {};
}

std::optional<QString> asNonEmptyStringOrNull(const Json &value)
{
    // Stricter than asString(): a number is not turned into text but gives none.
    if (!value.is_string()) {
        return std::nullopt;
    }
    const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace read

QString htmlToText(const QString &html)
{
    // The expressions are static, so each is compiled once, on the first call, and then reused.
    static const QRegularExpression lineEnds(u"[\\r\\n]+"_s);
    static const QRegularExpression htmlBreak(u"<br\\s*/?>"_s, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression htmlBlockEnd(u"(</(?:p|div|li|ul|ol|h[1-6]|tr|table|blockquote|section)\\s*>)"_s,
                                                 QRegularExpression::CaseInsensitiveOption);

    QString text = html.trimmed();
    if (text.isEmpty()) {
        return {};
    }
    // Line breaks in the source are mere spacing in HTML, so they go first. Done after the next
    // two steps, this would also wipe out the line feeds that those insert for real breaks.
    text.replace(lineEnds, u" "_s);
    text.replace(htmlBreak, u"\n"_s);
    // Puts the closing tag back through \1 and adds a line feed behind it, so the tags are still
    // paired when the text is extracted. "<p>A<br>B</p><p>C</p>" becomes "<p>A\nB</p>\n<p>C</p>\n"
    // and ends as the three lines A, B and C.
    text.replace(htmlBlockEnd, u"\\1\n"_s);
    const QString body = htmlTextContent(text);
    QStringList lines;
    // The pieces are views into body, which therefore has to stay a named local until the loop
    // ends.
    for (const QStringView line : QStringView(body).split(u'\n')) {
        QString squeezed = squeezeLine(line);
        // Adjacent block ends such as </li></ul> yield empty pieces; skipping them keeps blank
        // lines out of the result.
        if (!squeezed.isEmpty()) {
            lines.append(std::move(squeezed));
        }
    }
    return lines.join(u'\n');
}

std::optional<DedicatedRegion> DedicatedRegion::tryParse(const Json &value)
{
    const Json &object = objectOrEmpty(value);
    std::optional<QString> id = read::asNonEmptyStringOrNull(field(object, "id"));
    // The id is the one required field: without it the region is dropped, while other unusable
    // fields merely stay empty.
    if (!id) {
        return std::nullopt;
    }
    DedicatedRegion region;
    region.id = *id;
    region.city = read::asNonEmptyStringOrNull(field(object, "city"));
    region.countryCode = upperOrNull(field(object, "country_code"));
    region.quotaBytes = read::asIntOrNull(field(object, "quota_bytes"));
    const Json &note = field(object, "quota_note");
    // Tested by hand because asNonEmptyStringOrNull() would fold an empty note into none, and the
    // record keeps the two apart.
    if (note.is_string()) {
        region.quotaNote = QString::fromStdString(note.get<std::string>()).trimmed();
    }
    const Json &available = field(object, "available");
    // asBool() turns null into false, which would mark a region without this key as unavailable.
    // Leaving the optional empty lets isAvailable() answer true.
    if (!available.is_null()) {
        region.available = read::asBool(available);
    }
    return region;
}

DedicatedOffer DedicatedOffer::fromJson(const Json &json)
{
    DedicatedOffer offer;
    offer.id = read::asInt(field(json, "id"));
    offer.name = read::asString(field(json, "name"));
    offer.recommended = read::asBool(field(json, "recommended"));
    offer.provider = read::asString(field(json, "provider"));
    offer.region = read::asString(field(json, "region"));
    offer.content = htmlToText(read::asString(field(json, "content")));
    offer.quotaNote = read::asString(field(json, "quota_note")).trimmed();
    offer.quotaBytes = read::asInt(field(json, "quota_bytes"));
    offer.prices = parseDedicatedPrices(field(json, "prices"));
    const Json &regions = field(json, "regions");
    if (regions.is_array()) {
        for (const Json &element : regions) {
            // A region that cannot be parsed is skipped alone; the others keep their order and the
            // offer stays.
            if (std::optional<DedicatedRegion> region = DedicatedRegion::tryParse(element)) {
                offer.regions.append(std::move(*region));
            }
        }
    }
    return offer;
}

DedicatedCatalog DedicatedCatalog::fromJson(const Json &json)
{
    DedicatedCatalog catalog;
    const Json &offers = field(json, "offers");
    if (offers.is_array()) {
        for (const Json &element : offers) {
            // fromJson() has no way to refuse an element, so anything but an object is filtered
            // out here. An empty object still becomes an offer, with id 0.
            if (element.is_object()) {
                catalog.offers.append(DedicatedOffer::fromJson(element));
            }
        }
    }
    catalog.termsVersion = read::asInt(field(json, "terms_version"));
    catalog.setupFee = read::asInt(field(json, "setup_fee"));
    // The default applies when the value is missing or unreadable; an explicit 0 stays 0.
    catalog.ipChangeLimit = read::asInt(field(json, "ip_change_limit"), limits::defaultIpChangeLimit);
    return catalog;
}

std::optional<DedicatedProvisioning> DedicatedProvisioning::tryParse(const Json &value)
{
    if (!value.is_object()) {
        return std::nullopt;
    }
    const qint64 startedAt = read::asInt(field(value, "started_at"));
    // asInt() gives 0 for a missing or unreadable time, so this one test covers those cases along
    // with zero and negative times.
    if (startedAt <= 0) {
        return std::nullopt;
    }
    // Past this point nothing drops the record: an unfamiliar stage becomes preparing and a budget
    // out of range becomes the default.
    return DedicatedProvisioning{
        .startedAt = startedAt,
        .stage = stageFromApi(field(value, "stage")),
        .budgetMinutes = budgetOf(field(value, "budget_minutes")),
    };
}

DedicatedMachine DedicatedMachine::copyWith(bool autoRenewal) const
{
    DedicatedMachine copy = *this;
    // The parameter hides the member of the same name, so the member is reached through the copy.
    // The original record is unchanged.
    copy.autoRenewal = autoRenewal;
    return copy;
}

DedicatedMachine DedicatedMachine::fromJson(const Json &json)
{
    DedicatedMachine machine;
    machine.id = read::asInt(field(json, "id"));
    machine.name = read::asString(field(json, "name"));
    machine.kind = read::asString(field(json, "kind"));
    machine.region = read::asString(field(json, "region"));
    machine.regionCountry = upperOrNull(field(json, "region_country"));
    machine.ipv4 = read::asNonEmptyStringOrNull(field(json, "ipv4"));
    machine.ipv6 = read::asNonEmptyStringOrNull(field(json, "ipv6"));
    machine.status = statusFromApi(field(json, "status"));
    const Json &reasons = field(json, "block_reasons");
    if (reasons.is_array()) {
        for (const Json &element : reasons) {
            // Unfamiliar reasons are skipped. The list keeps the reply's order and any duplicates,
            // so it is not sorted by the enum's priority.
            if (const std::optional<DedicatedBlockReason> reason = blockReasonFromApi(element)) {
                machine.blockReasons.append(*reason);
            }
        }
    }
    machine.provisioning = DedicatedProvisioning::tryParse(field(json, "provisioning"));
    // Read from the machine itself, so a budget is there even when the provisioning record above
    // is none.
    machine.provisioningBudgetMinutes = budgetOf(field(json, "provisioning_budget_minutes"));
    machine.usedBytes = read::asInt(field(json, "used_bytes"));
    machine.quotaBytes = read::asInt(field(json, "quota_bytes"));
    machine.quotaResetAt = read::asIntOrNull(field(json, "quota_reset_at"));
    machine.expiredAt = read::asIntOrNull(field(json, "expired_at"));
    // A time of 0 or below counts as no expiry. The quota reset and IP change times get no such
    // treatment, so a 0 there stays a value.
    if (machine.expiredAt && *machine.expiredAt < 1) {
        machine.expiredAt.reset();
    }
    machine.autoRenewal = read::asBool(field(json, "auto_renewal"));
    machine.autoRenewalAvailable = read::asBool(field(json, "auto_renewal_available"));
    machine.ipChangeCount = read::asInt(field(json, "ip_change_count"));
    machine.ipChangeLimit = read::asInt(field(json, "ip_change_limit"), limits::defaultIpChangeLimit);
    machine.ipChangeCooldown = read::asInt(field(json, "ip_change_cooldown"), limits::defaultIpChangeCooldown);
    machine.ipChangedAt = read::asIntOrNull(field(json, "ip_changed_at"));
    machine.renewPrices = parseDedicatedPrices(field(json, "renew_prices"));
    machine.createdAt = read::asInt(field(json, "created_at"));
    return machine;
}

// With a reply that lacks the fields this yields a quote that is not refundable, has no deny
// reason and holds zero amounts.
DedicatedRefundQuote DedicatedRefundQuote::fromJson(const Json &json)
{
    return DedicatedRefundQuote{
        .refundable = read::asBool(field(json, "refundable")),
        .denyReason = read::asNonEmptyStringOrNull(field(json, "deny_reason")),
        .paidAmount = read::asInt(field(json, "paid_amount")),
        .setupFee = read::asInt(field(json, "setup_fee")),
        .refundAmount = read::asInt(field(json, "refund_amount")),
        .usedDays = read::asInt(field(json, "used_days")),
    };
}

DedicatedTerms DedicatedTerms::fromJson(const Json &json)
{
    // The version falls back to 1, not to 0 as the catalog's terms version does. The content skips
    // htmlToText() and is not trimmed.
    return DedicatedTerms{
        .version = read::asInt(field(json, "version"), 1),
        .content = read::asString(field(json, "content")),
    };
}

// The argument is unnamed because the record has no fields to fill, so any JSON value gives the
// same result.
DedicatedIpChange DedicatedIpChange::fromJson(const Json &)
{
    return {};
}

} // namespace pannel::dedicated
