#include "platform/local_time_zone.h"

#include <atomic>

namespace mivo {

namespace {

std::atomic<quint64> g_localTimeZoneGeneration{0};

} // namespace

quint64 localTimeZoneGeneration() { return g_localTimeZoneGeneration.load(std::memory_order_acquire); }

void noteLocalTimeZoneChanged() { g_localTimeZoneGeneration.fetch_add(1, std::memory_order_acq_rel); }

} // namespace mivo
