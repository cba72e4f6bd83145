#include "engine/records/rule_logger_reason.h"
#include "shared/localization.h"

#include <QHash>

namespace mivo {

namespace {

const QString kUnknownKey = QStringLiteral("execution-logs.reason.unknown");
const QString kUnknownText = QStringLiteral("Execution result: {code}");

struct ReasonRow {
    const char* code;
    const char* key;
    const char* englishText;
};

// Keys are the code in kebab case, except "cancelled" and "confirmation_confirmed", whose keys
// were named for what the user saw.
constexpr ReasonRow kReasonRows[] = {
    {"stopped_by_user", "execution-logs.reason.stopped-by-user", "Execution was stopped by the user."},
    {"stopped_by_rule", "execution-logs.reason.stopped-by-rule", "Execution was stopped by a Rule."},
    {"cancelled", "execution-logs.reason.task-cancelled",
     "Execution was cancelled because its underlying task was cancelled."},
    {"cancelled_by_user", "execution-logs.reason.cancelled-by-user", "Execution was cancelled by the user."},
    {"rule_configuration_changed", "execution-logs.reason.rule-configuration-changed",
     "Execution was cancelled because the Rule changed."},
    {"rule_removed", "execution-logs.reason.rule-removed",
     "Execution was cancelled because the Rule was deleted."},
    {"runtime_shutdown", "execution-logs.reason.runtime-shutdown",
     "Execution was cancelled because Mivo is shutting down."},
    {"condition_evaluation_failed", "execution-logs.reason.condition-evaluation-failed",
     "The condition could not be evaluated."},
    {"condition_not_met", "execution-logs.reason.condition-not-met", "The condition was not met."},
    {"trigger_subscription_failed", "execution-logs.reason.trigger-subscription-failed",
     "The trigger could not start listening."},
    {"condition_passed", "execution-logs.reason.condition-passed", "The condition was met."},
    {"all_steps_completed", "execution-logs.reason.all-steps-completed", "All rule steps completed."},
    {"completed_with_errors", "execution-logs.reason.completed-with-errors",
     "The rule completed, but one or more actions failed."},
    {"execution_failed", "execution-logs.reason.execution-failed", "A rule step failed."},
    {"action_completed", "execution-logs.reason.action-completed", "The action completed."},
    {"action_failed", "execution-logs.reason.action-failed", "The action failed."},
    {"content_shown", "execution-logs.reason.content-shown", "The content window was opened."},
    {"notification_submitted", "execution-logs.reason.notification-submitted",
     "The notification request was submitted."},
    {"confirmation_confirmed", "execution-logs.reason.confirmation-continued",
     "The user continued from the confirmation prompt."},
    {"confirmation_cancelled", "execution-logs.reason.confirmation-cancelled",
     "The user cancelled the confirmation prompt."},
    {"confirmation_timed_out", "execution-logs.reason.confirmation-timed-out",
     "The confirmation prompt timed out before the Rule started."},
    {"input_submitted", "execution-logs.reason.input-submitted", "The user continued with the entered text."},
    {"input_cancelled", "execution-logs.reason.input-cancelled", "The user cancelled the input prompt."},
    {"chrome_window_selection_cancelled", "execution-logs.reason.chrome-window-selection-cancelled",
     "The user closed the Chrome window manager without selecting a window."},
    {"safari_window_selection_cancelled", "execution-logs.reason.safari-window-selection-cancelled",
     "The user closed the Safari window manager without selecting a window."},
    {"window_switcher_cancelled", "execution-logs.reason.window-switcher-cancelled",
     "The user closed the window switcher without selecting a window."},
    {"speech_finished", "execution-logs.reason.speech-finished", "The text was spoken."},
    {"window_state_confirmed", "execution-logs.reason.window-state-confirmed",
     "The window state was confirmed after the action."},
    {"window_state_applied", "execution-logs.reason.window-state-applied",
     "The window action was applied, but the final state could not be confirmed."},
    {"desktop_toggle_requested", "execution-logs.reason.desktop-toggle-requested",
     "The desktop toggle was requested."},
    {"desktop_showing_toggle_requested", "execution-logs.reason.desktop-showing-toggle-requested",
     "Showing the desktop was toggled."},
    {"window_not_found", "execution-logs.reason.window-not-found", "The selected window was not found."},
    {"screen_not_found", "execution-logs.reason.screen-not-found", "The selected screen was not found."},
    {"application_already_running", "execution-logs.reason.application-already-running",
     "The application was already running."},
    {"application_not_running", "execution-logs.reason.application-not-running",
     "The application was not running."},
    {"application_already_hidden", "execution-logs.reason.application-already-hidden",
     "The application was already hidden."},
    {"application_already_visible", "execution-logs.reason.application-already-visible",
     "The application was already visible."},
};

const QHash<QString, const ReasonRow*>& rowsByCode() {
    static const QHash<QString, const ReasonRow*> rows = [] {
        QHash<QString, const ReasonRow*> result;
        for (const ReasonRow& row : kReasonRows) {
            result.insert(QString::fromLatin1(row.code), &row);
        }
        return result;
    }();
    return rows;
}

} // namespace

RuleLoggerReason::TextEntry RuleLoggerReason::textEntry(const QString& code) {
    if (const ReasonRow* row = rowsByCode().value(code)) {
        return {QString::fromLatin1(row->key), QString::fromLatin1(row->englishText)};
    }
    return {kUnknownKey, kUnknownText};
}

QString RuleLoggerReason::localizedText(const QString& code) {
    const TextEntry entry = textEntry(code);
    if (entry.key != kUnknownKey) {
        return localizedAppString(entry.key, entry.englishText, AppStringTable::ExecutionLogs);
    }
    return localizedAppStringWithArguments(entry.key, entry.englishText, {{QStringLiteral("code"), code}},
                                           AppStringTable::ExecutionLogs);
}

} // namespace mivo
