#include "support_unread_state.h"

#include "pannel/support/support_unread_notifier.h"

namespace app {

SupportUnreadState::SupportUnreadState(QObject *parent)
    : QObject(parent), _unread(this, &SupportUnreadState::unreadChanged, pannel::support::supportUnreadProvider)
{ }

} // namespace app
