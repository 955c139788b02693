/*
 * Stops through qFatal, which does not return, as the declaration's noreturn requires.
 */
#include "common/process_instance.h"

#include <QtCore/QtGlobal>

namespace common {

void missingProcessInstance(const char *serviceName)
{
    qFatal("No %s is installed: start-up, or the test, installs one before it is used", serviceName);
}

} // namespace common
