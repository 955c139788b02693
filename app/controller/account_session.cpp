// The account side of the controller: the session cleared at sign-out and
// the link the process-wide state calls through.
#include "controller.h"
#include "core/global_state.h"
#include "pannel/user_state.h"

namespace app {

void AppController::clearUserSession()
{
    pannel::clearAccountState();
}

core::AppControllerLink AppController::link()
{
    core::AppControllerLink link;
    link.clearUserSession = [this]() -> QCoro::Task<void> {
        clearUserSession();
        co_return;
    };
    return link;
}

} // namespace app
