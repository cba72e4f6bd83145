#include "engine/reporting/execution_error_reporter.h"

#include "model/json/json_coding.h"
#include "model/json/json_writer.h"

namespace mivo {

namespace {

const RuleExecutionOutcome* failedOutcome(const RuleLoggerStoredEntry& entry) {
    const RuleLoggerExecutionResult::Finished* finished = entry.result.finishedResult();
    if (!finished || finished->outcome.outcomeCase() != RuleExecutionOutcome::Case::failed) {
        return nullptr;
    }
    return &finished->outcome;
}

/// A user's text can sit anywhere inside a request or a response: every text leaf becomes its
/// description. Summaries that are already redacted stay as they are.
RuleLoggerLoggedValue redactingTexts(const RuleLoggerLoggedValue& value) {
    if (value.isRedactionSummary()) {
        return value;
    }
    if (const QString* text = value.asString()) {
        return RuleLoggerLoggedValue::redactedText(*text);
    }
    if (const RuleLoggerLoggedValue::Object* members = value.asObject()) {
        RuleLoggerLoggedValue::Object redacted;
        for (const auto& [key, member] : *members) {
            redacted.emplace(key, redactingTexts(member));
        }
        return RuleLoggerLoggedValue::object(std::move(redacted));
    }
    if (const RuleLoggerLoggedValue::Array* elements = value.asArray()) {
        RuleLoggerLoggedValue::Array redacted;
        redacted.reserve(elements->size());
        for (const RuleLoggerLoggedValue& element : *elements) {
            redacted.push_back(redactingTexts(element));
        }
        return RuleLoggerLoggedValue::array(std::move(redacted));
    }
    return value;
}

RuleLoggerLoggedValue text(const QString& value) { return RuleLoggerLoggedValue::string(value); }

/// The "error_details" text: the allowed details overlaid with the entry's identity and the
/// error's own description; none when it cannot be encoded.
std::optional<QString> errorDetailsText(const RuleLoggerStoredEntry& entry,
                                        const RuleLoggerErrorInfo& error) {
    RuleLoggerDetails details = ExecutionErrorReporter::allowedDetails(error.details);
    const auto set = [&details](const char* key, RuleLoggerLoggedValue value) {
        details.insert_or_assign(QString::fromLatin1(key), std::move(value));
    };
    set("ruleID", text(uuidText(entry.rule.id)));
    set("executionID", text(uuidText(entry.execution.id)));
    set("executionEvent", text(rawValue(entry.execution.type)));
    if (const std::optional<RuleLoggerItem>& item = entry.item) {
        set("componentKind", text(rawValue(item->kind)));
        set("componentKey", text(item->key));
        if (item->nodeID) {
            set("nodeID", text(uuidText(*item->nodeID)));
        }
        if (item->instanceID) {
            set("componentInstanceID", text(uuidText(*item->instanceID)));
        }
        if (item->index) {
            set("componentIndex", RuleLoggerLoggedValue::integer(*item->index));
        }
    }
    set("errorType", text(error.type));
    set("errorMessageRedacted", RuleLoggerLoggedValue::boolean(true));
    if (error.domain) {
        set("errorDomain", text(*error.domain));
    }
    if (error.code) {
        set("errorCode", RuleLoggerLoggedValue::integer(*error.code));
    }
    if (error.sourceFile) {
        set("sourceFile", text(*error.sourceFile));
    }
    if (error.sourceLine) {
        set("sourceLine", RuleLoggerLoggedValue::integer(*error.sourceLine));
    }
    if (error.sourceFunction) {
        set("sourceFunction", text(*error.sourceFunction));
    }
    try {
        return QString::fromUtf8(writeJson(ruleLoggerDetailsToJson(details), JsonLayout::Compact));
    } catch (const RuleCodedError&) {
        return std::nullopt; // a number that is not finite: the report goes without the details
    }
}

} // namespace

ExecutionErrorReporter::ExecutionErrorReporter(const ErrorReporter& reporter)
    : m_reporter(reporter) {}

ExecutionErrorReporter::~ExecutionErrorReporter() = default;

void ExecutionErrorReporter::entryRecorded(const RuleLoggerStoredEntry& entry,
                                           const std::optional<QString>& originatingComponentKey) {
    std::optional<FailureReport> failure = failureReport(entry);
    if (!failure) {
        return;
    }
    m_queue.async([this, entry, originatingComponentKey, failure = std::move(*failure)] {
        m_reporter.report(report(entry, originatingComponentKey, failure));
    });
}

std::optional<ExecutionErrorReporter::FailureReport>
ExecutionErrorReporter::failureReport(const RuleLoggerStoredEntry& entry) {
    const RuleExecutionOutcome* outcome = failedOutcome(entry);
    if (!outcome) {
        return std::nullopt;
    }
    FailureReport failure;
    switch (entry.execution.type) {
    case RuleLoggerEventType::conditionEvaluated:
        failure.message = QStringLiteral("Rule condition failed");
        failure.scope = QStringLiteral("condition");
        break;
    case RuleLoggerEventType::actionFinished:
        failure.message = QStringLiteral("Rule action failed");
        failure.scope = QStringLiteral("action");
        break;
    case RuleLoggerEventType::executionFinished:
        failure.message = QStringLiteral("Rule execution failed");
        failure.scope = QStringLiteral("execution");
        break;
    default:
        return std::nullopt;
    }
    const std::optional<RuleLoggerErrorInfo>& error = outcome->error();
    failure.reasonCode = outcome->reason().code;
    failure.failureCode = error && error->stableCode ? *error->stableCode : failure.reasonCode;
    // The error's message is never sent: its stable code stands in its place.
    failure.diagnostics.insert(QStringLiteral("error_message"), failure.failureCode);
    failure.diagnostics.insert(QStringLiteral("error_domain"),
                               error && error->domain ? *error->domain : QString());
    failure.diagnostics.insert(QStringLiteral("error_code_numeric"),
                               error && error->code ? *error->code : qint64(0));
    if (error) {
        if (std::optional<QString> details = errorDetailsText(entry, *error)) {
            failure.diagnostics.insert(QStringLiteral("error_details"), *details);
        }
    }
    return failure;
}

ErrorReporter::Report ExecutionErrorReporter::report(const RuleLoggerStoredEntry& entry,
                                                     const std::optional<QString>& originatingComponentKey,
                                                     const FailureReport& failure) {
    const std::optional<RuleLoggerItem>& item = entry.item;
    const QString componentKey =
        item ? item->key : originatingComponentKey.value_or(QStringLiteral("execution"));
    const RuleExecutionOutcome* outcome = failedOutcome(entry);
    const RuleLoggerDetails* errorDetails =
        outcome && outcome->error() ? &outcome->error()->details : nullptr;
    const QString operation =
        operationName(errorDetails, item ? item->key : originatingComponentKey.value_or(failure.failureCode));

    ErrorReporter::Report report = ErrorReporter::Report::at();
    report.message = failure.message;
    report.tags = {
        {QStringLiteral("error_scope"), failure.scope},
        {QStringLiteral("reason"), failure.reasonCode},
        {QStringLiteral("error_code"), failure.failureCode},
        {QStringLiteral("component_key"), componentKey},
        {QStringLiteral("operation"), operation},
    };
    report.context = {
        {QStringLiteral("rule_id"), uuidText(entry.rule.id)},
        {QStringLiteral("execution_id"), uuidText(entry.execution.id)},
        {QStringLiteral("duration_ms"),
         entry.result.finishedResult() ? entry.result.finishedResult()->durationMs.value_or(0) : qint64(0)},
    };
    if (item) {
        report.tags.insert(QStringLiteral("component_kind"), rawValue(item->kind));
        if (item->nodeID) {
            report.context.insert(QStringLiteral("node_id"), uuidText(*item->nodeID));
        }
        if (item->instanceID) {
            report.context.insert(QStringLiteral("component_instance_id"), uuidText(*item->instanceID));
        }
        if (item->index) {
            report.context.insert(QStringLiteral("component_index"), *item->index);
        }
    }
    report.diagnostics = failure.diagnostics;
    report.fingerprint = {failure.scope, componentKey, failure.failureCode};
    return report;
}

const QStringList& ExecutionErrorReporter::allowedDetailKeys() {
    static const QStringList keys = {
        QStringLiteral("operation"),
        QStringLiteral("api"),
        QStringLiteral("apiCalled"),
        QStringLiteral("apiReturned"),
        QStringLiteral("status"),
        QStringLiteral("verification"),
        QStringLiteral("reason"),
        QStringLiteral("errorCode"),
        QStringLiteral("errorDomain"),
        QStringLiteral("errorNumber"),
        QStringLiteral("errorType"),
        QStringLiteral("errorMessageRedacted"),
        QStringLiteral("source"),
        QStringLiteral("provider"),
        QStringLiteral("componentKey"),
        QStringLiteral("componentKind"),
        QStringLiteral("request"),
        QStringLiteral("response"),
        QStringLiteral("terminationStatus"),
        QStringLiteral("timeoutSeconds"),
        QStringLiteral("inputCount"),
        QStringLiteral("outputLength"),
        QStringLiteral("errorLength"),
        QStringLiteral("stderrLength"),
        QStringLiteral("sourceMessageRedacted"),
        QStringLiteral("observed"),
        QStringLiteral("apiReturnedStatus"),
    };
    return keys;
}

RuleLoggerDetails ExecutionErrorReporter::allowedDetails(const RuleLoggerDetails& details) {
    RuleLoggerDetails allowed;
    for (const QString& key : allowedDetailKeys()) {
        const auto found = details.find(key);
        if (found == details.end()) {
            continue;
        }
        const RuleLoggerLoggedValue& value = found->second;
        const bool nested = value.asObject() || value.asArray();
        allowed.emplace(key, nested ? redactingTexts(value) : value);
    }
    return allowed;
}

QString ExecutionErrorReporter::operationName(const RuleLoggerDetails* details, const QString& fallback) {
    if (details) {
        const auto found = details->find(QStringLiteral("operation"));
        if (found != details->end() && found->second.asString() && !found->second.asString()->isEmpty()) {
            return *found->second.asString();
        }
    }
    return fallback;
}

} // namespace mivo
