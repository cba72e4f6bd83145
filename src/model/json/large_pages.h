#pragma once

#include <cstddef>

namespace mivo {

/// Asks the system to back the buffer with large pages where it can (transparent huge pages):
/// a buffer of tens of megabytes filled once then costs a few hundred page faults instead of
/// thousands, and its reading fewer misses of the address cache. Only advice: nothing changes
/// when the system does not follow it, and small buffers are left alone.
void preferLargePages(void* data, std::size_t bytes);

} // namespace mivo
