#pragma once

namespace mivo {

/// The allocator's settings for a long-running process, made at start before any thread: each
/// arena gives back its free top past a fixed 1 MiB, and blocks of 4 MiB or more get mappings of
/// their own. glibc's default gives back the free top of a thread's arena only once it outgrows
/// a bound that rises with the biggest block freed so far. Each thread keeps an arena of its own
/// (glibc's default number of arenas): a single arena for all threads keeps the least, but made
/// every allocation of the parallel work take its lock, and loading 10,000 rules on 7 cores took
/// four times the CPU and the time, most of it waiting.
void configureAllocatorForLongRunning();

/// Whether configureAllocatorForLongRunning has run.
bool allocatorConfiguredForLongRunning();

/// Gives the memory that freed allocations left in the allocator's arenas back to the system
/// (glibc's malloc_trim). Blocking for a few milliseconds on a large heap: called on a worker
/// thread once a piece of work that allocated much has ended, never on the main thread.
void returnFreedMemory();

} // namespace mivo
