#include "engine/log_presentation/execution_log_texts.h"

#include "engine/log_presentation/logged_value_members.h"
#include "engine/log_presentation/rule_execution_log_error_details.h"
#include "model/presentation/rule_component_description.h"
#include "shared/localization.h"

#include <QStringList>
#include <utility>

namespace mivo {

namespace {

/// What the user reads for the failure reasons that have a sentence of their own. The
/// condition runtime's own codes stand beside the general ones they mean.
std::optional<QString> failureReasonText(const QString& reason) {
    static const std::pair<const char*, const char*> texts[] = {
        {"invalid_condition", "This condition is not configured correctly."},
        {"unsupported_operator", "This condition is not configured correctly."},
        {"operand_type_mismatch", "This condition is not configured correctly."},
        {"variable_value_type_mismatch", "This condition is not configured correctly."},
        {"invalid_condition_only_query", "This condition is not configured correctly."},
        {"variable_unavailable", "This variable is no longer available."},
        {"variable_not_defined", "This variable is no longer available."},
        {"producer_reference_missing", "This variable is no longer available."},
        {"producer_not_found", "This variable is no longer available."},
        {"permission_unavailable", "Mivo does not have the required permission."},
        {"variable_value_unavailable", "The value is not available right now."},
        {"common_variable_value_unavailable", "The value is not available right now."},
        {"trigger_payload_missing_variable", "The value is not available right now."},
        {"action_output_not_produced", "The value is not available right now."},
        {"condition_handler_unavailable", "This condition is not available."},
    };
    for (const auto& [code, text] : texts) {
        if (reason == QLatin1StringView(code)) {
            return QString::fromLatin1(text);
        }
    }
    return std::nullopt;
}

const RuleLoggerLoggedValue* member(const RuleLoggerDetails& details, const QString& key) {
    const auto found = details.find(key);
    return found == details.end() ? nullptr : &found->second;
}

std::optional<QString> explanationOf(const RuleLoggerDetails& details, const QString& key) {
    const RuleLoggerLoggedValue* value = member(details, key);
    return value ? loggedValueExplanation(*value) : std::nullopt;
}

const RuleLoggerDetails& itemDetails(const RuleLoggerStoredEntry& entry) {
    static const RuleLoggerDetails none;
    return entry.item ? entry.item->details : none;
}

const RuleExecutionOutcome* finishedOutcome(const RuleLoggerStoredEntry& entry) {
    const RuleLoggerExecutionResult::Finished* finished = entry.result.finishedResult();
    return finished ? &finished->outcome : nullptr;
}

std::optional<RuleExecutionItemStatus> conditionStatus(const RuleLoggerStoredEntry& entry) {
    const RuleLoggerDetails& details = itemDetails(entry);
    if (details.contains(QStringLiteral("error"))) {
        return RuleExecutionItemStatus::failed;
    }
    const RuleExecutionOutcome* outcome = finishedOutcome(entry);
    if (outcome && outcome->outcomeCase() == RuleExecutionOutcome::Case::failed && outcome->error()) {
        return RuleExecutionItemStatus::failed;
    }
    const RuleLoggerLoggedValue* passed = member(details, QStringLiteral("passed"));
    if (passed && passed->asBoolean() && *passed->asBoolean()) {
        return RuleExecutionItemStatus::succeeded;
    }
    return RuleExecutionItemStatus::skipped;
}

std::optional<RuleExecutionItemStatus> actionFinishedStatus(const RuleLoggerStoredEntry& entry) {
    const RuleExecutionOutcome* outcome = finishedOutcome(entry);
    if (!outcome) {
        return RuleExecutionItemStatus::running;
    }
    switch (outcome->outcomeCase()) {
    case RuleExecutionOutcome::Case::succeeded:
        return RuleExecutionItemStatus::succeeded;
    case RuleExecutionOutcome::Case::stopped:
        return RuleExecutionItemStatus::stopped;
    case RuleExecutionOutcome::Case::cancelled:
        return RuleExecutionItemStatus::cancelled;
    case RuleExecutionOutcome::Case::completedWithErrors:
    case RuleExecutionOutcome::Case::failed:
        return RuleExecutionItemStatus::failed;
    }
    return std::nullopt;
}

QString statusWord(std::optional<RuleExecutionItemStatus> status) {
    if (!status) {
        return QStringLiteral("updated");
    }
    switch (*status) {
    case RuleExecutionItemStatus::waitingUntil:
        return QStringLiteral("waiting");
    case RuleExecutionItemStatus::notReached:
        return QStringLiteral("not executed");
    default:
        return rawValue(*status);
    }
}

QString kindWord(const std::optional<RuleLoggerItem>& item) {
    if (!item) {
        return QStringLiteral("Item");
    }
    QString word = rawValue(item->kind);
    word[0] = word[0].toUpper();
    return word;
}

/// Up to three pieces of a timestamp: the text split at spaces at most twice, empty pieces
/// dropped (the last piece keeps whatever follows the second split).
QStringList timestampPieces(const QString& timestamp) {
    QStringList pieces;
    qsizetype position = 0;
    while (position < timestamp.size()) {
        if (timestamp.at(position) == QLatin1Char(' ')) {
            ++position;
            continue;
        }
        if (pieces.size() == 2) {
            pieces.append(timestamp.mid(position));
            break;
        }
        qsizetype end = timestamp.indexOf(QLatin1Char(' '), position);
        if (end < 0) {
            end = timestamp.size();
        }
        pieces.append(timestamp.mid(position, end - position));
        position = end;
    }
    return pieces;
}

} // namespace

std::optional<QString> conditionFailureExplanation(const RuleLoggerDetails& details) {
    if (const std::optional<RuleExecutionLogErrorDetails> error =
            RuleExecutionLogErrorDetails::fromLogDetails(details)) {
        if (error->message) {
            if (std::optional<QString> message = collapsedWhitespaceText(*error->message)) {
                return message;
            }
        }
        return QStringLiteral("The condition failed, but no reason was recorded.");
    }
    const RuleLoggerLoggedValue* passed = member(details, QStringLiteral("passed"));
    if (!passed || !passed->asBoolean() || *passed->asBoolean()) {
        return std::nullopt;
    }
    if (const std::optional<QString> reason = textMember(details, QStringLiteral("failureReason"))) {
        if (std::optional<QString> text = failureReasonText(*reason)) {
            return text;
        }
    }
    const std::optional<QString> needed = explanationOf(details, QStringLiteral("expectedValue"));
    const std::optional<QString> received = explanationOf(details, QStringLiteral("actualValue"));
    if (needed && received) {
        return QStringLiteral("Needed: %1, Received: %2.").arg(*needed, *received);
    }
    if (needed) {
        return QStringLiteral("Needed: %1. Received did not match.").arg(*needed);
    }
    return QStringLiteral("Received did not match the needed value.");
}

std::optional<QString> collapsedWhitespaceText(const QString& text) {
    QStringList pieces;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool space = i == text.size() || text.at(i).isSpace();
        if (space && start >= 0) {
            pieces.append(text.mid(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    if (pieces.isEmpty()) {
        return std::nullopt;
    }
    return pieces.join(QLatin1Char(' '));
}

std::optional<QString> loggedValueExplanation(const RuleLoggerLoggedValue& value) {
    if (value.isRedactionSummary()) {
        return std::nullopt;
    }
    std::optional<QString> text = collapsedWhitespaceText(loggedValueDisplayText(value));
    if (text && *text == redactedValueText()) {
        return std::nullopt;
    }
    return text;
}

QString loggedValueDisplayText(const RuleLoggerLoggedValue& value) {
    using Type = RuleLoggerLoggedValue::ValueType;
    switch (value.type()) {
    case Type::string:
        return *value.asString();
    case Type::boolean:
        return *value.asBoolean() ? QStringLiteral("true") : QStringLiteral("false");
    case Type::integer:
        return QString::number(*value.asInteger());
    case Type::number:
        return QString::asprintf("%.2f", *value.asNumber());
    case Type::object: {
        if (value.isRedactionSummary()) {
            return redactedValueText();
        }
        const RuleLoggerLoggedValue::Object& members = *value.asObject();
        for (const char* nameKey : {"appName", "name"}) {
            if (const auto found = members.find(QLatin1StringView(nameKey)); found != members.end()) {
                return loggedValueDisplayText(found->second);
            }
        }
        // The map keeps its keys in ascending order already.
        QStringList pairs;
        for (const auto& [key, member] : members) {
            pairs.append(key + QStringLiteral(": ") + loggedValueDisplayText(member));
        }
        return pairs.join(QStringLiteral(", "));
    }
    case Type::array: {
        QStringList elements;
        for (const RuleLoggerLoggedValue& element : *value.asArray()) {
            elements.append(loggedValueDisplayText(element));
        }
        return elements.join(QStringLiteral(", "));
    }
    case Type::null:
        return QStringLiteral("-");
    }
    return {};
}

std::optional<RuleExecutionItemStatus> itemStatus(const RuleLoggerStoredEntry& entry) {
    if (const std::optional<QString> recorded =
            textMember(itemDetails(entry), QStringLiteral("itemStatus"))) {
        if (std::optional<RuleExecutionItemStatus> status =
                fromRawValue<RuleExecutionItemStatus>(*recorded)) {
            return status;
        }
    }
    switch (entry.execution.type) {
    case RuleLoggerEventType::triggerReceived:
        return RuleExecutionItemStatus::succeeded;
    case RuleLoggerEventType::conditionEvaluated:
        return conditionStatus(entry);
    case RuleLoggerEventType::actionStarted:
        return RuleExecutionItemStatus::running;
    case RuleLoggerEventType::actionFinished:
        return actionFinishedStatus(entry);
    case RuleLoggerEventType::executionStarted:
    case RuleLoggerEventType::triggerSubscriptionEstablished:
    case RuleLoggerEventType::triggerSubscriptionFailed:
    case RuleLoggerEventType::itemStatusChanged:
    case RuleLoggerEventType::executionFinished:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> itemStatusExplanation(const RuleLoggerStoredEntry& entry) {
    const std::optional<QString> recorded =
        textMember(itemDetails(entry), QStringLiteral("itemStatusExplanation"));
    if (!recorded) {
        return std::nullopt;
    }
    QString trimmed = recorded->trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed;
}

QString executionLogEventTitle(const RuleLoggerStoredEntry& entry) {
    const auto title = [](const char* key, const char* english) {
        return localizedAppString(QString::fromLatin1(key), QString::fromLatin1(english),
                                  AppStringTable::ExecutionLogs);
    };
    switch (entry.execution.type) {
    case RuleLoggerEventType::executionStarted:
        return title("execution-logs.rule.started", "Execution started");
    case RuleLoggerEventType::triggerReceived:
        return title("execution-logs.step.trigger", "Trigger received");
    case RuleLoggerEventType::triggerSubscriptionEstablished:
        return title("execution-logs.trigger.subscription-established", "Trigger listening");
    case RuleLoggerEventType::triggerSubscriptionFailed:
        return title("execution-logs.trigger.subscription-failed", "Trigger unavailable");
    case RuleLoggerEventType::conditionEvaluated:
        return title("execution-logs.condition.evaluated", "Condition evaluated");
    case RuleLoggerEventType::actionStarted:
        return title("execution-logs.action.started", "Action started");
    case RuleLoggerEventType::actionFinished:
        return title("execution-logs.action.finished", "Action finished");
    case RuleLoggerEventType::executionFinished:
        return title("execution-logs.finished", "Execution finished");
    case RuleLoggerEventType::itemStatusChanged:
        break;
    }
    return kindWord(entry.item) + QLatin1Char(' ') + statusWord(itemStatus(entry));
}

QString threeDecimalSecondsText(const QString& text) {
    QStringList pieces;
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    for (const QString& piece :
         dot < 0 ? QStringList{text} : QStringList{text.left(dot), text.mid(dot + 1)}) {
        if (!piece.isEmpty()) {
            pieces.append(piece);
        }
    }
    if (pieces.size() != 2) {
        return text + QStringLiteral(".000");
    }
    return pieces[0] + QLatin1Char('.') + pieces[1].left(3).leftJustified(3, QLatin1Char('0'));
}

QString timeOfDayText(const RuleLoggerStoredEntry& entry) {
    const QStringList pieces = timestampPieces(entry.timestamp);
    return pieces.size() < 2 ? entry.timestamp : threeDecimalSecondsText(pieces[1]);
}

QString paddedTimestampText(const RuleLoggerStoredEntry& entry) {
    QStringList pieces = timestampPieces(entry.timestamp);
    if (pieces.size() < 2) {
        return entry.timestamp;
    }
    pieces[1] = threeDecimalSecondsText(pieces[1]);
    return pieces.join(QLatin1Char(' '));
}

} // namespace mivo
