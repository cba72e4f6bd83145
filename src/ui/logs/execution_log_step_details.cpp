#include "ui/logs/execution_log_step_details.h"

#include "engine/log_presentation/coded_failure_sentences.h"
#include "engine/log_presentation/execution_log_texts.h"
#include "engine/log_presentation/rule_execution_log_skipped_item.h"
#include "engine/records/execution_log_result_json.h"
#include "platform/reader_names.h"
#include "shared/localization.h"
#include "widgets/theme/app_palette.h"

#include <algorithm>

namespace mivo {

namespace {

QString logText(const char* key, const char* englishDefault) {
    return localizedAppString(QString::fromLatin1(key), QString::fromUtf8(englishDefault),
                              AppStringTable::ExecutionLogs);
}

QString labelText(const ExecutionLogDetailLabel& label) {
    return localizedAppString(label.key, label.englishDefault, AppStringTable::ExecutionLogs);
}

ExecutionLogDetailRow row(QString label, QString value, ExecutionLogColor color = ExecutionLogColor::body()) {
    return ExecutionLogDetailRow{std::move(label), std::move(value), false, color};
}

ExecutionLogDetailRow resultRow(QString value, ExecutionLogColor color) {
    return ExecutionLogDetailRow{logText("execution-logs.detail.result", "Result"), std::move(value), true,
                                 color};
}

RuleExecutionStatusKey outcomeStatusKey(const RuleExecutionOutcome& outcome) {
    return RuleExecutionStatusPresentation::forOutcome(outcome, std::nullopt).key;
}

const RuleLoggerExecutionResult::Finished* finished(const RuleLoggerStoredEntry& entry) {
    return entry.result.finishedResult();
}

std::optional<RuleLoggerErrorInfo> failedError(const RuleLoggerStoredEntry& entry) {
    const auto* end = finished(entry);
    if (end && end->outcome.outcomeCase() == RuleExecutionOutcome::Case::failed) {
        return end->outcome.error();
    }
    return std::nullopt;
}

/// The raw text of what the step logged: its details, the failed outcome's error, the reason
/// and the duration of a finished result.
std::optional<QString> diagnosticText(const RuleLoggerDetails& details, const RuleLoggerStoredEntry& entry) {
    const auto* end = finished(entry);
    return executionLogResultJSON(details, failedError(entry),
                                  end ? std::optional(end->outcome.reason()) : std::nullopt,
                                  end ? end->durationMs : std::nullopt);
}

std::optional<ExecutionLogDetailRow> durationRow(const RuleLoggerStoredEntry& entry) {
    const auto* end = finished(entry);
    if (!end || !end->durationMs) {
        return std::nullopt;
    }
    return row(logText("execution-logs.detail.duration", "Duration"),
               QString::number(*end->durationMs) + QStringLiteral(" ms"));
}

std::optional<QString> nonEmpty(const std::optional<QString>& text) {
    if (text && !text->isEmpty()) {
        return text;
    }
    return std::nullopt;
}

/// Rows for the keys of `details` that `labelFor` knows, in sorted key order.
void appendLabelledRows(std::vector<ExecutionLogDetailRow>& rows, const RuleLoggerDetails& details,
                        std::optional<ExecutionLogDetailLabel> (*labelFor)(const QString&),
                        std::initializer_list<QStringView> skipped = {}) {
    // The details map is ordered by QString's operator<, which compares UTF-16 code units: the
    // plain case-sensitive order the rows follow.
    for (const auto& [key, value] : details) {
        if (std::find(skipped.begin(), skipped.end(), QStringView(key)) != skipped.end()) {
            continue;
        }
        if (const auto label = labelFor(key)) {
            rows.push_back(row(labelText(*label), loggedValueDisplayText(value)));
        }
    }
}

void appendAll(std::vector<ExecutionLogDetailRow>& rows, std::vector<ExecutionLogDetailRow> more) {
    rows.insert(rows.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

ExecutionLogStepDetails runDetails(const RuleLoggerStoredEntry& entry) {
    ExecutionLogStepDetails details;
    auto& rows = details.rows;
    rows.push_back(resultRow(executionResultText(entry.result),
                             ExecutionLogColor::status(executionResultStatusKey(entry.result))));
    rows.push_back(row(logText("execution-logs.detail.execution", "Execution"),
                       entry.execution.id.toString(QUuid::WithoutBraces).toUpper()));
    if (entry.execution.type == RuleLoggerEventType::executionStarted) {
        rows.push_back(row(logText("execution-logs.detail.rule", "Rule"), entry.rule.title));
        rows.push_back(row(logText("execution-logs.detail.rule-id", "Rule ID"),
                           entry.rule.id.toString(QUuid::WithoutBraces).toUpper()));
    } else if (entry.execution.type == RuleLoggerEventType::executionFinished) {
        const auto* end = finished(entry);
        if (end && shouldShowReason(end->outcome.reason().code, &end->outcome)) {
            rows.push_back(row(logText("execution-logs.detail.details", "Details"),
                               RuleLoggerReason::localizedText(end->outcome.reason().code)));
        }
        if (auto duration = durationRow(entry)) {
            rows.push_back(std::move(*duration));
        }
        if (const auto error = failedError(entry)) {
            appendAll(rows, errorEvidenceRows(ExecutionLogErrorEvidence::fromError(*error), false));
        }
        details.diagnostic = diagnosticText({}, entry);
    }
    return details;
}

ExecutionLogStepDetails triggerDetails(const RuleLoggerStoredEntry& entry, const RuleLoggerItem& item) {
    ExecutionLogStepDetails details;
    auto& rows = details.rows;
    const auto status = itemStatus(entry);
    const bool subscriptionFailed = entry.execution.type == RuleLoggerEventType::triggerSubscriptionFailed;
    QString text;
    ExecutionLogColor color;
    if (status) {
        const auto presentation =
            RuleExecutionStatusPresentation::make(*status, RuleExecutionStatusSymbolStyle::standard());
        text = presentation.text;
        color = ExecutionLogColor::status(presentation.key);
    } else {
        text = subscriptionFailed
                   ? logText("execution-logs.trigger.subscription-failed", "Trigger unavailable")
                   : logText("execution-logs.trigger.subscription-established", "Trigger listening");
        color = ExecutionLogColor::status(executionResultStatusKey(entry.result));
    }
    if (subscriptionFailed) {
        color = ExecutionLogColor::of(ExecutionLogColor::Role::danger);
    }
    rows.push_back(resultRow(text, color));
    if (const auto summary = nonEmpty(item.summary)) {
        rows.push_back(row(logText("execution-logs.detail.trigger", "Trigger"), *summary));
    }
    if (auto duration = durationRow(entry)) {
        rows.push_back(std::move(*duration));
    }
    appendLabelledRows(rows, item.details, &triggerDetailLabel);
    details.diagnostic = diagnosticText(item.details, entry);
    return details;
}

ExecutionLogStepDetails conditionDetails(const RuleLoggerStoredEntry& entry, const RuleLoggerItem& item) {
    ExecutionLogStepDetails details;
    auto& rows = details.rows;
    const auto status = itemStatus(entry).value_or(RuleExecutionItemStatus::skipped);
    const auto presentation =
        RuleExecutionStatusPresentation::make(status, RuleExecutionStatusSymbolStyle::standard());
    rows.push_back(resultRow(presentation.text, ExecutionLogColor::status(presentation.key)));
    if (const auto summary = nonEmpty(item.summary)) {
        rows.push_back(row(logText("execution-logs.detail.condition", "Condition"), *summary));
    }
    // The expected value is what the condition needed, the actual one what it received: the
    // same pairing as the failure sentence below.
    const auto valueRow = [&](const char* detailKey, const char* labelKey, const char* englishLabel) {
        const auto found = item.details.find(QString::fromLatin1(detailKey));
        if (found == item.details.end()) {
            return;
        }
        if (const auto text = loggedValueExplanation(found->second); text && !text->isEmpty()) {
            rows.push_back(row(logText(labelKey, englishLabel), *text));
        }
    };
    valueRow("expectedValue", "execution-logs.detail.expected-value", "Needed value");
    valueRow("actualValue", "execution-logs.detail.actual-value", "Received value");
    const auto passed = item.details.find(QStringLiteral("passed"));
    const bool didPass =
        passed != item.details.end() && passed->second.asBoolean() && *passed->second.asBoolean();
    if (!didPass) {
        if (const auto explanation = conditionFailureExplanation(item.details);
            explanation && !explanation->isEmpty()) {
            rows.push_back(row(logText("execution-logs.detail.details", "Details"), *explanation));
        }
    }
    if (auto skipped = skippedItemsRow(item.details)) {
        rows.push_back(std::move(*skipped));
    }
    if (auto duration = durationRow(entry)) {
        rows.push_back(std::move(*duration));
    }
    if (const auto evidence = ExecutionLogErrorEvidence::fromErrorDetails(
            RuleExecutionLogErrorDetails::fromLogDetails(item.details))) {
        appendAll(rows, errorEvidenceRows(*evidence, true));
    }
    details.diagnostic = diagnosticText(item.details, entry);
    return details;
}

ExecutionLogStepDetails actionDetails(const RuleLoggerStoredEntry& entry, const RuleLoggerItem& item) {
    ExecutionLogStepDetails details;
    auto& rows = details.rows;
    const auto status = itemStatus(entry).value_or(RuleExecutionItemStatus::running);
    const auto presentation =
        RuleExecutionStatusPresentation::make(status, RuleExecutionStatusSymbolStyle::standard());
    rows.push_back(resultRow(presentation.text, ExecutionLogColor::status(presentation.key)));
    if (const auto summary = nonEmpty(item.summary)) {
        rows.push_back(row(logText("execution-logs.detail.action", "Action"), *summary));
    }
    const auto* end = finished(entry);
    if (entry.execution.type != RuleLoggerEventType::actionStarted && end &&
        shouldShowReason(end->outcome.reason().code, &end->outcome)) {
        rows.push_back(row(logText("execution-logs.detail.details", "Details"),
                           RuleLoggerReason::localizedText(end->outcome.reason().code)));
    }
    if (const auto duration = item.details.find(QStringLiteral("durationMs"));
        duration != item.details.end() && duration->second.asInteger()) {
        rows.push_back(row(logText("execution-logs.detail.duration", "Duration"),
                           QString::number(*duration->second.asInteger()) + QStringLiteral(" ms")));
    }
    appendLabelledRows(rows, item.details, &actionDetailLabel, {u"durationMs", u"error"});
    std::optional<ExecutionLogErrorEvidence> evidence = ExecutionLogErrorEvidence::fromErrorDetails(
        RuleExecutionLogErrorDetails::fromLogDetails(item.details));
    if (!evidence) {
        if (const auto error = failedError(entry)) {
            evidence = ExecutionLogErrorEvidence::fromError(*error);
        }
    }
    if (evidence) {
        appendAll(rows, errorEvidenceRows(*evidence, true));
    }
    details.diagnostic = diagnosticText(item.details, entry);
    return details;
}

QString kindName(RuleLoggerItemKind kind) {
    switch (kind) {
    case RuleLoggerItemKind::trigger:
        return QStringLiteral("Trigger");
    case RuleLoggerItemKind::condition:
        return QStringLiteral("Condition");
    case RuleLoggerItemKind::action:
        break;
    }
    return QStringLiteral("Action");
}

ExecutionLogStepDetails statusChangeDetails(const RuleLoggerStoredEntry& entry, const RuleLoggerItem& item) {
    ExecutionLogStepDetails details;
    auto& rows = details.rows;
    if (const auto status = itemStatus(entry)) {
        const auto presentation =
            RuleExecutionStatusPresentation::make(*status, RuleExecutionStatusSymbolStyle::standard());
        rows.push_back(resultRow(presentation.text, ExecutionLogColor::status(presentation.key)));
    }
    if (const auto summary = nonEmpty(item.summary)) {
        rows.push_back(row(localizedAppString(QStringLiteral("execution-logs.detail.item"),
                                              kindName(item.kind), AppStringTable::ExecutionLogs),
                           *summary));
    }
    if (const auto explanation = itemStatusExplanation(entry)) {
        rows.push_back(row(logText("execution-logs.detail.details", "Details"), *explanation));
    }
    return details;
}

const QStringList& fixedEvidenceKeys() {
    static const QStringList keys{
        QStringLiteral("operation"),
        QStringLiteral("mechanism"),
        QStringLiteral("request"),
        QStringLiteral("target"),
        QStringLiteral("apiCalled"),
        QStringLiteral("apiReturned"),
        QStringLiteral("verification"),
        QStringLiteral("failureReason"),
        QStringLiteral("recoverySuggestion"),
        QStringLiteral("underlyingError"),
    };
    return keys;
}

} // namespace

QColor ExecutionLogColor::resolve(const AppPalette& palette) const {
    switch (role) {
    case Role::body:
        return palette.bodyTextColor;
    case Role::danger:
        return palette.dangerForeground;
    case Role::secondaryText:
        return palette.secondaryText;
    case Role::tertiaryText:
        return palette.tertiaryText;
    case Role::active:
        return palette.activeForeground;
    case Role::trigger:
        return palette.triggerForeground;
    case Role::condition:
        return palette.conditionForeground;
    case Role::action:
        return palette.actionForeground;
    case Role::status:
        break;
    }
    return executionStatusColor(statusKey, palette);
}

std::optional<ExecutionLogErrorEvidence>
ExecutionLogErrorEvidence::fromErrorDetails(const std::optional<RuleExecutionLogErrorDetails>& error) {
    if (!error) {
        return std::nullopt;
    }
    return ExecutionLogErrorEvidence{error->type,
                                     error->domain,
                                     error->code,
                                     error->stableCode,
                                     error->message.value_or(loggedValueDisplayText(error->rawValue)),
                                     error->details};
}

ExecutionLogErrorEvidence ExecutionLogErrorEvidence::fromError(const RuleLoggerErrorInfo& error) {
    return ExecutionLogErrorEvidence{error.type,       error.domain,  error.code,
                                     error.stableCode, error.message, error.details};
}

QStringList ExecutionLogErrorEvidence::orderedDetailKeys() const {
    QStringList keys;
    for (const QString& key : fixedEvidenceKeys()) {
        if (details.contains(key)) {
            keys.append(key);
        }
    }
    for (const auto& [key, value] : details) {
        if (!fixedEvidenceKeys().contains(key)) {
            keys.append(key);
        }
    }
    return keys;
}

std::optional<ExecutionLogDetailLabel> actionDetailLabel(const QString& detailKey) {
    static const std::map<QString, ExecutionLogDetailLabel> labels{
        {QStringLiteral("application"),
         {QStringLiteral("execution-logs.detail.target"), QStringLiteral("Target")}},
        {QStringLiteral("target"),
         {QStringLiteral("execution-logs.detail.target"), QStringLiteral("Target")}},
        {QStringLiteral("operation"),
         {QStringLiteral("execution-logs.detail.operation"), QStringLiteral("Operation")}},
        {QStringLiteral("mechanism"),
         {QStringLiteral("execution-logs.detail.mechanism"), QStringLiteral("Mechanism")}},
        {QStringLiteral("request"),
         {QStringLiteral("execution-logs.detail.request"), QStringLiteral("Request")}},
        {QStringLiteral("apiCalled"),
         {QStringLiteral("execution-logs.detail.api-called"), QStringLiteral("API called")}},
        {QStringLiteral("apiReturned"),
         {QStringLiteral("execution-logs.detail.api-returned"), QStringLiteral("API returned")}},
        {QStringLiteral("verification"),
         {QStringLiteral("execution-logs.detail.verification"), QStringLiteral("Verification")}},
        {QStringLiteral("message"),
         {QStringLiteral("execution-logs.detail.message"), QStringLiteral("Message")}},
        {QStringLiteral("outputKeys"),
         {QStringLiteral("execution-logs.detail.outputs"), QStringLiteral("Outputs")}},
    };
    const auto found = labels.find(detailKey);
    return found == labels.end() ? std::nullopt : std::optional(found->second);
}

std::optional<ExecutionLogDetailLabel> triggerDetailLabel(const QString& detailKey) {
    static const std::map<QString, ExecutionLogDetailLabel> labels{
        {QStringLiteral("appName"),
         {QStringLiteral("execution-logs.detail.application"), QStringLiteral("Application")}},
        {QStringLiteral("bundleID"),
         {QStringLiteral("execution-logs.detail.bundle-identifier"), QStringLiteral("Bundle identifier")}},
        {QStringLiteral("windowTitle"),
         {QStringLiteral("execution-logs.detail.window"), QStringLiteral("Window")}},
    };
    const auto found = labels.find(detailKey);
    return found == labels.end() ? std::nullopt : std::optional(found->second);
}

bool shouldShowReason(const QString& reasonCode, const RuleExecutionOutcome* outcome) {
    if (!outcome || outcome->outcomeCase() != RuleExecutionOutcome::Case::succeeded) {
        return true;
    }
    return reasonCode != QLatin1String("action_completed") &&
           reasonCode != QLatin1String("all_steps_completed");
}

QString executionResultText(const RuleLoggerExecutionResult& result) {
    const auto* end = result.finishedResult();
    if (!end) {
        return logText("execution-logs.execution.running", "Running");
    }
    switch (end->outcome.outcomeCase()) {
    case RuleExecutionOutcome::Case::succeeded:
        return logText("execution-logs.execution.success", "Succeeded");
    case RuleExecutionOutcome::Case::completedWithErrors:
        return logText("execution-logs.execution.completed-with-errors", "Completed with errors");
    case RuleExecutionOutcome::Case::failed:
        return logText("execution-logs.execution.failed", "Failed");
    case RuleExecutionOutcome::Case::stopped:
        return logText("execution-logs.execution.stopped", "Stopped");
    case RuleExecutionOutcome::Case::cancelled:
        break;
    }
    return logText("execution-logs.execution.cancelled", "Cancelled");
}

RuleExecutionStatusKey executionResultStatusKey(const RuleLoggerExecutionResult& result) {
    const auto* end = result.finishedResult();
    return end ? outcomeStatusKey(end->outcome) : RuleExecutionStatusKey::running;
}

std::vector<ExecutionLogDetailRow> errorEvidenceRows(const ExecutionLogErrorEvidence& evidence,
                                                     bool showsDetails) {
    std::vector<ExecutionLogDetailRow> rows;
    // A message that is only the code gets a sentence; the code stays in "Classification".
    rows.push_back(row(logText("execution-logs.detail.error", "Error"),
                       shownFailureMessage(evidence.stableCode, evidence.message, evidence.details)));
    if (evidence.type) {
        // The stored type is the full C++ name; a reader knows the type without the program's
        // namespace.
        rows.push_back(
            row(logText("execution-logs.detail.error-type", "Error type"), readerTypeName(*evidence.type)));
    }
    if (evidence.domain) {
        rows.push_back(row(logText("execution-logs.detail.error-domain", "Error domain"), *evidence.domain));
    }
    if (evidence.code) {
        rows.push_back(
            row(logText("execution-logs.detail.error-code", "Error code"), QString::number(*evidence.code)));
    }
    if (evidence.stableCode) {
        rows.push_back(row(logText("execution-logs.detail.error-classification", "Classification"),
                           *evidence.stableCode));
    }
    if (showsDetails) {
        for (const QString& key : evidence.orderedDetailKeys()) {
            const auto label = actionDetailLabel(key);
            rows.push_back(
                row(label ? labelText(*label) : key, loggedValueDisplayText(evidence.details.at(key))));
        }
    }
    return rows;
}

std::optional<ExecutionLogDetailRow> skippedItemsRow(const RuleLoggerDetails& details) {
    const auto items = RuleExecutionLogSkippedItem::decodeItems(details);
    QStringList titles;
    bool allActions = true;
    for (const auto& item : items) {
        if (item.title && !item.title->isEmpty()) {
            titles.append(*item.title);
        }
        allActions = allActions && item.kind == RuleLoggerItemKind::action;
    }
    if (titles.isEmpty()) {
        return std::nullopt;
    }
    return row(allActions ? logText("execution-logs.detail.skipped-actions", "Skipped actions")
                          : logText("execution-logs.detail.skipped-items", "Skipped steps"),
               titles.join(QStringLiteral(", ")));
}

ExecutionLogStepDetails executionLogStepDetails(const RuleLoggerStoredEntry& entry) {
    if (!entry.item) {
        return runDetails(entry);
    }
    const RuleLoggerItem& item = *entry.item;
    switch (entry.execution.type) {
    case RuleLoggerEventType::executionStarted:
    case RuleLoggerEventType::executionFinished:
        return {};
    case RuleLoggerEventType::triggerReceived:
    case RuleLoggerEventType::triggerSubscriptionEstablished:
    case RuleLoggerEventType::triggerSubscriptionFailed:
        return triggerDetails(entry, item);
    case RuleLoggerEventType::conditionEvaluated:
        return conditionDetails(entry, item);
    case RuleLoggerEventType::actionStarted:
    case RuleLoggerEventType::actionFinished:
        return actionDetails(entry, item);
    case RuleLoggerEventType::itemStatusChanged:
        break;
    }
    return statusChangeDetails(entry, item);
}

ExecutionLogStepHeader executionLogStepHeader(const RuleLoggerStoredEntry& entry) {
    ExecutionLogStepHeader header;
    header.time = timeOfDayText(entry);
    header.eventTitle = executionLogEventTitle(entry);
    using Role = ExecutionLogColor::Role;
    if (entry.item) {
        switch (entry.item->kind) {
        case RuleLoggerItemKind::trigger:
            header.markerColor = ExecutionLogColor::of(Role::trigger);
            break;
        case RuleLoggerItemKind::condition:
            header.markerColor = ExecutionLogColor::of(Role::condition);
            break;
        case RuleLoggerItemKind::action:
            header.markerColor = ExecutionLogColor::of(Role::action);
            break;
        }
        const QString& title = entry.item->title;
        if (const auto nodeTitle = nonEmpty(entry.item->nodeTitle);
            nodeTitle && (title.isEmpty() || title != *nodeTitle)) {
            header.nodeTitle = nodeTitle;
        }
        if (!title.isEmpty()) {
            header.itemTitle = title;
        }
    } else {
        header.markerColor = ExecutionLogColor::of(
            entry.execution.type == RuleLoggerEventType::executionFinished ? Role::secondaryText
                                                                           : Role::active);
    }
    if (const auto* end = entry.result.finishedResult(); end && end->durationMs) {
        header.durationText = QStringLiteral("· ") + QString::number(std::max<qint64>(0, *end->durationMs)) +
                              QStringLiteral(" ms");
    }
    return header;
}

std::vector<ExecutionLogTitlePlacement> placeExecutionLogTitleTexts(const std::vector<qreal>& widths,
                                                                    qreal start, qreal spacing, qreal width) {
    std::vector<ExecutionLogTitlePlacement> placements;
    placements.reserve(widths.size());
    const qreal room = std::max<qreal>(1, width - start);
    int line = 0;
    qreal x = start;
    bool lineIsEmpty = true;
    for (const qreal textWidth : widths) {
        if (!lineIsEmpty && x + spacing + textWidth > width) {
            ++line;
            x = start;
            lineIsEmpty = true;
        }
        if (!lineIsEmpty) {
            x += spacing;
        }
        const qreal shown = std::min(textWidth, lineIsEmpty ? room : width - x);
        placements.push_back({line, x, shown});
        x += shown;
        lineIsEmpty = false;
    }
    return placements;
}

} // namespace mivo
