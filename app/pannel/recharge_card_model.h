#pragma once

#include <optional>

#include <QtCore/QString>

#include "pannel/panel_json.h"

// Recharge cards: a signed-in user mints a card of a face value taken from
// the balance; whoever redeems its code gets the face value. Money in
// cents, times in Unix seconds. The records are read from the panel's JSON
// only; text fields of another type fail the reading, numbers, flags and
// the status fall back.

namespace pannel {

enum class RechargeCardStatus {
    unused,
    redeemed,
    expired,
    refunded,
    unknown
};

// "RechargeCardStatus." and the member name.
[[nodiscard]] QString toString(RechargeCardStatus status);
// The exact texts "unused", "redeemed", "expired" and "refunded"; anything
// else unknown.
[[nodiscard]] RechargeCardStatus readRechargeCardStatus(const Json &value);

// One card the signed-in user created.
struct RechargeCardItem
{
    QString code;
    qint64 amount = 0;
    RechargeCardStatus status = RechargeCardStatus::unknown;
    qint64 expiresAt = 0;

    bool operator==(const RechargeCardItem &) const = default;

    [[nodiscard]] static RechargeCardItem fromJson(const Json &json);
};

// The card that a creation produced.
struct RechargeCardCreateResult
{
    QString code;
    qint64 amount = 0;

    bool operator==(const RechargeCardCreateResult &) const = default;

    [[nodiscard]] static RechargeCardCreateResult fromJson(const Json &json);
};

// The panel's card settings; the defaults are what a page shows before the
// panel answers. The panel, not the client, enforces the limits.
struct RechargeCardConfig
{
    bool enabled = true;
    qint64 min = 100;
    qint64 max = 35000;
    qint64 dailyLimit = 20;
    qint64 expireDays = 30;

    bool operator==(const RechargeCardConfig &) const = default;

    [[nodiscard]] static RechargeCardConfig fromJson(const Json &json);
};

// The text without any white space (codes are often typed or pasted in
// groups) and upper-cased.
[[nodiscard]] QString normalizeCardCode(const QString &code);
// The normalised code is "RC" and 16 characters of the capital letters
// without I, L and O and the digits 2 to 9. Other codes are gift card codes.
[[nodiscard]] bool isRechargeCardCode(const QString &code);
// A face value typed in yuan ("12", "12.5", "12.05", white space around) in
// cents; none for anything else (a sign, a comma, more than two decimals,
// more than 12 whole digits) and for 0.
[[nodiscard]] std::optional<qint64> parseYuanToCents(const QString &text);

} // namespace pannel
