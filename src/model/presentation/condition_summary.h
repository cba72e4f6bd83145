#pragma once

#include "model/document/rule_component_instance.h"
#include "model/document/rule_component_value.h"
#include "model/document/rule_node.h"
#include "model/schema/rule_value_schema.h"

#include <QDateTime>
#include <QString>
#include <optional>

// Plain texts of conditions for the execution log, run statuses and notifications.

namespace mivo {

class RuleComponentCatalog;

/// A condition instance as one line of plain text ("The battery level is less than 20%."),
/// resolved like the editor's sentence against the rule under `root` (absent: common variables
/// only). None when the instance holds no readable condition, its variable is gone, or the
/// sentence is empty. The log passes `redactsValues` so that user content reads "Redacted";
/// `now` dates the default operand of date and time variables.
std::optional<QString> summaryText(const RuleComponentInstance& instance, const RuleNode* root,
                                   const RuleComponentCatalog& catalog, const QDateTime& now,
                                   bool redactsValues);

/// The value a condition saw, as the log shows it: the preview under the variable's schema
/// (text when there is none), "N fields" / "N items" for structures the preview cannot show,
/// and a number followed directly by the schema's unit symbol ("50%").
QString observedSummary(const RuleComponentValue& value, const RuleValueSchema* schema, bool redactsValues);

} // namespace mivo
