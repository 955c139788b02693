#pragma once

#include <optional>
#include <utility>

#include <QtCore/QList>
#include <QtCore/QString>

#include "pannel/panel_json.h"

// The records of the dedicated machine API's replies. The panel is lenient
// about types, so every reader accepts several JSON forms of a value and
// never fails: a missing key, null or a value of the wrong kind gives the
// field's default. Only a region without an id and provisioning without a
// start time drop a whole element. Records are read only, never written
// back, and define no equality of their own.

namespace pannel::dedicated {

// A billing period: its API key and its length in months.
enum class DedicatedPeriod {
    monthly,
    quarterly,
    halfYearly,
    yearly,
    twoYearly,
    threeYearly
};

inline constexpr DedicatedPeriod allPeriods[] = {DedicatedPeriod::monthly,    DedicatedPeriod::quarterly,
                                                 DedicatedPeriod::halfYearly, DedicatedPeriod::yearly,
                                                 DedicatedPeriod::twoYearly,  DedicatedPeriod::threeYearly};

// "monthly", "quarterly", "half_yearly", "yearly", "two_yearly", "three_yearly".
[[nodiscard]] QString periodKey(DedicatedPeriod period);
[[nodiscard]] int periodMonths(DedicatedPeriod period);
// The period whose API key equals the text exactly; none otherwise.
[[nodiscard]] std::optional<DedicatedPeriod> periodFromApi(const Json &value);
[[nodiscard]] std::optional<DedicatedPeriod> periodFromApi(const QString &value);

// The step of a machine's setup.
enum class DedicatedStage {
    preparing,
    creating,
    installing,
    verifying
};
// The member of that name; preparing for anything else.
[[nodiscard]] DedicatedStage stageFromApi(const Json &value);

enum class DedicatedStatus {
    pending,
    provisioning,
    active,
    blocked,
    failed,
    destroying,
    destroyed,
    unknown
};
// The member of that name; unknown for anything else.
[[nodiscard]] DedicatedStatus statusFromApi(const Json &value);

// Why a machine is blocked, in the order of priority.
enum class DedicatedBlockReason {
    banned,
    expired,
    quota,
    manual
};
[[nodiscard]] std::optional<DedicatedBlockReason> blockReasonFromApi(const Json &value);

// Prices in cents by period, in the order of the periods.
using DedicatedPrices = QList<std::pair<DedicatedPeriod, qint64>>;

[[nodiscard]] std::optional<qint64> priceOf(const DedicatedPrices &prices, DedicatedPeriod period);
// For each period in order, its entry when a price is given and not negative.
[[nodiscard]] DedicatedPrices parseDedicatedPrices(const Json &value);

// The lenient value readers.
namespace read {
// An integer; another number truncated; a trimmed text holding a decimal or
// "0x" hexadecimal integer; anything else, a magnitude above 2^53 too, the
// default.
[[nodiscard]] qint64 asInt(const Json &value, qint64 fallback = 0);
[[nodiscard]] std::optional<qint64> asIntOrNull(const Json &value);
// A boolean; a number other than 0; a trimmed text "1" or "true" in any case.
[[nodiscard]] bool asBool(const Json &value);
// A text as it is; a number in its decimal form; anything else "".
[[nodiscard]] QString asString(const Json &value);
// A text, trimmed, when not empty; anything else none.
[[nodiscard]] std::optional<QString> asNonEmptyStringOrNull(const Json &value);
} // namespace read

// Offer content as plain lines: line breaks and block ends become line
// feeds, the tags go, references are decoded, and runs of blanks, tabs and
// the other ASCII spacing become one blank. Other spaces (U+00A0) stay.
[[nodiscard]] QString htmlToText(const QString &html);

struct DedicatedRegion
{
    QString id;
    std::optional<QString> city;
    // Upper case.
    std::optional<QString> countryCode;
    std::optional<qint64> quotaBytes;
    // A text given, trimmed (possibly empty); none when not a text.
    std::optional<QString> quotaNote;
    // None when the key is missing or null.
    std::optional<bool> available;

    [[nodiscard]] bool isAvailable() const { return available.value_or(true); }
    // None when the value has no usable "id"; a value that is not an object
    // reads as the empty object.
    [[nodiscard]] static std::optional<DedicatedRegion> tryParse(const Json &value);
};

struct DedicatedOffer
{
    qint64 id = 0;
    QString name;
    bool recommended = false;
    // The cloud kind the offer creates (a machine's `kind`).
    QString provider;
    // The id of the default region.
    QString region;
    // Plain lines (htmlToText).
    QString content;
    QString quotaNote;
    qint64 quotaBytes = 0;
    DedicatedPrices prices;
    QList<DedicatedRegion> regions;

    [[nodiscard]] static DedicatedOffer fromJson(const Json &json);
};

struct DedicatedCatalog
{
    QList<DedicatedOffer> offers;
    qint64 termsVersion = 0;
    qint64 setupFee = 0;
    qint64 ipChangeLimit = 3;

    [[nodiscard]] static DedicatedCatalog fromJson(const Json &json);
};

struct DedicatedProvisioning
{
    qint64 startedAt = 0;
    DedicatedStage stage = DedicatedStage::preparing;
    qint64 budgetMinutes = 30;

    // None unless an object whose "started_at" is above 0.
    [[nodiscard]] static std::optional<DedicatedProvisioning> tryParse(const Json &value);
};

struct DedicatedMachine
{
    qint64 id = 0;
    QString name;
    QString kind;
    QString region;
    std::optional<QString> regionCountry;
    std::optional<QString> ipv4;
    std::optional<QString> ipv6;
    DedicatedStatus status = DedicatedStatus::unknown;
    QList<DedicatedBlockReason> blockReasons;
    std::optional<DedicatedProvisioning> provisioning;
    qint64 provisioningBudgetMinutes = 30;
    qint64 usedBytes = 0;
    // 0 or less: no quota.
    qint64 quotaBytes = 0;
    std::optional<qint64> quotaResetAt;
    std::optional<qint64> expiredAt;
    bool autoRenewal = false;
    bool autoRenewalAvailable = false;
    qint64 ipChangeCount = 0;
    qint64 ipChangeLimit = 3;
    qint64 ipChangeCooldown = 3600;
    std::optional<qint64> ipChangedAt;
    DedicatedPrices renewPrices;
    qint64 createdAt = 0;

    [[nodiscard]] DedicatedMachine copyWith(bool autoRenewal) const;
    [[nodiscard]] bool isSettingUp() const
    {
        return status == DedicatedStatus::pending || status == DedicatedStatus::provisioning;
    }

    [[nodiscard]] static DedicatedMachine fromJson(const Json &json);
};

struct DedicatedRefundQuote
{
    bool refundable = false;
    std::optional<QString> denyReason;
    qint64 paidAmount = 0;
    qint64 setupFee = 0;
    qint64 refundAmount = 0;
    qint64 usedDays = 0;

    [[nodiscard]] static DedicatedRefundQuote fromJson(const Json &json);
};

struct DedicatedTerms
{
    qint64 version = 1;
    // Markdown, unchanged.
    QString content;

    [[nodiscard]] static DedicatedTerms fromJson(const Json &json);
};

// The reply of an IP change; a successful reply is all the caller uses.
struct DedicatedIpChange
{
    [[nodiscard]] static DedicatedIpChange fromJson(const Json &json);
};

} // namespace pannel::dedicated
