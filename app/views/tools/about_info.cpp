#include "about_info.h"

#include "core/global_state.h"

namespace app {

QString AboutInfo::version()
{
    return core::globalState().packageInfo().version;
}

} // namespace app
