#pragma once

namespace common {

// Hands the heap's free pages back to the system. The C library keeps what
// a large piece of work freed (a profile's trees, the start's scratch) as
// its own, counted against the process, and gives it back only at the top
// of each heap; this returns every whole free page of every heap. Costs a
// walk of the free lists: call it after such work, off the event loop where
// the heap is large. Does nothing where the C library has no such call.
void releaseFreedMemory();

} // namespace common
