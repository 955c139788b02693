#include "account_pages_models.h"

#include "pannel/dedicated/dedicated_constants.h"

namespace app {

void FaqPageModel::contactSupport() const
{
    const pannel::PageSeams seams = _context ? _context->seams() : pannel::PageSeams{};
    if (seams.navigator) {
        seams.navigator->push(pannel::dedicated::routes::supportChatPage);
    }
}

} // namespace app
