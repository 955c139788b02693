/*
 * Reads the panel's JSON into the store's records and writes a plan back to JSON. Each fromJson
 * picks its fields by key and hands them to small readers; a TypeError thrown for a field leaves
 * through fromJson, so the caller gets no half-read record. An order reads its nested plan through
 * OrderPlan, while Plan stands alone. Plan's toJson and fromJson form a pair: a key changed in one
 * needs the same change in the other.
 */
#include "order_model.h"

#include <type_traits>

#include "l10n/l10n.h"
#include "pannel/html_text.h"

using namespace Qt::StringLiterals;

namespace pannel::store {

namespace {

// A JSON integer; anything else none.
std::optional<qint64> integerOrNone(const Json &value)
{
    // The test goes by the JSON type, not the value: 3 gives 3 and 0 gives 0, while 3.0 and "3"
    // give none. For device_limit this matters, since none means unlimited.
    return value.is_number_integer() ? std::optional<qint64>(readIntOrZero(value)) : std::nullopt;
}

// The description: null or absent as "", any other non-text fails; then the
// plain text of the trimmed HTML, none when empty.
std::optional<QString> readContent(const Json &value)
{
    const QString text = htmlBodyText(readText(value, "content").trimmed());
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// A present value as itself, none as null.
template<typename T>
Json optionalJson(const std::optional<T> &value)
{
    if (!value) {
        return Json();
    }
    // Chosen at compile time, because a number has no toStdString and the text branch would not
    // compile for it.
    if constexpr (std::is_same_v<T, QString>) {
        return Json(value->toStdString());
    } else {
        return Json(*value);
    }
}

} // namespace

OrderPlan OrderPlan::fromJson(const Json &json)
{
    // A name of another type becomes an empty string instead of failing the order, so code that
    // shows the plan must expect an empty name.
    const Json &name = field(json, "name");
    return {
        .id = asIntOrNull(field(json, "id")),
        .name = name.is_string() ? readText(name, "name") : QString(),
        .onetimePrice = readOptionalReal(field(json, "onetime_price"), "onetime_price"),
        .content = readOptionalText(field(json, "content"), "content"),
    };
}

Order Order::fromJson(const Json &json)
{
    const Json &plan = field(json, "plan");
    // Null means an order without a plan and is kept as none. A list in its place throws "type
    // error: plan is array, expected object" and fails the order.
    if (!plan.is_null() && !plan.is_object()) {
        throw TypeError(u"type error: plan is "_s + QString::fromUtf8(plan.type_name()) + u", expected object"_s);
    }
    return {
        .planId = readOptionalInt(field(json, "plan_id"), "plan_id"),
        .tradeNo = readOptionalText(field(json, "trade_no"), "trade_no"),
        .totalAmount = readOptionalReal(field(json, "total_amount"), "total_amount"),
        .period = readOptionalText(field(json, "period"), "period"),
        .status = readOptionalInt(field(json, "status"), "status"),
        .type = asIntOrNull(field(json, "type")),
        .createdAt = readOptionalInt(field(json, "created_at"), "created_at"),
        .plan = plan.is_null() ? std::nullopt : std::optional<OrderPlan>(OrderPlan::fromJson(plan)),
    };
}

Plan Plan::fromJson(const Json &json)
{
    const Json &name = field(json, "name");
    const Json &transfer = field(json, "transfer_enable");
    // For sale unless the key is there with anything but true or 1.
    const bool sell = !json.is_object() || !json.contains("sell") || readLooseFlag(field(json, "sell"));
    const auto price = [&json](const char *key) { return readOptionalReal(field(json, key), key); };
    // A plan whose name is not text gets the localised word for unknown here, at reading time;
    // toJson then writes that word out as the plan's name.
    return {
        .id = readIntOrZero(field(json, "id")),
        .groupId = readIntOrZero(field(json, "group_id")),
        .transferEnable = transfer.is_number() ? transfer.get<double>() : 0.0,
        .name = name.is_string() ? readText(name, "name") : l10n::appLocalizations().unknown(),
        .speedLimit = readIntOrZero(field(json, "speed_limit")),
        .show = readLooseFlag(field(json, "show")),
        .sell = sell,
        .sort = readIntOrZero(field(json, "sort")),
        .deviceLimit = integerOrNone(field(json, "device_limit")),
        .resetPrice = price("reset_price"),
        .content = readContent(field(json, "content")),
        .onetimePrice = price("onetime_price"),
        .monthPrice = price("month_price"),
        .quarterPrice = price("quarter_price"),
        .halfYearPrice = price("half_year_price"),
        .yearPrice = price("year_price"),
        .twoYearPrice = price("two_year_price"),
        .threeYearPrice = price("three_year_price"),
        .createdAt = integerOrNone(field(json, "created_at")),
        .updatedAt = integerOrNone(field(json, "updated_at")),
    };
}

Json Plan::toJson() const
{
    Json json = Json::object();
    json["id"] = id;
    json["group_id"] = groupId;
    json["transfer_enable"] = transferEnable;
    json["name"] = name.toStdString();
    json["speed_limit"] = speedLimit;
    json["show"] = show;
    // Written even when false: fromJson takes a missing key as for sale, so leaving it out would
    // put the plan back on sale.
    json["sell"] = sell;
    json["sort"] = sort;
    json["device_limit"] = optionalJson(deviceLimit);
    json["reset_price"] = optionalJson(resetPrice);
    // The description is kept as plain text and read as HTML: written back
    // escaped, so a "<" or "&" of the text reads as itself again.
    json["content"] = content ? Json(content->toHtmlEscaped().toStdString()) : Json(nullptr);
    // A missing price goes out as null and not as 0, because a present price means that the period
    // is offered.
    json["onetime_price"] = optionalJson(onetimePrice);
    json["month_price"] = optionalJson(monthPrice);
    json["quarter_price"] = optionalJson(quarterPrice);
    json["half_year_price"] = optionalJson(halfYearPrice);
    json["year_price"] = optionalJson(yearPrice);
    json["two_year_price"] = optionalJson(twoYearPrice);
    json["three_year_price"] = optionalJson(threeYearPrice);
    json["created_at"] = optionalJson(createdAt);
    json["updated_at"] = optionalJson(updatedAt);
    return json;
}

} // namespace pannel::store
