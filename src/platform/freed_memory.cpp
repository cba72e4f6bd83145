#include "platform/freed_memory.h"

#include <atomic>
#include <malloc.h>

namespace mivo {

namespace {

std::atomic<bool> g_configured{false};

} // namespace

void configureAllocatorForLongRunning() {
    ::mallopt(M_ARENA_MAX, kMostParallelWorkThreads + 1);
    // A fixed bound on the free top an arena keeps: glibc's own rises with the biggest block
    // freed so far, up to 64 MiB, and a download's or a capture's buffers freed on a pool
    // thread left that much in its arena (15-21 MiB more 60 s after use than with one arena;
    // 0.4 MiB with this bound). Fixing it also gives every block of 128 KiB or more a mapping
    // of its own, returned when it is freed.
    constexpr int kFreeTopKept = 1024 * 1024;
    ::mallopt(M_TRIM_THRESHOLD, kFreeTopKept);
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
