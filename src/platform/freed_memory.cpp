#include "platform/freed_memory.h"

#include <atomic>
#include <malloc.h>

namespace mivo {

namespace {

std::atomic<bool> g_configured{false};

} // namespace

void configureAllocatorForLongRunning() {
    ::mallopt(M_ARENA_MAX, kMostParallelWorkThreads + 1);
    g_configured.store(true, std::memory_order_relaxed);
}

bool allocatorConfiguredForLongRunning() { return g_configured.load(std::memory_order_relaxed); }

void returnFreedMemory() {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator holds the heap: glibc's arenas are not in use, and trimming them
    // from one thread while another allocates has crashed the sanitized build.
#else
    ::malloc_trim(0);
#endif
}

} // namespace mivo
