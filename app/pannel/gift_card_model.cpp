/*
 * Turns the panel's gift card JSON into typed records. The check and redeem results read their own
 * fields and pass the nested reward object to GiftCardRewards::fromJson, so rewards are read the
 * same way in both. The panel_json readers decide how strictly each value is taken.
 */
#include "gift_card_model.h"

namespace pannel {

GiftCardRewards GiftCardRewards::fromJson(const Json &json)
{
    // A value that is not an object is replaced by an empty one, so the lookups below find no
    // fields.
    const Json &object = objectOrEmpty(json);
    return {
        .balance = readWholeNumber(field(object, "balance")),
        .expireDays = readWholeNumber(field(object, "expire_days")),
        .transferEnable = readWholeNumber(field(object, "transfer_enable")),
        .deviceLimit = readWholeNumber(field(object, "device_limit")),
        .resetPackage = readLooseFlag(field(object, "reset_package")),
        .planId = readTruncatedNumber(field(object, "plan_id")),
        .planValidityDays = readWholeNumber(field(object, "plan_validity_days")),
    };
}

GiftCardCheckResult GiftCardCheckResult::fromJson(const Json &json)
{
    const Json &object = objectOrEmpty(json);
    // Every level is guarded separately: with "code_info" missing, "template" is looked up in an
    // empty object, and templ ends up empty too.
    const Json &templ = objectOrEmpty(field(objectOrEmpty(field(object, "code_info")), "template"));
    // Read for its type only: an ill-typed one fails like any text.
    (void)readText(field(templ, "type_name"), "type_name");
    return {
        .name = readText(field(templ, "name"), "name"),
        .description = readText(field(templ, "description"), "description"),
        .canRedeem = readTrueOnly(field(object, "can_redeem")),
        .reason = readNonEmptyText(field(object, "reason")),
        .rewardPreview = GiftCardRewards::fromJson(field(object, "reward_preview")),
    };
}

GiftCardRedeemResult GiftCardRedeemResult::fromJson(const Json &json)
{
    const Json &object = objectOrEmpty(json);
    return {
        .templateName = readText(field(object, "template_name"), "template_name"),
        .rewards = GiftCardRewards::fromJson(field(object, "rewards")),
    };
}

} // namespace pannel
