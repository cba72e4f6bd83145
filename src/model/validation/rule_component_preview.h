#pragma once

#include "model/document/rule_component_instance.h"
#include "model/presentation/rule_component_description.h"
#include "model/schema/value_formatting.h"
#include "model/validation/rule_draft_validator.h"
#include "shared/rule_shortcut_catalog_snapshot.h"

#include <QDateTime>
#include <QList>

// What a node card shows for one instance. Besides building the preview, three fixed
// adjustments make particular sentences read well on a card: optional clauses left out while
// they are not set, no final full stop, and the words one action adds at its end.

namespace mivo {

struct RuleNode;

/// What the canvas holds while it draws the cards of a rule.
struct RuleComponentPreviewContext {
    const RuleComponentCatalog& catalog;
    const RuleValueDisplayContext& displayContext;
    /// Normally `firstUnsatisfiedPermission` of the permission cache.
    RuleUnsatisfiedPermission unsatisfiedPermission;
    RuleShortcutCatalogSnapshot shortcuts{};
    /// Dates the default operands of date and time conditions.
    QDateTime now;
};

/// The card row of one instance of a node of `kind` in the rule under `root` (none outside a
/// rule): its sentence, with the tokens marked configured or not and the whole row marked when
/// the instance would not pass validation; or one line of text for a component the catalogue
/// cannot show (unknown, unsupported, deprecated) and for a condition whose variable is gone.
RuleComponentPreviewPresentation previewPresentation(const RuleComponentInstance& instance,
                                                     RuleComponentKind kind, const RuleNode* root,
                                                     const RuleComponentPreviewContext& context);

/// The descriptor with its segments adjusted for the instance; every other field unchanged.
/// The show-text-or-image action drops its "keep on top" clause unless it is on; the script
/// actions drop their inputs slot (and the words that introduce it) while no input is given.
RuleComponentPresentationDescriptor adjustedDescriptor(const RuleComponentInstance& instance,
                                                       RuleComponentPresentationDescriptor descriptor);

/// The parts without a final full stop; a last text part that was only the stop goes.
QList<RuleComponentDescriptionPart> removingTrailingPeriod(QList<RuleComponentDescriptionPart> parts);

/// The parts with the words an action adds after its sentence ("as an image" for setting the
/// clipboard to an image).
QList<RuleComponentDescriptionPart> appendingInstanceSuffix(const RuleComponentInstance& instance,
                                                            QList<RuleComponentDescriptionPart> parts);

} // namespace mivo
