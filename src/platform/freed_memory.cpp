#include "platform/freed_memory.h"

#include <atomic>
#include <malloc.h>

namespace mivo {

namespace {

std::atomic<bool> g_oneArena{false};

} // namespace

void configureAllocatorForLongRunning() {
    ::mallopt(M_ARENA_MAX, 1);
    g_oneArena.store(true, std::memory_order_relaxed);
}

bool allocatesFromOneArena() { return g_oneArena.load(std::memory_order_relaxed); }

void returnFreedMemory() {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator holds the heap: glibc's arenas are not in use, and trimming them
    // from one thread while another allocates has crashed the sanitized build.
#else
    ::malloc_trim(0);
#endif
}

} // namespace mivo
