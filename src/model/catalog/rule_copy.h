#pragma once

#include "model/document/automation_rule.h"

#include <QString>

namespace mivo {

class Clock;
class RuleComponentCatalog;

/// A copy of `source` that can live beside it in the same rules file: new rule, node and
/// instance ids, with every reference into the tree (producer ids, Custom Variable keys, the
/// keys of conditions testing those variables) moved to the copy's own nodes and instances.
/// References to anything outside the tree stay as they are.
///
/// The copy belongs to no group and has no sidebar orders; placing it is the caller's job.
/// Instances of components the catalogue knows are completed with their defaults, factory
/// defaults included. `createdAt` and `updatedAt` are read from the clock in whole seconds.
/// `source` is not changed. Never fails.
AutomationRule duplicateRule(const AutomationRule& source, const QString& title, bool isEnabled,
                             const RuleComponentCatalog& catalog, const Clock& clock);

} // namespace mivo
