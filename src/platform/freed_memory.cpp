#include "platform/freed_memory.h"

#include <malloc.h>

namespace mivo {

void configureAllocatorForLongRunning() { ::mallopt(M_ARENA_MAX, 1); }

void returnFreedMemory() { ::malloc_trim(0); }

} // namespace mivo
