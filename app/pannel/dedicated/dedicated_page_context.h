#pragma once

#include <memory>

#include <QtCore/QString>

#include "pannel/payment_seams.h"

namespace pannel::dedicated {

// What a dedicated page model reaches outside itself: the navigator of its
// window, the dialogs, and whether the page is still shown. The model ends
// the lifetime when it goes; every step after a wait checks it.
struct DedicatedPageContext
{
    std::shared_ptr<Navigator> navigator;
    std::shared_ptr<DialogService> dialogs;
    PageLifetime page;
};

} // namespace pannel::dedicated
