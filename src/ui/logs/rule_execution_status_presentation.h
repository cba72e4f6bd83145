#pragma once

#include "engine/records/rule_execution_item_status.h"
#include "engine/records/rule_execution_outcome.h"
#include "engine/records/rule_logger_reason.h"
#include "engine/status/rule_execution_activity_phase.h"
#include "engine/status/rule_execution_duration_unit.h"
#include "model/configurations/rule_raw_values.h"
#include "model/document/rule_enumerations.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <optional>

namespace mivo {

struct AppPalette;

// The one vocabulary in which the interface shows how a rule's runs and their steps stand:
// a status key, a ready-to-show text in the user's language and a symbol style, with the
// symbol and palette colour of every key. Pure functions of their arguments and the interface
// language; texts come from the "ExecutionLogs" table, a translation whose placeholders differ
// from the English text's is ignored. Main thread (the date texts read the user's locale).

/// How a run or a step is shown.
enum class RuleExecutionStatusKey {
    idle,
    disabled,
    running,
    delaying,
    waitingUntil,
    succeeded,
    completedWithErrors,
    stopped,
    cancelled,
    skipped,
    notReached,
    failed,
};

template <> struct RuleRawValues<RuleExecutionStatusKey> {
    static constexpr std::pair<RuleExecutionStatusKey, const char*> cases[] = {
        {RuleExecutionStatusKey::idle, "idle"},
        {RuleExecutionStatusKey::disabled, "disabled"},
        {RuleExecutionStatusKey::running, "running"},
        {RuleExecutionStatusKey::delaying, "delaying"},
        {RuleExecutionStatusKey::waitingUntil, "waiting_until"},
        {RuleExecutionStatusKey::succeeded, "succeeded"},
        {RuleExecutionStatusKey::completedWithErrors, "completed_with_errors"},
        {RuleExecutionStatusKey::stopped, "stopped"},
        {RuleExecutionStatusKey::cancelled, "cancelled"},
        {RuleExecutionStatusKey::skipped, "skipped"},
        {RuleExecutionStatusKey::notReached, "not_reached"},
        {RuleExecutionStatusKey::failed, "failed"},
    };
};

/// The symbol weight of a status: a step of a node (lighter marks; an unreached trigger reads
/// as a slashed circle), or a whole run or rule.
class RuleExecutionStatusSymbolStyle final {
public:
    static RuleExecutionStatusSymbolStyle standard() { return RuleExecutionStatusSymbolStyle(std::nullopt); }
    static RuleExecutionStatusSymbolStyle item(RuleNodeKind kind) {
        return RuleExecutionStatusSymbolStyle(kind);
    }

    bool isStandard() const { return !m_itemKind; }
    /// The node kind of an item style; none for the standard style.
    const std::optional<RuleNodeKind>& itemKind() const { return m_itemKind; }

    friend bool operator==(const RuleExecutionStatusSymbolStyle&,
                           const RuleExecutionStatusSymbolStyle&) = default;

private:
    explicit RuleExecutionStatusSymbolStyle(std::optional<RuleNodeKind> kind)
        : m_itemKind(kind) {}

    std::optional<RuleNodeKind> m_itemKind;
};

struct RuleExecutionStatusPresentation {
    RuleExecutionStatusKey key = RuleExecutionStatusKey::idle;
    /// Localised and filled in.
    QString text{};
    RuleExecutionStatusSymbolStyle symbolStyle = RuleExecutionStatusSymbolStyle::standard();

    /// One live item status; the style is passed through.
    static RuleExecutionStatusPresentation make(RuleExecutionItemStatus status,
                                                RuleExecutionStatusSymbolStyle style);
    /// A finished run, with the time it finished when known. Standard style.
    static RuleExecutionStatusPresentation forOutcome(const RuleExecutionOutcome& outcome,
                                                      const std::optional<QDateTime>& finishedAt);

    friend bool operator==(const RuleExecutionStatusPresentation&,
                           const RuleExecutionStatusPresentation&) = default;
};

/// What a live run is doing now ("Delaying for 1.5 minutes"). Standard style.
RuleExecutionStatusPresentation executionActivityText(const RuleExecutionActivityPhase& phase);

/// A stopped run's text, chosen by its reason's code.
QString stoppedOutcomeText(const RuleLoggerReason& reason, const std::optional<QDateTime>& finishedAt);
/// "<word> at <time>: <reason text>", or "<word>: <reason text>" without a time. The word is
/// given in English and never looked up.
QString outcomeReasonText(const QString& word, const RuleLoggerReason& reason,
                          const std::optional<QDateTime>& finishedAt);

/// A date as the status texts write it: medium date and medium time of the user's locale.
QString executionStatusTimeText(const QDateTime& instant);

/// The amount of a delay: "0" for a value that is not finite, whole values as plain digits,
/// others in the user's locale with at most two fraction digits ("1.5", "1,5", "0.33").
QString delayAmountText(double value);
/// The unit word of a delay: singular only for exactly 1.
QString delayUnitText(RuleExecutionDurationUnit unit, double value);

/// The symbol name of a key in a style.
QString symbolName(RuleExecutionStatusKey key, RuleExecutionStatusSymbolStyle style);
/// The palette colour a key's symbol is drawn in.
QColor executionStatusColor(RuleExecutionStatusKey key, const AppPalette& palette);

/// The title of a key ("Succeeded", "Trigger this rule to inspect its execution"); `disabled`,
/// `skipped` and `notReached` are fixed English texts.
QString statusText(RuleExecutionStatusKey key);

/// What every view of a rule's state says of a rule whose trigger could not be armed:
/// "This rule won’t run: " and why (fixed English).
QString ruleTriggerFailureText(const QString& reason);

} // namespace mivo
