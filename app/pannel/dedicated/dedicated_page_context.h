#pragma once

#include "pannel/page_seams.h"

namespace pannel::dedicated {

// What a dedicated page model reaches outside itself: the seams every
// account and store page has. The model ends the lifetime when it goes;
// every step after a wait checks it.
using DedicatedPageContext = PageSeams;

} // namespace pannel::dedicated
