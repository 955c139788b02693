#pragma once

#include <optional>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include "pannel/panel_json.h"

// The account records the panel returns, read field by field as each
// field's rule says (panel_json.h) and written back for the local cache.
// A field of a type its rule does not accept fails the whole record with a
// TypeError. Records are values: a copy with changed fields is a copy whose
// fields are assigned.

namespace pannel {

// The signed-in user's account, from "/api/v1/user/info"; cached under
// "user_info". Money in cents, times in epoch seconds.
struct UserInfo
{
    QString email;
    double transferEnable = 0;
    std::optional<qint64> lastLoginAt;
    qint64 createdAt = 0;
    bool banned = false;
    bool autoRenewal = false;
    bool remindExpire = false;
    bool remindTraffic = false;
    std::optional<qint64> expiredAt;
    double balance = 0;
    double commissionBalance = 0;
    qint64 planId = 0;
    std::optional<double> discount;
    std::optional<double> commissionRate;
    std::optional<qint64> telegramId;
    QString uuid;
    QString avatarUrl;

    bool operator==(const UserInfo &) const = default;

    [[nodiscard]] static UserInfo fromJson(const Json &json);
    // Every field under its key, flags as booleans, reals as reals and
    // absent values as null, so the cached record reads back equal.
    [[nodiscard]] Json toJson() const;
    [[nodiscard]] QString toString() const;
};

// The subscribed plan's prices, in yuan, as the panel keeps them. A price
// never fails to read.
namespace subscribe {

struct Price
{
    double yearly = 0;
    double monthly = 0;
    double onetime = 0;
    double quarterly = 0;
    double twoYearly = 0;
    double halfYearly = 0;
    double threeYearly = 0;
    double resetTraffic = 0;

    bool operator==(const Price &) const = default;

    [[nodiscard]] static Price fromJson(const Json &json);
    [[nodiscard]] Json toJson() const;
};

// The plan inside a subscription (the plans for sale are another record).
struct SubscriptionPlan
{
    qint64 id = 0;
    qint64 groupId = 0;
    qint64 transferEnable = 0;
    QString name;
    Price prices;
    bool sell = false;
    std::optional<qint64> speedLimit;
    std::optional<qint64> deviceLimit;
    bool show = false;
    qint64 sort = 0;
    bool renew = false;
    QString content;
    std::optional<qint64> resetTrafficMethod;
    std::optional<qint64> capacityLimit;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;

    bool operator==(const SubscriptionPlan &) const = default;

    [[nodiscard]] static SubscriptionPlan fromJson(const Json &json);
    [[nodiscard]] Json toJson() const;
};

} // namespace subscribe

// The user's subscription, from "/api/v1/user/getSubscribe"; cached under
// "user_subscribe". Traffic in bytes (`transferEnable` 0 or less: no
// limit), `expiredAt` in epoch seconds (0: no expiry). The subscription
// profile address is built from `token`; the panel's `subscribeUrl` is kept
// and never used.
struct UserSubscribe
{
    qint64 planId = 0;
    QString token;
    qint64 expiredAt = 0;
    qint64 u = 0;
    qint64 d = 0;
    qint64 transferEnable = 0;
    QString email;
    QString uuid;
    subscribe::SubscriptionPlan plan;
    QString subscribeUrl;
    qint64 resetDay = 0;

    bool operator==(const UserSubscribe &) const = default;

    [[nodiscard]] static UserSubscribe fromJson(const Json &json);
    [[nodiscard]] Json toJson() const;
    // The text form, with the token and the panel's address (which carries
    // it) left out.
    [[nodiscard]] QString toString() const;
};

// The panel's public settings, from "/api/v1/guest/comm/config".
struct GuestConfig
{
    std::optional<QString> tosUrl;
    qint64 isEmailVerify = 0;
    // 1: registration needs an invitation code.
    qint64 isInviteForce = 0;
    // Allowed e-mail domains, without "@".
    QStringList emailWhitelistSuffix;
    qint64 isRecaptcha = 0;
    QString recaptchaSiteKey;
    QString appDescription;
    QString appUrl;
    std::optional<QString> logo;

    bool operator==(const GuestConfig &) const = default;

    [[nodiscard]] static GuestConfig fromJson(const Json &json);
    [[nodiscard]] Json toJson() const;
};

} // namespace pannel
