#pragma once

namespace mivo {

/// How deep a rule's tree may grow: the root is level 1. A new action goes below the last
/// one of its chain, so long flows are deep trees; the bound sits far above real use and keeps
/// every walk over a tree, and every reader, from recursing without end.
inline constexpr int kRuleMaximumNodeLevels = 256;

/// How deep component values may nest: a scalar is level 1, an array of scalars level 2.
inline constexpr int kRuleMaximumValueLevels = 32;

} // namespace mivo
