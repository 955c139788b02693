#pragma once

// What the area files of the application controller share; not for use
// outside app/controller/.

#include <QtCore/QString>

#include "enum/enum.h"

namespace core {
class GlobalState;
}

namespace app::controller_parts {

[[nodiscard]] core::GlobalState &state();

// The core status and the transient status message, as both the connect
// step and the reactions to the core's events set them.
void setCoreStatus(CoreStatus status);
void showStatusMessage(const QString &text);

} // namespace app::controller_parts
