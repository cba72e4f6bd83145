#include "engine/records/rule_execution_outcome.h"

#include "model/json/json_coding.h"
#include "model/json/json_writer.h"

namespace mivo {

namespace {

using Case = RuleExecutionOutcome::Case;

constexpr Case kAllCases[] = {Case::succeeded, Case::completedWithErrors, Case::failed, Case::stopped,
                              Case::cancelled};

const QString kReasonKey = QStringLiteral("reason");
const QString kErrorKey = QStringLiteral("error");
const QString kPayloadKey = QStringLiteral("_0");

} // namespace

RuleExecutionOutcome::RuleExecutionOutcome(Case outcomeCase, RuleLoggerReason reason,
                                           std::optional<RuleLoggerErrorInfo> error)
    : m_case(outcomeCase)
    , m_reason(std::move(reason))
    , m_error(std::move(error)) {}

RuleExecutionOutcome RuleExecutionOutcome::succeeded(RuleLoggerReason reason) {
    return {Case::succeeded, std::move(reason), std::nullopt};
}

RuleExecutionOutcome RuleExecutionOutcome::completedWithErrors(RuleLoggerReason reason) {
    return {Case::completedWithErrors, std::move(reason), std::nullopt};
}

RuleExecutionOutcome RuleExecutionOutcome::failed(RuleLoggerReason reason,
                                                  std::optional<RuleLoggerErrorInfo> error) {
    return {Case::failed, std::move(reason), std::move(error)};
}

RuleExecutionOutcome RuleExecutionOutcome::stopped(RuleLoggerReason reason) {
    return {Case::stopped, std::move(reason), std::nullopt};
}

RuleExecutionOutcome RuleExecutionOutcome::cancelled(RuleLoggerReason reason) {
    return {Case::cancelled, std::move(reason), std::nullopt};
}

QString RuleExecutionOutcome::caseName(Case outcomeCase) {
    switch (outcomeCase) {
    case Case::succeeded:
        return QStringLiteral("succeeded");
    case Case::completedWithErrors:
        return QStringLiteral("completedWithErrors");
    case Case::failed:
        return QStringLiteral("failed");
    case Case::stopped:
        return QStringLiteral("stopped");
    case Case::cancelled:
        return QStringLiteral("cancelled");
    }
    Q_UNREACHABLE();
}

QString RuleExecutionOutcome::analyticsName(Case outcomeCase) {
    return outcomeCase == Case::completedWithErrors ? QStringLiteral("completed_with_errors")
                                                    : caseName(outcomeCase);
}

QJsonObject RuleExecutionOutcome::toJson() const {
    QJsonObject payload;
    if (m_case == Case::failed) {
        payload.insert(kReasonKey, m_reason.toJson());
        if (m_error) {
            payload.insert(kErrorKey, m_error->toJson());
        }
    } else {
        payload.insert(kPayloadKey, m_reason.toJson());
    }
    return QJsonObject{{caseName(m_case), payload}};
}

void RuleExecutionOutcome::writeJson(JsonTextWriter& writer) const {
    // The keys of toJson, in code-point order.
    writer.beginObject();
    writer.key(caseName(m_case));
    writer.beginObject();
    if (m_case == Case::failed) {
        if (m_error) {
            writer.key(kErrorKey);
            m_error->writeJson(writer);
        }
        writer.key(kReasonKey);
        m_reason.writeJson(writer);
    } else {
        writer.key(kPayloadKey);
        m_reason.writeJson(writer);
    }
    writer.endObject();
    writer.endObject();
}

RuleExecutionOutcome RuleExecutionOutcome::fromJson(const QJsonValue& json) {
    const QJsonObject object = objectFromJson(json);
    std::optional<Case> found;
    int count = 0;
    for (const Case candidate : kAllCases) {
        if (object.contains(caseName(candidate))) {
            found = candidate;
            ++count;
        }
    }
    if (count != 1) {
        throw RuleDecodingError(QString(), QStringLiteral("Invalid number of keys found, expected one"));
    }
    const QString key = caseName(*found);
    return readAtKey(key, [&] {
        const JsonObjectReader payload(object.value(key));
        if (*found == Case::failed) {
            return failed(payload.read(kReasonKey, RuleLoggerReason::fromJson),
                          payload.readOptional(kErrorKey, RuleLoggerErrorInfo::fromJson));
        }
        return RuleExecutionOutcome(*found, payload.read(kPayloadKey, RuleLoggerReason::fromJson),
                                    std::nullopt);
    });
}

} // namespace mivo
