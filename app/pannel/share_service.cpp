/*
 * Supplies the fallback, which reports the missing share service and returns no instance.
 */
#include "share_service.h"

namespace pannel {

ShareService &ShareService::fallbackInstance()
{
    common::missingProcessInstance("share service");
}

} // namespace pannel
