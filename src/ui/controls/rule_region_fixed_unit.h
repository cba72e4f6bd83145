#pragma once

namespace mivo {

/// The unit a region editor shows fixed sizes and positions in.
enum class RuleRegionFixedUnit { pixels, points };

} // namespace mivo
