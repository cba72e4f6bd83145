#pragma once

#include "engine/status/rule_execution_inspection.h"
#include "engine/status/rule_execution_status.h"
#include "ui/logs/rule_execution_status_presentation.h"

#include <QStringList>
#include <QUuid>
#include <optional>

namespace mivo {

/// What the editor header's status button shows of a rule's current or last run: its line, its
/// symbol and its tooltip. Main thread (date texts read the user's locale).
struct RuleExecutionStatusButtonContent {
    /// The run a click inspects and opens in the log window.
    QUuid executionID{};
    RuleExecutionStatusPresentation presentation;
    /// False while the editor inspects this rule: the symbol stands alone.
    bool showsText = true;
    /// The tooltip's lines, in order.
    QStringList tooltipLines{};

    QString symbolName() const { return mivo::symbolName(presentation.key, presentation.symbolStyle); }
    QString tooltipText() const { return tooltipLines.join(u'\n'); }
};

/// The button's content for the rule's status; none while the rule has no run to report.
/// `isInspectionAvailable` is whether a click also inspects the run (the rule has no error).
std::optional<RuleExecutionStatusButtonContent>
ruleExecutionStatusButtonContent(const QUuid& ruleID, const std::optional<RuleExecutionStatus>& status,
                                 bool isInspectionAvailable,
                                 const std::optional<RuleExecutionInspection>& inspection);

} // namespace mivo
