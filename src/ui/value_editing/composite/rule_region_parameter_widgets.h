#pragma once

#include "ui/value_editing/rule_inline_part_slot.h"

namespace mivo {

/// The controls of a `regionPosition` and a `regionSize` part: the region editors over the
/// parameter's value, decoded on every read and written back whole on every change, in the
/// part's unit. Without a clock the slot has no widget.
RuleInlinePartSlot makeRegionPositionSlot(const RuleComponentInlineEditorPart& part,
                                          const RuleComponentEditorPresentationContext& context,
                                          const RuleInlineControlServices& services);
RuleInlinePartSlot makeRegionSizeSlot(const RuleComponentInlineEditorPart& part,
                                      const RuleComponentEditorPresentationContext& context,
                                      const RuleInlineControlServices& services);

} // namespace mivo
