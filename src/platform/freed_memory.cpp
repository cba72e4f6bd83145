#include "platform/freed_memory.h"

#include <atomic>
#include <malloc.h>

namespace mivo {

namespace {

std::atomic<bool> g_configured{false};

} // namespace

void configureAllocatorForLongRunning() {
    // A fixed bound on the free top an arena keeps: glibc's own rises with the biggest block
    // freed so far, up to 64 MiB, and a download's or a capture's buffers freed on a pool
    // thread left that much in its arena (15-21 MiB more 60 s after use than with one arena;
    // 0.4 MiB with this bound).
    constexpr int kFreeTopKept = 1024 * 1024;
    ::mallopt(M_TRIM_THRESHOLD, kFreeTopKept);
    // Fixing the bound also fixes the size from which a block gets a mapping of its own, at
    // 128 KiB: the rules file's larger vectors then cost a mapping, its page faults and its
    // unmapping each. Blocks below 4 MiB come from the arenas instead (5 ms less CPU of the
    // 10,000-rule load on 7 cores); what they leave is given back with the free top or by
    // returnFreedMemory.
    constexpr int kOwnMappingFrom = 4 * 1024 * 1024;
    ::mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom);
    // The number of arenas stays glibc's (eight a core), more than the threads Mivo runs: with
    // fewer, threads of the rules' parallel work shared arenas with each other and with the rest,
    // and waited on their locks (exec to armed with 10,000 rules on 7 cores: 420-430 ms of CPU
    // with 9 arenas, 370 with one a thread, against 340 on 2 cores).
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
