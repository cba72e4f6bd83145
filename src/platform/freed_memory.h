#pragma once

namespace mivo {

/// The allocator's settings for a long-running process, made at start before any thread: every
/// thread allocates from the one main arena. glibc gives a thread of its own an arena of its
/// own, and gives back the free top of such an arena only once it outgrows a bound that rises
/// with the biggest block freed so far; the main arena's free memory all goes back when asked
/// (returnFreedMemory).
void configureAllocatorForLongRunning();

/// Whether configureAllocatorForLongRunning has run: every allocation then takes the one arena's
/// lock, which bounds how many threads allocating work can keep busy.
bool allocatesFromOneArena();

/// Gives the memory that freed allocations left in the allocator's arenas back to the system
/// (glibc's malloc_trim). Blocking for a few milliseconds on a large heap: called on a worker
/// thread once a piece of work that allocated much has ended, never on the main thread.
void returnFreedMemory();

} // namespace mivo
