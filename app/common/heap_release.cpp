/*
 * Trims glibc's heaps at once or after a quiet delay, where each new call restarts the one shared
 * timer, and caps the arenas that threads use.
 */
#include "heap_release.h"

#include "scheduler.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace common {

void releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void releaseFreedMemorySoon()
{
    static Timer pending;
    if (pending) {
        pending->cancel();
    }
    pending = scheduler().singleShot(freedMemorySettleTime, [] { releaseFreedMemory(); });
}

void shareThreadHeaps()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 2);
#endif
}

} // namespace common
