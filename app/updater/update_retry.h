#pragma once

#include <optional>

#include "updater/update_models.h"

namespace updater {

// After a failed download and "Retry": download again (the release to use
// and the fresh decision, if any), or give up because the fresh decision no
// longer offers the failed build.
struct RetryRefreshOutcome
{
    enum class Kind {
        retryWithUpdate,
        abortRetry
    };

    Kind kind = Kind::retryWithUpdate;
    std::optional<AppUpdateInfo> update;
    std::optional<UpdateDecision> decision;

    bool operator==(const RetryRefreshOutcome &) const = default;
};

[[nodiscard]] RetryRefreshOutcome retryRefreshOutcome(const AppUpdateInfo &failed,
                                                      const std::optional<UpdateDecision> &fresh);

} // namespace updater
