#pragma once

namespace mivo {

/// The most threads that the rules' parallel work (forEachRunInParallel) keeps busy.
inline constexpr int kMostParallelWorkThreads = 8;

/// The allocator's settings for a long-running process, made at start before any thread: at most
/// one arena for each of the parallel work's threads and one more, each giving back its free top
/// past a fixed 1 MiB. glibc's default, eight arenas a core, lets every pool and helper thread
/// keep an arena of its own, and gives back the free top of such an arena only once it outgrows
/// a bound that rises with the biggest block freed so far.
/// A single arena for all threads keeps the least, but made every allocation of the parallel work
/// take its lock: loading 10,000 rules on 7 cores took four times the CPU and the time, most of
/// it waiting.
void configureAllocatorForLongRunning();

/// Whether configureAllocatorForLongRunning has run.
bool allocatorConfiguredForLongRunning();

/// Gives the memory that freed allocations left in the allocator's arenas back to the system
/// (glibc's malloc_trim). Blocking for a few milliseconds on a large heap: called on a worker
/// thread once a piece of work that allocated much has ended, never on the main thread.
void returnFreedMemory();

} // namespace mivo
