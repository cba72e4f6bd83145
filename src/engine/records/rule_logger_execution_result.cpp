#include "engine/records/rule_logger_execution_result.h"

#include "engine/records/raw_value_coding.h"
#include "model/json/json_coding.h"
#include "model/json/json_writer.h"

namespace mivo {

namespace {

const QString kRunningKey = QStringLiteral("running");
const QString kItemKey = QStringLiteral("item");
const QString kFinishedKey = QStringLiteral("finished");
const QString kStatusKey = QStringLiteral("status");
const QString kOutcomeKey = QStringLiteral("outcome");
const QString kDurationKey = QStringLiteral("durationMs");

} // namespace

RuleLoggerExecutionResult RuleLoggerExecutionResult::running() {
    return RuleLoggerExecutionResult(std::monostate());
}

RuleLoggerExecutionResult RuleLoggerExecutionResult::item(RuleExecutionItemStatus status) {
    return RuleLoggerExecutionResult(status);
}

RuleLoggerExecutionResult RuleLoggerExecutionResult::finished(RuleExecutionOutcome outcome,
                                                              std::optional<qint64> durationMs) {
    return RuleLoggerExecutionResult(Finished{std::move(outcome), durationMs});
}

QJsonObject RuleLoggerExecutionResult::toJson() const {
    switch (resultCase()) {
    case Case::running:
        return QJsonObject{{kRunningKey, QJsonObject()}};
    case Case::item:
        return QJsonObject{
            {kItemKey, QJsonObject{{kStatusKey, ruleExecutionItemStatusToJson(*itemStatus())}}}};
    case Case::finished: {
        const Finished& result = *finishedResult();
        QJsonObject payload{{kOutcomeKey, result.outcome.toJson()}};
        if (result.durationMs) {
            payload.insert(kDurationKey, *result.durationMs);
        }
        return QJsonObject{{kFinishedKey, payload}};
    }
    }
    Q_UNREACHABLE();
}

void RuleLoggerExecutionResult::writeJson(JsonTextWriter& writer) const {
    // The keys of toJson, in code-point order.
    writer.beginObject();
    switch (resultCase()) {
    case Case::running:
        writer.key(kRunningKey);
        writer.beginObject();
        writer.endObject();
        break;
    case Case::item:
        writer.key(kItemKey);
        writer.beginObject();
        writer.key(kStatusKey);
        writer.string(rawValue(*itemStatus()));
        writer.endObject();
        break;
    case Case::finished: {
        const Finished& result = *finishedResult();
        writer.key(kFinishedKey);
        writer.beginObject();
        if (result.durationMs) {
            writer.key(kDurationKey);
            writer.integer(*result.durationMs);
        }
        writer.key(kOutcomeKey);
        result.outcome.writeJson(writer);
        writer.endObject();
        break;
    }
    }
    writer.endObject();
}

RuleLoggerExecutionResult RuleLoggerExecutionResult::fromJson(const QJsonValue& json) {
    const QJsonObject object = objectFromJson(json);
    const int count = int(object.contains(kRunningKey)) + int(object.contains(kItemKey)) +
                      int(object.contains(kFinishedKey));
    if (count != 1) {
        throw RuleDecodingError(QString(), QStringLiteral("Invalid number of keys found, expected one"));
    }
    if (object.contains(kRunningKey)) {
        readAtKey(kRunningKey, [&] { return objectFromJson(object.value(kRunningKey)); });
        return running();
    }
    if (object.contains(kItemKey)) {
        return readAtKey(kItemKey, [&] {
            return item(
                JsonObjectReader(object.value(kItemKey)).read(kStatusKey, ruleExecutionItemStatusFromJson));
        });
    }
    return readAtKey(kFinishedKey, [&] {
        const JsonObjectReader payload(object.value(kFinishedKey));
        return finished(payload.read(kOutcomeKey, RuleExecutionOutcome::fromJson),
                        payload.readOptional(kDurationKey, integerFromJson));
    });
}

} // namespace mivo
