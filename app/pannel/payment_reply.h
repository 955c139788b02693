#pragma once

#include <QtCore/QString>

#include "pannel/panel_json.h"

namespace pannel {

// What the panel answers to an order's checkout ({"type", "data"}): paid at
// once (type -1 with data true: the balance covered it), a gateway's page to
// open (type 1 with a text that is not empty), or neither.
struct PaymentReply
{
    enum class Kind {
        paid,
        gateway,
        unknown
    };

    Kind kind = Kind::unknown;
    // The gateway's page, as the panel gave it (not yet checked as a web
    // address); empty unless the kind is gateway.
    QString gatewayAddress;

    bool operator==(const PaymentReply &) const = default;
};

// Reads a checkout reply; anything not of the two known shapes (not an
// object, a key missing, another type or value) reads as unknown.
[[nodiscard]] PaymentReply readPaymentReply(const Json &reply);

} // namespace pannel
