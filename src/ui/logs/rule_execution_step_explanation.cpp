#include "ui/logs/rule_execution_step_explanation.h"

#include "engine/log_presentation/coded_failure_sentences.h"
#include "engine/log_presentation/execution_log_texts.h"
#include "engine/log_presentation/logged_value_members.h"
#include "engine/log_presentation/rule_execution_log_error_details.h"
#include "engine/log_presentation/rule_execution_log_skipped_item.h"

#include <algorithm>
#include <cmath>

namespace mivo {

namespace {

using Status = RuleExecutionItemStatus;

/// A tag and the sentence after it (none: the tag alone).
struct Answer {
    Status tag;
    std::optional<QString> sentence;
};

QString statusWord(Status status) {
    switch (status) {
    case Status::running:
        return QStringLiteral("Running");
    case Status::delaying:
        return QStringLiteral("Delaying");
    case Status::waitingUntil:
        return QStringLiteral("Waiting");
    case Status::stopped:
        return QStringLiteral("Stopped");
    case Status::cancelled:
        return QStringLiteral("Cancelled");
    case Status::succeeded:
        return QStringLiteral("Succeeded");
    case Status::skipped:
        return QStringLiteral("Skipped");
    case Status::notReached:
        return QStringLiteral("Not executed");
    case Status::failed:
        break;
    }
    return QStringLiteral("Failed");
}

QString kindName(RuleNodeKind kind) {
    switch (kind) {
    case RuleNodeKind::trigger:
        return QStringLiteral("Trigger");
    case RuleNodeKind::condition:
        return QStringLiteral("Condition");
    case RuleNodeKind::action:
        break;
    }
    return QStringLiteral("Action");
}

QString lineOf(const Answer& answer) {
    return stepStatusLine(answer.tag, answer.sentence.value_or(QString()));
}

Answer defaultAnswer(RuleNodeKind kind, Status status) {
    switch (status) {
    case Status::running:
    case Status::succeeded:
        return {status, std::nullopt};
    case Status::delaying:
        return {status, QStringLiteral("Waiting before continuing.")};
    case Status::waitingUntil:
        return {status, QStringLiteral("Waiting for the condition.")};
    case Status::stopped:
        return {status, QStringLiteral("The stop reason is unavailable.")};
    case Status::cancelled:
        return {status, QStringLiteral("The cancellation reason is unavailable.")};
    case Status::skipped:
        return {status, QStringLiteral("The condition did not match.")};
    case Status::notReached:
        return {status, kindName(kind) + QStringLiteral(" was not executed.")};
    case Status::failed:
        break;
    }
    return {Status::failed, QStringLiteral("The step failed, but no reason was recorded.")};
}

const RuleLoggerExecutionResult::Finished* finishedResult(const RuleLoggerStoredEntry& entry) {
    return entry.result.finishedResult();
}

bool finishedWithFailure(const RuleLoggerStoredEntry& entry) {
    const auto* finished = finishedResult(entry);
    return finished && finished->outcome.outcomeCase() == RuleExecutionOutcome::Case::failed;
}

/// The error of a `failed` outcome the entry finished with, if any.
const RuleLoggerErrorInfo* failedOutcomeError(const RuleLoggerStoredEntry& entry) {
    if (!finishedWithFailure(entry)) {
        return nullptr;
    }
    const auto& error = finishedResult(entry)->outcome.error();
    return error ? &*error : nullptr;
}

std::optional<QString> outcomeReasonSentence(const RuleLoggerStoredEntry& entry) {
    const auto* finished = finishedResult(entry);
    if (!finished) {
        return std::nullopt;
    }
    return collapsedWhitespaceText(RuleLoggerReason::localizedText(finished->outcome.reason().code));
}

RuleLoggerDetails itemDetails(const RuleLoggerStoredEntry& entry) {
    return entry.item ? entry.item->details : RuleLoggerDetails();
}

Answer entryAnswer(const RuleLoggerStoredEntry& entry, RuleNodeKind kind) {
    const std::optional<Status> status = itemStatus(entry);
    const RuleLoggerDetails details = itemDetails(entry);
    switch (entry.execution.type) {
    case RuleLoggerEventType::triggerReceived:
        return {status.value_or(Status::succeeded), QStringLiteral("Trigger received.")};
    case RuleLoggerEventType::conditionEvaluated:
        if (!status) {
            return {Status::succeeded, QStringLiteral("Condition passed.")};
        }
        if (*status == Status::failed) {
            return {Status::failed,
                    stepFailureExplanation(entry, details)
                        .value_or(QStringLiteral("The condition reported that it could not be evaluated."))};
        }
        if (*status == Status::skipped) {
            return {Status::skipped, conditionFailureExplanation(details).value_or(
                                         QStringLiteral("The condition did not match."))};
        }
        return {*status, QStringLiteral("Condition passed.")};
    case RuleLoggerEventType::actionStarted:
        return {status.value_or(Status::running), QStringLiteral("Action started.")};
    case RuleLoggerEventType::itemStatusChanged:
        if (!status) {
            return {Status::running, QStringLiteral("Status updated.")};
        }
        if (const auto explanation = itemStatusExplanation(entry)) {
            return {*status, *explanation};
        }
        if (*status == Status::failed) {
            const QString subject = kind == RuleNodeKind::trigger     ? QStringLiteral("The trigger")
                                    : kind == RuleNodeKind::condition ? QStringLiteral("The condition")
                                                                      : QStringLiteral("The action");
            return {Status::failed,
                    stepFailureExplanation(entry, details)
                        .value_or(subject + QStringLiteral(" reported that it could not complete."))};
        }
        return defaultAnswer(kind, *status);
    case RuleLoggerEventType::actionFinished:
        if (!status) {
            return {Status::succeeded, QStringLiteral("Action completed.")};
        }
        switch (*status) {
        case Status::failed:
            return {Status::failed,
                    stepFailureExplanation(entry, details)
                        .value_or(QStringLiteral("The action reported that it could not complete."))};
        case Status::cancelled:
            return {Status::cancelled, outcomeReasonSentence(entry).value_or(
                                           QStringLiteral("The cancellation reason is unavailable."))};
        case Status::stopped:
            return {Status::stopped,
                    outcomeReasonSentence(entry).value_or(QStringLiteral("The stop reason is unavailable."))};
        default:
            return {*status, QStringLiteral("Action completed.")};
        }
    default:
        if (!status) {
            return {Status::succeeded, std::nullopt};
        }
        return defaultAnswer(kind, *status);
    }
}

/// The entry's time of day, with the finished duration after it.
QString timeLine(const RuleLoggerStoredEntry& entry) {
    QString line = timeOfDayText(entry);
    const auto* finished = finishedResult(entry);
    if (finished && finished->durationMs) {
        line += QStringLiteral(" · ") + QString::number(std::max<qint64>(0, *finished->durationMs)) +
                QStringLiteral(" ms");
    }
    return line;
}

Answer unloggedAnswer(RuleNodeKind kind, Status status) {
    switch (status) {
    case Status::skipped:
        switch (kind) {
        case RuleNodeKind::trigger:
            return {status, QStringLiteral("The trigger was skipped, but no reason was recorded.")};
        case RuleNodeKind::condition:
            return {status, QStringLiteral("The condition did not match.")};
        case RuleNodeKind::action:
            return {status, QStringLiteral("The action was skipped, but no reason was recorded.")};
        }
        break;
    case Status::failed:
        return {status, QStringLiteral("The step reported that it could not complete.")};
    case Status::notReached:
        switch (kind) {
        case RuleNodeKind::trigger:
            return {status, QStringLiteral("Trigger did not fire.")};
        case RuleNodeKind::condition:
            return {status, QStringLiteral("Condition was not evaluated.")};
        case RuleNodeKind::action:
            return {status, QStringLiteral("Action was not executed.")};
        }
        break;
    default:
        break;
    }
    return defaultAnswer(kind, status);
}

/// The condition entry that skipped the step, newest first.
const RuleLoggerStoredEntry* skippingEvaluation(const RuleExecutionCanvasSnapshot& snapshot,
                                                const QUuid& nodeID, const QUuid& instanceID) {
    for (auto entry = snapshot.entries.crbegin(); entry != snapshot.entries.crend(); ++entry) {
        if (entry->execution.type != RuleLoggerEventType::conditionEvaluated || !entry->item) {
            continue;
        }
        for (const RuleExecutionLogSkippedItem& skipped :
             RuleExecutionLogSkippedItem::decodeItems(entry->item->details)) {
            if (skipped.nodeID == nodeID && skipped.instanceID == instanceID) {
                return &*entry;
            }
        }
    }
    return nullptr;
}

std::optional<QString> sizeText(const RuleLoggerDetails& details, const QString& key) {
    const auto found = details.find(key);
    if (found == details.end() || !found->second.asObject()) {
        return std::nullopt;
    }
    const auto side = [&](const QString& name) -> std::optional<QString> {
        const auto& members = *found->second.asObject();
        const auto value = members.find(name);
        if (value == members.end()) {
            return std::nullopt;
        }
        if (const qint64* integer = value->second.asInteger()) {
            return QString::number(*integer);
        }
        if (const double* number = value->second.asNumber(); number && std::isfinite(*number)) {
            return *number == std::trunc(*number) ? QString::number(*number, 'f', 0)
                                                  : QString::asprintf("%.1f", *number);
        }
        return std::nullopt;
    };
    const auto width = side(QStringLiteral("width"));
    const auto height = side(QStringLiteral("height"));
    if (!width || !height) {
        return std::nullopt;
    }
    return *width + QStringLiteral(" × ") + *height;
}

std::optional<QString> knownFailureSentence(const QString& code) {
    struct Row {
        const char16_t* code;
        const char16_t* sentence;
    };
    static constexpr Row rows[] = {
        {u"below_minimum_size", u"Requested size is below the window minimum size."},
        {u"above_maximum_size", u"Requested size exceeds the window maximum size."},
        {u"size_value_creation_failed", u"The requested window size could not be prepared."},
        {u"set_size_api_failed", u"The window manager rejected the resize request."},
        {u"size_unavailable_during_verification",
         u"Resize failed: the current window size could not be read."},
        {u"window_state_verification_timed_out",
         u"Window action timed out: the requested state was not applied."},
        {u"window_operation_failed", u"The window action could not be completed."},
        {u"window_not_found", u"The selected window could not be found."},
        {u"application_not_found", u"The selected application could not be found."},
        {u"invalid_condition", u"This condition is not configured correctly."},
        {u"variable_unavailable", u"The variable used by this condition is no longer available."},
        {u"permission_unavailable", u"Mivo does not have the permission required for this step."},
        {u"variable_value_unavailable", u"The value needed by this condition is not available right now."},
        {u"unsupported_operator", u"This comparison is not supported for the selected value."},
        {u"variable_value_type_mismatch",
         u"The selected value and comparison value have incompatible types."},
        {u"operand_type_mismatch", u"The selected value and comparison value have incompatible types."},
        {u"comparison_failed", u"The condition could not be evaluated."},
    };
    for (const Row& row : rows) {
        if (code == QStringView(row.code)) {
            return QString::fromUtf16(row.sentence);
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> executionItemStatusTitle(std::optional<RuleExecutionItemStatus> status) {
    if (!status) {
        return std::nullopt;
    }
    return QStringLiteral("[") + statusWord(*status) + QStringLiteral("]");
}

QString stepStatusLine(RuleExecutionItemStatus status, const QString& sentence) {
    const QString tag = QStringLiteral("[") + statusWord(status) + QStringLiteral("]");
    const QString trimmed = sentence.trimmed();
    return trimmed.isEmpty() ? tag : tag + u' ' + trimmed;
}

std::optional<QString> stepFailureExplanation(const RuleLoggerStoredEntry& entry,
                                              const RuleLoggerDetails& details) {
    const std::optional<RuleExecutionLogErrorDetails> error =
        RuleExecutionLogErrorDetails::fromLogDetails(details);
    const RuleLoggerErrorInfo* outcomeError = failedOutcomeError(entry);
    const RuleLoggerDetails noDetails;
    const RuleLoggerDetails& errorDetails = error ? error->details : noDetails;
    const RuleLoggerDetails& outcomeDetails = outcomeError ? outcomeError->details : noDetails;

    std::optional<QString> code = textMember(errorDetails, QStringLiteral("reason"));
    if (!code) {
        code = textMember(outcomeDetails, QStringLiteral("reason"));
    }
    if (!code) {
        code = textMember(details, QStringLiteral("failureReason"));
    }
    if (!code) {
        code = textMember(outcomeDetails, QStringLiteral("failureReason"));
    }

    const bool generalCode = code && (*code == u"action_failed" || *code == u"condition_evaluation_failed" ||
                                      *code == u"execution_failed");
    if (code && !generalCode) {
        if (*code == u"size_verification_timed_out") {
            const RuleLoggerDetails& sizes = !errorDetails.empty() ? errorDetails : outcomeDetails;
            const auto requested = sizeText(sizes, QStringLiteral("requestedSize"));
            const auto observed = sizeText(sizes, QStringLiteral("observedSize"));
            if (!requested || !observed) {
                return QStringLiteral("Resize timed out: the requested size was not applied.");
            }
            return QStringLiteral("Resize timed out: requested ") + *requested +
                   QStringLiteral(", window remained ") + *observed + u'.';
        }
        if (const auto sentence = knownFailureSentence(*code)) {
            return sentence;
        }
        const QStringList words = code->split(u'_', Qt::SkipEmptyParts);
        if (words.isEmpty()) {
            return QStringLiteral("The step failed.");
        }
        return QStringLiteral("The step failed: ") + words.join(u' ') + u'.';
    }

    std::optional<QString> message = error ? error->message : std::nullopt;
    if (!message && outcomeError) {
        message = outcomeError->message;
    }
    if (!message) {
        return std::nullopt;
    }
    const std::optional<QString> cleaned = collapsedWhitespaceText(*message);
    if (!cleaned) {
        return std::nullopt;
    }
    const bool stepCode = error && error->stableCode == *cleaned;
    if (stepCode || (outcomeError && outcomeError->stableCode == *cleaned)) {
        if (auto sentence = codedFailureSentence(*cleaned, stepCode ? errorDetails : outcomeDetails)) {
            return sentence;
        }
        return QStringLiteral("The system did not provide a more specific reason for this failure.");
    }
    return cleaned;
}

RuleExecutionStepExplanation ruleExecutionStepExplanation(const QUuid& nodeID, const QUuid& instanceID,
                                                          RuleNodeKind kind,
                                                          std::optional<RuleExecutionItemStatus> shownStatus,
                                                          const RuleExecutionCanvasSnapshot& snapshot) {
    const RuleLoggerStoredEntry* entry = nullptr;
    for (auto candidate = snapshot.entries.crbegin(); candidate != snapshot.entries.crend(); ++candidate) {
        if (candidate->execution.id == snapshot.executionID && candidate->item &&
            candidate->item->nodeID == nodeID && candidate->item->instanceID == instanceID) {
            entry = &*candidate;
            break;
        }
    }
    const std::optional<Status> entryStatus = entry ? itemStatus(*entry) : std::nullopt;

    // A step the canvas shows as stopped or cancelled while its entry says otherwise: the run
    // was ended from outside and the entry cannot tell why.
    for (const Status ended : {Status::stopped, Status::cancelled}) {
        if (shownStatus == ended && entryStatus != ended) {
            return {lineOf(defaultAnswer(kind, ended)), ended};
        }
    }
    if (entry) {
        return {lineOf(entryAnswer(*entry, kind)) + u'\n' + timeLine(*entry), entryStatus};
    }
    if (!shownStatus) {
        return {};
    }

    const Status status = *shownStatus;
    if (status == Status::notReached && kind == RuleNodeKind::trigger) {
        return {lineOf({Status::notReached, QStringLiteral("Trigger did not fire.")}), status};
    }
    if (const RuleLoggerStoredEntry* evaluation = skippingEvaluation(snapshot, nodeID, instanceID)) {
        const bool evaluationFailed = finishedWithFailure(*evaluation);
        Answer answer{Status::notReached, QStringLiteral("Trigger did not fire.")};
        if (kind == RuleNodeKind::condition) {
            answer.sentence = QStringLiteral("Previous condition blocked execution.");
        } else if (kind == RuleNodeKind::action) {
            answer =
                evaluationFailed
                    ? Answer{Status::notReached,
                             QStringLiteral("Not run because the previous condition could not be evaluated.")}
                    : Answer{Status::skipped,
                             QStringLiteral("Skipped because the previous condition did not pass.")};
        }
        return {lineOf(answer), status};
    }
    if (status == Status::notReached) {
        if (snapshot.phase) {
            return {lineOf({Status::notReached, QStringLiteral("Not reached yet.")}), status};
        }
        const bool actionFailed = std::any_of(
            snapshot.entries.cbegin(), snapshot.entries.cend(), [](const RuleLoggerStoredEntry& candidate) {
                return candidate.item && candidate.item->kind == RuleLoggerItemKind::action &&
                       finishedWithFailure(candidate);
            });
        if (actionFailed) {
            return {lineOf({Status::notReached, QStringLiteral("An earlier action failed.")}), status};
        }
    }
    return {lineOf(unloggedAnswer(kind, status)), status};
}

} // namespace mivo
