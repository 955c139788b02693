/*
 * Sorts a checkout reply into paid, gateway or unknown, testing the JSON kind of each value before
 * it is read as that kind.
 */
#include "payment_reply.h"

namespace pannel {

PaymentReply readPaymentReply(const Json &reply)
{
    const bool complete = reply.is_object() && reply.contains("type") && reply.contains("data");
    if (!complete) {
        return {};
    }
    const Json &type = reply["type"];
    const Json &data = reply["data"];
    // Compared as a double, so -1 and -1.0 both match; type -1 with data false falls through to
    // unknown.
    if (type.is_number() && type.get<double>() == -1 && data.is_boolean() && data.get<bool>()) {
        return {.kind = PaymentReply::Kind::paid, .gatewayAddress = {}};
    }
    if (type.is_number() && type.get<double>() == 1 && data.is_string() && !data.get<std::string>().empty()) {
        return {.kind = PaymentReply::Kind::gateway, .gatewayAddress = QString::fromStdString(data.get<std::string>())};
    }
    return {};
}

} // namespace pannel
