/*
 * Matches a single result status, case-sensitively; other statuses leave retries on.
 */
#include "updater_failure_policy.h"

namespace updater {

bool stopsAutoRetry(const QString &status)
{
    return status == QLatin1String("unhealthy_rolled_back");
}

} // namespace updater
