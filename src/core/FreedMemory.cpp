/*
 * Wraps glibc's heap controls; with another C library the direct calls do nothing, while the pool
 * task still starts.
 */
#include "core/FreedMemory.h"

#include <QThreadPool>

#ifdef __GLIBC__
#include <malloc.h>
#endif

void releaseFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

void mapLargeBlocksApart()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, kSeparateBlockBytes);
#endif
}

void releaseFreedMemorySoon()
{
    QThreadPool::globalInstance()->start(releaseFreedMemory);
}
