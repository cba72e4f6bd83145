#pragma once

#include <QtGlobal>

namespace mivo {

/// The longest text of a rules document (a title, a script, a text to type, a key), in UTF-16
/// code units: a document with a longer one is not read, and none is written. Far above what
/// anyone types or pastes into a rule (a longer script belongs in a file, which a script action
/// reads), and short enough that reading a document costs a small multiple of its size whatever
/// it holds and that a text is laid out quickly where it is shown.
inline constexpr qsizetype kRuleTextLengthLimit = qsizetype(1) << 20;

/// The most values (strings, numbers, literals, arrays, objects) a rules document of `bytes`
/// bytes may hold: one for every kRuleBytesPerValue bytes on the whole, and a few thousand in any
/// document. A document with more is not read. Mivo writes one value for every 20 bytes or more
/// (about 30 on the whole), and a rules file without any white space holds one for every 17; each
/// value read costs a node of the reader's (28 bytes) and what it is decoded into, so that with
/// this bound the nodes held take at most twice the document's size, where `[0,0,...]` would
/// otherwise take 14 times.
inline constexpr qsizetype kRuleBytesPerValue = 14;
inline constexpr qsizetype ruleDocumentValueLimit(qsizetype bytes) {
    return bytes / kRuleBytesPerValue + 4096;
}

/// How deep a rule's tree may grow: the root is level 1. A new action goes below the last
/// one of its chain, so long flows are deep trees; the bound sits far above real use and keeps
/// every walk over a tree, and every reader, from recursing without end.
inline constexpr int kRuleMaximumNodeLevels = 256;

/// How deep component values may nest: a scalar is level 1, an array of scalars level 2.
inline constexpr int kRuleMaximumValueLevels = 32;

} // namespace mivo
