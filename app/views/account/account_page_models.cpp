/*
 * Takes a page context's seams, or default-made ones for a null context.
 */
#include "account_page_models.h"

namespace app {

pannel::PageSeams seamsOf(const PageContext *context)
{
    return context ? context->seams() : pannel::PageSeams{};
}

} // namespace app
