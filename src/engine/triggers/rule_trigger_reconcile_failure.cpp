#include "engine/triggers/rule_trigger_reconcile_failure.h"

#include <QJsonObject>

namespace mivo {

namespace {
QJsonObject detailsFor(const RuleComponentKey& componentKey,
                       const std::optional<RuleLoggerErrorInfo>& underlying) {
    QJsonObject details{
        {QStringLiteral("operation"), QStringLiteral("reconcileTriggerSubscription")},
        {QStringLiteral("source"), QJsonObject{{QStringLiteral("provider"), componentKey.rawValue()}}},
    };
    if (underlying) {
        details.insert(QStringLiteral("apiReturned"),
                       QJsonObject{{QStringLiteral("status"), QStringLiteral("failed")},
                                   {QStringLiteral("error"), underlying->logDetails().toJson()}});
    }
    return details;
}
} // namespace

RuleTriggerReconcileFailure::RuleTriggerReconcileFailure(RuleComponentKey componentKey, QString code,
                                                         QString message,
                                                         std::optional<RuleLoggerErrorInfo> underlyingError)
    : RuleCodedError(std::move(code), std::move(message), detailsFor(componentKey, underlyingError))
    , m_componentKey(std::move(componentKey))
    , m_underlyingError(std::move(underlyingError)) {}

RuleTriggerReconcileFailure RuleTriggerReconcileFailure::providerReconcileFailed(
    const RuleComponentKey& componentKey, const std::exception_ptr& error, std::source_location location) {
    RuleLoggerErrorInfo info = RuleLoggerErrorInfo::make(error, location);
    QString message = info.message;
    return {componentKey, QStringLiteral("provider_reconcile_failed"), std::move(message), std::move(info)};
}

RuleTriggerReconcileFailure
RuleTriggerReconcileFailure::providerNotRegistered(const RuleComponentKey& componentKey) {
    return {componentKey, QStringLiteral("provider_not_registered"),
            QStringLiteral("The trigger provider is not registered.")};
}

RuleTriggerReconcileFailure
RuleTriggerReconcileFailure::providerStreamEnded(const RuleComponentKey& componentKey) {
    return {componentKey, QStringLiteral("provider_stream_ended"),
            QStringLiteral("The trigger provider event stream ended unexpectedly.")};
}

RuleTriggerReconcileFailure
RuleTriggerReconcileFailure::triggerDefinitionUnavailable(const RuleComponentKey& componentKey) {
    return {componentKey, QStringLiteral("trigger_definition_unavailable"),
            QStringLiteral("The trigger definition is unavailable.")};
}

RuleTriggerReconcileFailure
RuleTriggerReconcileFailure::configurationInvalid(const RuleComponentKey& componentKey,
                                                  const QString& message) {
    return {componentKey, QStringLiteral("trigger_configuration_invalid"), message};
}

RuleTriggerReconcileFailure
RuleTriggerReconcileFailure::concerning(RuleTriggerSubscriptionKeySet subscriptionKeys) const {
    RuleTriggerReconcileFailure failure = *this;
    failure.m_subscriptionKeys = std::move(subscriptionKeys);
    return failure;
}

RuleTriggerReconcileFailure RuleTriggerReconcileFailure::answeredBySystem() const {
    RuleTriggerReconcileFailure failure = *this;
    failure.m_isWorthRetrying = false;
    return failure;
}

RuleTriggerReconcileFailure RuleTriggerReconcileFailure::alongside(RuleTriggerReconcileFailure other) const {
    RuleTriggerReconcileFailure failure = *this;
    for (RuleTriggerReconcileFailure& each : other.each()) {
        failure.m_alongside.push_back(std::move(each));
    }
    return failure;
}

std::vector<RuleTriggerReconcileFailure> RuleTriggerReconcileFailure::each() const {
    std::vector<RuleTriggerReconcileFailure> failures;
    failures.reserve(m_alongside.size() + 1);
    failures.push_back(*this);
    failures.front().m_alongside.clear();
    failures.insert(failures.end(), m_alongside.begin(), m_alongside.end());
    return failures;
}

bool RuleTriggerReconcileFailure::concerns(const RuleTriggerSubscriptionKey& key) const {
    return key.componentKey == m_componentKey &&
           (m_subscriptionKeys.isEmpty() || m_subscriptionKeys.contains(key));
}

bool operator==(const RuleTriggerReconcileFailure& left, const RuleTriggerReconcileFailure& right) {
    return left.m_componentKey == right.m_componentKey && left.code() == right.code() &&
           left.message() == right.message() && left.m_underlyingError == right.m_underlyingError &&
           left.m_subscriptionKeys == right.m_subscriptionKeys && left.m_alongside == right.m_alongside;
}

} // namespace mivo
