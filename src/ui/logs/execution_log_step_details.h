#pragma once

#include "engine/log_presentation/rule_execution_log_error_details.h"
#include "engine/records/rule_logger_error_info.h"
#include "engine/records/rule_logger_stored_entry.h"
#include "ui/logs/rule_execution_status_presentation.h"

#include <QColor>
#include <QString>
#include <optional>
#include <vector>

namespace mivo {

struct AppPalette;

// What one step of a run card says beneath its title line: label-and-value rows chosen by the
// entry's event type, the error the step recorded and the raw diagnostic text. Pure functions
// of the stored entry and the interface language, so the log window and its tests read the same
// rows; the widgets only lay them out. Texts come from the "ExecutionLogs" table.

/// A palette colour named by its role, resolved when the row is drawn so that a theme change
/// recolours rows already made.
struct ExecutionLogColor {
    enum class Role { body, danger, secondaryText, tertiaryText, active, trigger, condition, action, status };
    Role role = Role::body;
    /// For `status`: the key whose status colour is used.
    RuleExecutionStatusKey statusKey = RuleExecutionStatusKey::idle;

    static ExecutionLogColor body() { return {}; }
    static ExecutionLogColor of(Role role) { return {role, RuleExecutionStatusKey::idle}; }
    static ExecutionLogColor status(RuleExecutionStatusKey key) { return {Role::status, key}; }
    QColor resolve(const AppPalette& palette) const;
    friend bool operator==(const ExecutionLogColor&, const ExecutionLogColor&) = default;
};

/// One "Label: value" line. The label carries no colon; the widget adds it.
struct ExecutionLogDetailRow {
    QString label;
    QString value;
    /// Result rows are set in medium weight, all others in regular.
    bool isEmphasized = false;
    ExecutionLogColor color = ExecutionLogColor::body();
    friend bool operator==(const ExecutionLogDetailRow&, const ExecutionLogDetailRow&) = default;
};

/// The error a step shows in its error block.
struct ExecutionLogErrorEvidence {
    std::optional<QString> type;
    std::optional<QString> domain;
    std::optional<qint64> code;
    std::optional<QString> stableCode;
    QString message;
    RuleLoggerDetails details;

    /// From the error recorded under an item's "error"; none without one. An error without a
    /// message shows the display text of the whole recorded value.
    static std::optional<ExecutionLogErrorEvidence>
    fromErrorDetails(const std::optional<RuleExecutionLogErrorDetails>& error);
    /// From a run's or step's error; its source location is not shown.
    static ExecutionLogErrorEvidence fromError(const RuleLoggerErrorInfo& error);
    /// The detail keys in display order: the well-known keys in their fixed order, then the
    /// others sorted by plain (case-sensitive) text comparison.
    QStringList orderedDetailKeys() const;
};

/// Everything below a step's title line, top to bottom: rows, then the diagnostic when there
/// is one.
struct ExecutionLogStepDetails {
    std::vector<ExecutionLogDetailRow> rows;
    std::optional<QString> diagnostic;
};

/// A label known for a detail key: its text key and English default.
struct ExecutionLogDetailLabel {
    QString key;
    QString englishDefault;
};

/// The labels of an action's operation details ("apiCalled" gives "API called"); exact keys.
std::optional<ExecutionLogDetailLabel> actionDetailLabel(const QString& detailKey);
/// The labels of a trigger's details ("appName", "bundleID", "windowTitle").
std::optional<ExecutionLogDetailLabel> triggerDetailLabel(const QString& detailKey);

/// Whether the reason of an outcome is worth a row: not for a plainly successful end.
bool shouldShowReason(const QString& reasonCode, const RuleExecutionOutcome* outcome);

/// "Running" until the result is finished, then the outcome's word.
QString executionResultText(const RuleLoggerExecutionResult& result);
/// The status key whose colour a result is drawn in.
RuleExecutionStatusKey executionResultStatusKey(const RuleLoggerExecutionResult& result);

/// The error block: Error, Error type, Error domain, Error code, Classification, then (when
/// `showsDetails`) one row per detail of the evidence.
std::vector<ExecutionLogDetailRow> errorEvidenceRows(const ExecutionLogErrorEvidence& evidence,
                                                     bool showsDetails);

/// The titles of the items a failed condition left unreached, labelled "Skipped actions" when
/// all were actions and "Skipped steps" otherwise; none when no item has a title.
std::optional<ExecutionLogDetailRow> skippedItemsRow(const RuleLoggerDetails& details);

/// The details of one stored entry, chosen by whether it has an item and by its event type.
ExecutionLogStepDetails executionLogStepDetails(const RuleLoggerStoredEntry& entry);

/// The title line of a step row.
struct ExecutionLogStepHeader {
    /// Time of day with milliseconds.
    QString time;
    ExecutionLogColor markerColor;
    QString eventTitle;
    std::optional<QString> nodeTitle;
    /// Shown in brackets, in the marker colour.
    std::optional<QString> itemTitle;
    /// "· 1234 ms" for a finished step with a duration.
    std::optional<QString> durationText;
};

ExecutionLogStepHeader executionLogStepHeader(const RuleLoggerStoredEntry& entry);

/// Where one text of a step's title line goes.
struct ExecutionLogTitlePlacement {
    int line = 0;
    qreal x = 0;
    /// The width it is drawn in: its own, or less when it is cut with "…".
    qreal width = 0;
    friend bool operator==(const ExecutionLogTitlePlacement&, const ExecutionLogTitlePlacement&) = default;
};

/// Places texts of the given widths one after another, `spacing` apart, the first at `start`,
/// in a line `width` wide: a text that would reach past the width begins the next line at
/// `start`; a text that does not fit even alone on its line keeps the whole width left to it.
std::vector<ExecutionLogTitlePlacement> placeExecutionLogTitleTexts(const std::vector<qreal>& widths,
                                                                    qreal start, qreal spacing, qreal width);

} // namespace mivo
