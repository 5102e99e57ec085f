/*
 * Asks glibc to return free heap memory; elsewhere the body is empty.
 */
#include "core/HeapTrim.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void trimHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
