#pragma once

// The messages between the application and the proxy core.

#include "models/clash_config.h"
#include "models/generated/core.h"
#include "models/profile.h"
#include "models/result.h"

namespace models {

// The reply code: absent gives success, 0 success, -1 error; any other
// number, or a value that is no number, fails the read.
[[nodiscard]] ResultType readResultCode(const Json &value, const JsonPath &path);

// A provider's subscription block in the core's keys ("Upload", "Download",
// "Total", "Expire"); a missing figure is 0.
[[nodiscard]] SubscriptionInfo subscriptionInfoFormCore(const Json &block, const JsonPath &path);

} // namespace models
