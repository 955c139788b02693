/*
 * Reads recharge card records from JSON and checks what a user types as a code or a face value.
 * Each record takes its fields through the shared readers, which supply the fallbacks. Codes are
 * normalised before they are matched, so spacing and case do not decide the kind of card. Face
 * values are computed from their digits alone, without floating point.
 */
#include "recharge_card_model.h"

#include <QtCore/QRegularExpression>

using namespace Qt::StringLiterals;

namespace pannel {

namespace {

// Beyond this many whole digits a face value is refused rather than risk an
// overflow of the cents.
constexpr qsizetype maxWholeDigits = 12;

const QRegularExpression &rechargeCardCodePattern()
{
    // Static, so the expression is built on the first call and shared by later ones.
    static const QRegularExpression pattern(u"^RC[A-HJKMNP-Z2-9]{16}$"_s);
    return pattern;
}

const QRegularExpression &yuanPattern()
{
    // A point must be followed by one or two digits and preceded by at least one, so "12." and
    // ".5" do not match.
    static const QRegularExpression pattern(u"^([0-9]+)(?:\\.([0-9]{1,2}))?$"_s);
    return pattern;
}

} // namespace

QString toString(RechargeCardStatus status)
{
    // Without a default label the compiler can warn about a status that is missing here; unknown
    // leaves the switch for the text below it.
    switch (status) {
    case RechargeCardStatus::unused:
        return u"RechargeCardStatus.unused"_s;
    case RechargeCardStatus::redeemed:
        return u"RechargeCardStatus.redeemed"_s;
    case RechargeCardStatus::expired:
        return u"RechargeCardStatus.expired"_s;
    case RechargeCardStatus::refunded:
        return u"RechargeCardStatus.refunded"_s;
    case RechargeCardStatus::unknown:
        break;
    }
    return u"RechargeCardStatus.unknown"_s;
}

RechargeCardStatus readRechargeCardStatus(const Json &value)
{
    if (!value.is_string()) {
        return RechargeCardStatus::unknown;
    }
    // get_ref reads the string in place without a copy and needs the value to be a string, which
    // the test above ensures.
    const std::string &text = value.get_ref<const std::string &>();
    if (text == "unused") {
        return RechargeCardStatus::unused;
    }
    if (text == "redeemed") {
        return RechargeCardStatus::redeemed;
    }
    if (text == "expired") {
        return RechargeCardStatus::expired;
    }
    if (text == "refunded") {
        return RechargeCardStatus::refunded;
    }
    return RechargeCardStatus::unknown;
}

RechargeCardItem RechargeCardItem::fromJson(const Json &json)
{
    const Json &object = objectOrEmpty(json);
    return {
        .code = readText(field(object, "code"), "code"),
        .amount = readWholeNumber(field(object, "amount")),
        .status = readRechargeCardStatus(field(object, "status")),
        .expiresAt = readWholeNumber(field(object, "expires_at")),
    };
}

RechargeCardCreateResult RechargeCardCreateResult::fromJson(const Json &json)
{
    const Json &object = objectOrEmpty(json);
    return {
        .code = readText(field(object, "code"), "code"),
        .amount = readWholeNumber(field(object, "amount")),
    };
}

RechargeCardConfig RechargeCardConfig::fromJson(const Json &json)
{
    const Json &object = objectOrEmpty(json);
    // A default record supplies the fallbacks, so the numbers stand in one place, the struct's own
    // initialisers.
    const RechargeCardConfig defaults;
    return {
        .enabled = readNotFalse(field(object, "enable")),
        .min = readWholeNumber(field(object, "min"), defaults.min),
        .max = readWholeNumber(field(object, "max"), defaults.max),
        .dailyLimit = readWholeNumber(field(object, "daily_limit"), defaults.dailyLimit),
        .expireDays = readWholeNumber(field(object, "expire_days"), defaults.expireDays),
    };
}

QString normalizeCardCode(const QString &code)
{
    // White space inside the text goes too, not just at its ends: "rcab 2345" becomes "RCAB2345".
    QString compact;
    compact.reserve(code.size());
    for (const QChar c : code) {
        if (!c.isSpace()) {
            compact.append(c);
        }
    }
    return compact.toUpper();
}

bool isRechargeCardCode(const QString &code)
{
    return rechargeCardCodePattern().match(normalizeCardCode(code)).hasMatch();
}

std::optional<qint64> parseYuanToCents(const QString &text)
{
    const QRegularExpressionMatch match = yuanPattern().match(text.trimmed());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    QString whole = match.captured(1);
    // Leading zeros go before the length is tested, so "0000000000000012" counts as two digits;
    // the size test keeps the last digit, so "0" stays "0".
    while (whole.size() > 1 && whole.startsWith(u'0')) {
        whole.remove(0, 1);
    }
    if (whole.size() > maxWholeDigits) {
        return std::nullopt;
    }
    // At most 12 digits are left here, so the cents stay below 10^14, far inside qint64.
    const qint64 yuan = whole.toLongLong();
    // Padding on the right gives the decimals their place: "12.5" gives 1200 + 50 = 1250, "12.05"
    // gives 1205, and a missing fraction becomes "00".
    const qint64 fraction = match.captured(2).leftJustified(2, u'0').toLongLong();
    const qint64 cents = yuan * 100 + fraction;
    // "0" and "0.00" match the pattern, so zero has to be refused here.
    if (cents <= 0) {
        return std::nullopt;
    }
    return cents;
}

} // namespace pannel
