#include "platform/freed_memory.h"

#include <malloc.h>

namespace mivo {

void configureAllocatorForLongRunning() { ::mallopt(M_ARENA_MAX, 1); }

void returnFreedMemory() {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator holds the heap: glibc's arenas are not in use, and trimming them
    // from one thread while another allocates has crashed the sanitized build.
#else
    ::malloc_trim(0);
#endif
}

} // namespace mivo
