#include "platform/Allocator.h"

#include <cstdlib>  // defines __GLIBC__ on the C library that has it

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void releaseFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace platform
