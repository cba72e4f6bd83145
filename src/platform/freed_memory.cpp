#include "platform/freed_memory.h"

#include <malloc.h>

namespace mivo {

void returnFreedMemory() { ::malloc_trim(0); }

} // namespace mivo
