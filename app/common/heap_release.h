#pragma once

#include <chrono>

#include "qel_export.h"

namespace common {

// Hands the heap's free pages back to the system. The C library keeps what
// a large piece of work freed (a profile's trees, the start's scratch) as
// its own, counted against the process, and gives it back only at the top
// of each heap; this returns every whole free page of every heap. Costs a
// walk of the free lists: call it after such work, off the event loop where
// the heap is large. Does nothing where the C library has no such call.
void releaseFreedMemory();

// As releaseFreedMemory, once `settle` has passed without another call: after
// a piece of work whose last frees follow it by a moment (a page's items
// deleted later, the sort after a test). On the main thread.
inline constexpr std::chrono::seconds freedMemorySettleTime{2};
QEL_EXPORT void releaseFreedMemorySoon();

// Before any thread starts: the threads share one heap beside the main one
// instead of one each, whose partly used pages would all stay resident.
// Does nothing where the C library has no such setting.
QEL_EXPORT void shareThreadHeaps();

} // namespace common
