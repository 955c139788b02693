/*
 * Converts the panel's account, subscription and guest records between JSON and plain values.
 * Reading checks that the input is an object, then passes each field through the reader that sets
 * its tolerance; nested records go through a helper that also accepts null. Writing uses the same
 * keys as reading, because the cached text is later parsed by the same fromJson functions. A key
 * changed on one side only would therefore lose that field from the cache.
 */
#include "user_model.h"

using namespace Qt::StringLiterals;

namespace pannel {

namespace {

// Runs before the field reads, so that a wrong top-level type is reported under the record's name:
// an array gives "type error: UserInfo is array, expected object". Null is refused here too.
void requireObject(const Json &json, const char *record)
{
    if (!json.is_object()) {
        throw TypeError(u"type error: "_s + QString::fromLatin1(record) + u" is "_s
                        + QString::fromUtf8(json.type_name()) + u", expected object"_s);
    }
}

// A nested record: null reads as the record of an empty object; another
// type than an object fails.
template<typename Record>
Record readNested(const Json &value, std::string_view name)
{
    // Null is replaced by an empty object before the record sees it, since
    // SubscriptionPlan::fromJson would refuse null itself. The record's own field rules then
    // decide what an absent key means.
    if (value.is_null()) {
        return Record::fromJson(Json::object());
    }
    // Price::fromJson makes no such check of its own, so a "prices" value that is a list or a
    // number is stopped here.
    if (!value.is_object()) {
        // The name is passed with its length because a string_view need not end in a null
        // character.
        throw TypeError(u"type error: "_s + QString::fromUtf8(name.data(), qsizetype(name.size())) + u" is "_s
                        + QString::fromUtf8(value.type_name()) + u", expected object"_s);
    }
    return Record::fromJson(value);
}

// Writes an absent value as an explicit null, so the key is present in the output either way. Zero
// is a value and not an absence: an optional holding 0 is written as 0.
template<typename T>
Json orNull(const std::optional<T> &value)
{
    if (!value) {
        return nullptr;
    }
    // The choice is made at compile time, so the text conversion is compiled only for QString and
    // numbers go to Json directly.
    if constexpr (std::is_same_v<T, QString>) {
        return value->toStdString();
    } else {
        return *value;
    }
}

// Reals are written as reals even when whole (1250.0), as the cache expects.
Json real(double value)
{
    // A double keeps the real type inside Json; passing an integer instead would write 1250 in
    // place of 1250.0.
    return Json(value);
}

} // namespace

UserInfo UserInfo::fromJson(const Json &json)
{
    requireObject(json, "UserInfo");
    // Designated initializers must follow the order in which the struct declares its fields, and
    // they are evaluated in that order. The first field that fails throws, so no partly filled
    // record reaches the caller. A new field needs its place in the struct, here and in toJson.
    return {
        .email = readText(field(json, "email"), "email"),
        .transferEnable = readReal(field(json, "transfer_enable"), "transfer_enable"),
        .lastLoginAt = readOptionalInt(field(json, "last_login_at"), "last_login_at"),
        .createdAt = readInt(field(json, "created_at"), "created_at"),
        .banned = readLooseFlag(field(json, "banned")),
        .autoRenewal = readLooseFlag(field(json, "auto_renewal")),
        .remindExpire = readLooseFlag(field(json, "remind_expire")),
        .remindTraffic = readLooseFlag(field(json, "remind_traffic")),
        .expiredAt = readOptionalInt(field(json, "expired_at"), "expired_at"),
        .balance = readReal(field(json, "balance"), "balance"),
        .commissionBalance = readReal(field(json, "commission_balance"), "commission_balance"),
        .planId = readInt(field(json, "plan_id"), "plan_id"),
        .discount = readOptionalReal(field(json, "discount"), "discount"),
        .commissionRate = readOptionalReal(field(json, "commission_rate"), "commission_rate"),
        .telegramId = readOptionalInt(field(json, "telegram_id"), "telegram_id"),
        .uuid = readText(field(json, "uuid"), "uuid"),
        .avatarUrl = readText(field(json, "avatar_url"), "avatar_url"),
    };
}

Json UserInfo::toJson() const
{
    // A list of pairs that each start with a string becomes a JSON object. The flags go out as
    // booleans whatever form the panel sent them in, and readLooseFlag takes them back from the
    // cache.
    return {
        {"email", email.toStdString()},
        {"transfer_enable", real(transferEnable)},
        {"last_login_at", orNull(lastLoginAt)},
        {"created_at", createdAt},
        {"banned", banned},
        {"auto_renewal", autoRenewal},
        {"remind_expire", remindExpire},
        {"remind_traffic", remindTraffic},
        {"expired_at", orNull(expiredAt)},
        {"balance", real(balance)},
        {"commission_balance", real(commissionBalance)},
        {"plan_id", planId},
        {"discount", orNull(discount)},
        {"commission_rate", orNull(commissionRate)},
        {"telegram_id", orNull(telegramId)},
        {"uuid", uuid.toStdString()},
        {"avatar_url", avatarUrl.toStdString()},
    };
}

// Carries the whole record, e-mail and uuid included, unlike the subscription's text form, which
// drops some fields.
QString UserInfo::toString() const
{
    return u"UserInfo"_s + jsonText(toJson());
}

namespace subscribe {

Price Price::fromJson(const Json &json)
{
    // The lenient reader is given no key name, unlike the readers that report a bad field by name.
    // One odd price therefore does not cost the user the whole plan.
    return {
        .yearly = readLenientReal(field(json, "yearly")),
        .monthly = readLenientReal(field(json, "monthly")),
        .onetime = readLenientReal(field(json, "onetime")),
        .quarterly = readLenientReal(field(json, "quarterly")),
        .twoYearly = readLenientReal(field(json, "two_yearly")),
        .halfYearly = readLenientReal(field(json, "half_yearly")),
        .threeYearly = readLenientReal(field(json, "three_yearly")),
        .resetTraffic = readLenientReal(field(json, "reset_traffic")),
    };
}

Json Price::toJson() const
{
    // Goes through real() for each price, so a whole price such as 10 is written as 10.0.
    return {
        {"yearly", real(yearly)},
        {"monthly", real(monthly)},
        {"onetime", real(onetime)},
        {"quarterly", real(quarterly)},
        {"two_yearly", real(twoYearly)},
        {"half_yearly", real(halfYearly)},
        {"three_yearly", real(threeYearly)},
        {"reset_traffic", real(resetTraffic)},
    };
}

SubscriptionPlan SubscriptionPlan::fromJson(const Json &json)
{
    requireObject(json, "Plan");
    // The flags follow two rules: "sell" is read loosely, while "show" and "renew" are read
    // strictly and name their key on failure. The traffic amount is an integer here, though the
    // account record reads the same key as a real. A failure in the nested prices object, such as
    // a list in its place, fails the plan as well.
    return {
        .id = readInt(field(json, "id"), "id"),
        .groupId = readInt(field(json, "group_id"), "group_id"),
        .transferEnable = readInt(field(json, "transfer_enable"), "transfer_enable"),
        .name = readText(field(json, "name"), "name"),
        .prices = readNested<Price>(field(json, "prices"), "prices"),
        .sell = readLooseFlag(field(json, "sell")),
        .speedLimit = readOptionalInt(field(json, "speed_limit"), "speed_limit"),
        .deviceLimit = readOptionalInt(field(json, "device_limit"), "device_limit"),
        .show = readStrictFlag(field(json, "show"), "show"),
        .sort = readInt(field(json, "sort"), "sort"),
        .renew = readStrictFlag(field(json, "renew"), "renew"),
        .content = readText(field(json, "content"), "content"),
        .resetTrafficMethod = readOptionalInt(field(json, "reset_traffic_method"), "reset_traffic_method"),
        .capacityLimit = readOptionalInt(field(json, "capacity_limit"), "capacity_limit"),
        .createdAt = readInt(field(json, "created_at"), "created_at"),
        .updatedAt = readInt(field(json, "updated_at"), "updated_at"),
    };
}

Json SubscriptionPlan::toJson() const
{
    // The prices are nested as an object under their own key, the shape that readNested expects on
    // the way back. Limits that are not set are written as null, which keeps them apart from a
    // limit of 0.
    return {
        {"id", id},
        {"group_id", groupId},
        {"transfer_enable", transferEnable},
        {"name", name.toStdString()},
        {"prices", prices.toJson()},
        {"sell", sell},
        {"speed_limit", orNull(speedLimit)},
        {"device_limit", orNull(deviceLimit)},
        {"show", show},
        {"sort", sort},
        {"renew", renew},
        {"content", content.toStdString()},
        {"reset_traffic_method", orNull(resetTrafficMethod)},
        {"capacity_limit", orNull(capacityLimit)},
        {"created_at", createdAt},
        {"updated_at", updatedAt},
    };
}

} // namespace subscribe

UserSubscribe UserSubscribe::fromJson(const Json &json)
{
    requireObject(json, "UserSubscribe");
    // The plan is read as part of the subscription, so a bad plan field throws out of this call
    // and the subscription is not built. A null plan goes on as an empty object.
    return {
        .planId = readInt(field(json, "plan_id"), "plan_id"),
        .token = readText(field(json, "token"), "token"),
        .expiredAt = readInt(field(json, "expired_at"), "expired_at"),
        .u = readInt(field(json, "u"), "u"),
        .d = readInt(field(json, "d"), "d"),
        .transferEnable = readInt(field(json, "transfer_enable"), "transfer_enable"),
        .email = readText(field(json, "email"), "email"),
        .uuid = readText(field(json, "uuid"), "uuid"),
        .plan = readNested<subscribe::SubscriptionPlan>(field(json, "plan"), "plan"),
        .subscribeUrl = readText(field(json, "subscribe_url"), "subscribe_url"),
        .resetDay = readInt(field(json, "reset_day"), "reset_day"),
    };
}

Json UserSubscribe::toJson() const
{
    // This is the full form, with the token and the subscription address, because the cached
    // record has to restore them. Text meant for display or logs comes from toString instead.
    return {
        {"plan_id", planId},
        {"token", token.toStdString()},
        {"expired_at", expiredAt},
        {"u", u},
        {"d", d},
        {"transfer_enable", transferEnable},
        {"email", email.toStdString()},
        {"uuid", uuid.toStdString()},
        {"plan", plan.toJson()},
        {"subscribe_url", subscribeUrl.toStdString()},
        {"reset_day", resetDay},
    };
}

QString UserSubscribe::toString() const
{
    // Works on a fresh JSON value, so the erasing leaves the record untouched. A field added to
    // toJson shows up in this text unless it is erased here as well.
    Json shown = toJson();
    shown.erase("token");
    shown.erase("subscribe_url");
    return u"UserSubscribe"_s + jsonText(shown);
}

GuestConfig GuestConfig::fromJson(const Json &json)
{
    requireObject(json, "GuestConfig");
    // The three "is_" settings stay integers instead of becoming booleans, and their reader takes
    // no key name. The two optional texts can be absent, whereas the site key, description and
    // address are read as plain text.
    return {
        .tosUrl = readOptionalText(field(json, "tos_url"), "tos_url"),
        .isEmailVerify = readIntOrZero(field(json, "is_email_verify")),
        .isInviteForce = readIntOrZero(field(json, "is_invite_force")),
        .emailWhitelistSuffix = readTextList(field(json, "email_whitelist_suffix"), "email_whitelist_suffix"),
        .isRecaptcha = readIntOrZero(field(json, "is_recaptcha")),
        .recaptchaSiteKey = readText(field(json, "recaptcha_site_key"), "recaptcha_site_key"),
        .appDescription = readText(field(json, "app_description"), "app_description"),
        .appUrl = readText(field(json, "app_url"), "app_url"),
        .logo = readOptionalText(field(json, "logo"), "logo"),
    };
}

Json GuestConfig::toJson() const
{
    // Starts as an array on purpose: a default Json is null, and with no suffixes to append it
    // would be written as null instead of [].
    Json suffixes = Json::array();
    for (const QString &suffix : emailWhitelistSuffix) {
        suffixes.push_back(suffix.toStdString());
    }
    return {
        {"tos_url", orNull(tosUrl)},
        {"is_email_verify", isEmailVerify},
        {"is_invite_force", isInviteForce},
        {"email_whitelist_suffix", std::move(suffixes)},
        {"is_recaptcha", isRecaptcha},
        {"recaptcha_site_key", recaptchaSiteKey.toStdString()},
        {"app_description", appDescription.toStdString()},
        {"app_url", appUrl.toStdString()},
        {"logo", orNull(logo)},
    };
}

} // namespace pannel
