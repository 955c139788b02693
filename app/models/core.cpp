/*
 * Turns the core's raw replies into application values: a numeric code into a result type, a
 * subscription block into its record, and a finished reply into a Result carrying either its data
 * or an error text.
 */
#include "models/core.h"

namespace models {

ResultType readResultCode(const Json &value, const JsonPath &path)
{
    const qint64 code = JsonCodec<qint64>::read(value, path);
    if (code == 0) {
        return ResultType::success;
    }
    if (code == -1) {
        return ResultType::error;
    }
    path.fail("unknown result code " + std::to_string(code) + "; supported values: 0, -1");
}

SubscriptionInfo subscriptionInfoFormCore(const Json &block, const JsonPath &path)
{
    json_detail::expectObject(block, path);
    // The key is added to the path, so a figure that fails to read is reported under its own name.
    const auto figure = [&](std::string_view key) -> qint64 {
        const Json *value = json_detail::member(block, key);
        return value ? JsonCodec<qint64>::read(*value, JsonPath(path, key)) : 0;
    };
    return SubscriptionInfo({
        .upload = figure("Upload"),
        .download = figure("Download"),
        .total = figure("Total"),
        .expire = figure("Expire"),
    });
}

Result<JsonValue> ActionResult::toResult() const
{
    if (_code == ResultType::success) {
        return Result<JsonValue>(_data, ResultType::success, QString());
    }
    if (!_data) {
        return Result<JsonValue>::error(QStringLiteral("null"));
    }
    const Json &data = _data->json();
    // String data is taken as its bare text, without JSON quotes; other kinds go through toString.
    return Result<JsonValue>::error(data.is_string() ? QString::fromStdString(data.get<std::string>())
                                                     : _data->toString());
}

} // namespace models
