#include "heap_release.h"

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

void shareThreadHeaps()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 2);
#endif
}

} // namespace common
