#pragma once

namespace mivo {

/// Gives the memory that freed allocations left in the allocator's arenas back to the system
/// (every thread's arena, glibc's malloc_trim). Blocking for a few milliseconds on a large heap:
/// called on a worker thread once a piece of work that allocated much has ended, never on the
/// main thread.
void returnFreedMemory();

} // namespace mivo
