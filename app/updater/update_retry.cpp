#include "update_retry.h"

namespace updater {

RetryRefreshOutcome retryRefreshOutcome(const AppUpdateInfo &failed, const std::optional<UpdateDecision> &fresh)
{
    using Kind = RetryRefreshOutcome::Kind;
    if (!fresh || fresh->kind == UpdateDecisionKind::error) {
        // Perhaps the network is down: try the known package again.
        return {Kind::retryWithUpdate, failed, std::nullopt};
    }
    if (!fresh->update || fresh->update->build != failed.build) {
        return {Kind::abortRetry, std::nullopt, fresh};
    }
    return {Kind::retryWithUpdate, fresh->update, fresh};
}

} // namespace updater
