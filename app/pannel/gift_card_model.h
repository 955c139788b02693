#pragma once

#include <optional>

#include <QtCore/QString>

#include "pannel/panel_json.h"

// Gift cards: codes the service issues from a template that carries
// rewards. Money in cents, traffic in bytes.

namespace pannel {

// What a gift card gives; a value that is not an object reads as no reward.
struct GiftCardRewards
{
    qint64 balance = 0;
    qint64 expireDays = 0;
    qint64 transferEnable = 0;
    qint64 deviceLimit = 0;
    bool resetPackage = false;
    std::optional<qint64> planId;
    qint64 planValidityDays = 0;

    bool operator==(const GiftCardRewards &) const = default;

    [[nodiscard]] static GiftCardRewards fromJson(const Json &json);
};

// The answer of a check: what the code would give and whether it may be
// redeemed. Name and description come from "code_info"."template".
struct GiftCardCheckResult
{
    QString name;
    QString description;
    bool canRedeem = false;
    std::optional<QString> reason;
    GiftCardRewards rewardPreview;

    bool operator==(const GiftCardCheckResult &) const = default;

    [[nodiscard]] static GiftCardCheckResult fromJson(const Json &json);
};

// The answer of a redemption.
struct GiftCardRedeemResult
{
    QString templateName;
    GiftCardRewards rewards;

    bool operator==(const GiftCardRedeemResult &) const = default;

    [[nodiscard]] static GiftCardRedeemResult fromJson(const Json &json);
};

} // namespace pannel
