#pragma once

#include <QtGlobal>

namespace mivo {

/// The longest text of a rules document (a title, a script, a text to type, a key), in UTF-16
/// code units: a document with a longer one is not read, and none is written. Far above what
/// anyone types or pastes into a rule (a longer script belongs in a file, which a script action
/// reads), and short enough that reading a document costs a small multiple of its size whatever
/// it holds and that a text is laid out quickly where it is shown.
inline constexpr qsizetype kRuleTextLengthLimit = qsizetype(1) << 20;

/// How deep a rule's tree may grow: the root is level 1. A new action goes below the last
/// one of its chain, so long flows are deep trees; the bound sits far above real use and keeps
/// every walk over a tree, and every reader, from recursing without end.
inline constexpr int kRuleMaximumNodeLevels = 256;

/// How deep component values may nest: a scalar is level 1, an array of scalars level 2.
inline constexpr int kRuleMaximumValueLevels = 32;

} // namespace mivo
