#include "actions/flow/wait_until_action_handler.h"

#include "engine/actions/rule_numeric_value_resolution.h"
#include "engine/conditions/rule_variable_condition_handler.h"
#include "model/catalog/action_keys.h"
#include "model/catalog/common_variable_definitions.h"
#include "model/presentation/condition_summary.h"
#include "model/presentation/wait_until_configuration.h"
#include "platform/clock.h"

#include <chrono>

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;
using Error = WaitUntilActionError;
using Unit = RuleWaitUntilConfiguration::TimeoutUnit;

constexpr qint64 kLongestTimeout = 86400;

QString codeOf(Error::Case kind) {
    switch (kind) {
    case Error::Case::observerUnavailable:
        return QStringLiteral("wait_until_observer_unavailable");
    case Error::Case::timedOut:
        return QStringLiteral("wait_until_timed_out");
    case Error::Case::invalidConfiguration:
        return QStringLiteral("wait_until_configuration_invalid");
    case Error::Case::invalidTimeout:
        return QStringLiteral("wait_until_timeout_invalid");
    case Error::Case::variableUnavailable:
        return QStringLiteral("wait_until_variable_unavailable");
    case Error::Case::unsupportedOperator:
        return QStringLiteral("wait_until_operator_unsupported");
    case Error::Case::permissionUnavailable:
        return QStringLiteral("wait_until_permission_unavailable");
    case Error::Case::valueUnavailable:
        return QStringLiteral("wait_until_value_unavailable");
    case Error::Case::valueTypeMismatch:
        return QStringLiteral("wait_until_value_type_mismatch");
    case Error::Case::operandMissing:
        return QStringLiteral("wait_until_operand_missing");
    case Error::Case::observerEnded:
        return QStringLiteral("wait_until_observer_ended");
    case Error::Case::evaluationFailed:
        break;
    }
    return QStringLiteral("wait_until_evaluation_failed");
}

QString messageOf(Error::Case kind) {
    switch (kind) {
    case Error::Case::invalidConfiguration:
        return QStringLiteral("The Wait Until configuration is incomplete or invalid.");
    case Error::Case::invalidTimeout:
        return QStringLiteral("Wait Until requires a whole-number timeout between 1 and 86,400.");
    case Error::Case::variableUnavailable:
        return QStringLiteral("The selected Variable is unavailable.");
    case Error::Case::unsupportedOperator:
        return QStringLiteral("Choose an available condition option for this Variable.");
    case Error::Case::permissionUnavailable:
        return QStringLiteral("Wait Until does not have permission to read the selected Variable.");
    case Error::Case::valueUnavailable:
        return QStringLiteral("The selected Variable did not provide a value.");
    case Error::Case::valueTypeMismatch:
        return QStringLiteral("The selected Variable returned an unexpected value type.");
    case Error::Case::operandMissing:
        return QStringLiteral("Wait Until is missing the comparison value.");
    case Error::Case::observerEnded:
        return QStringLiteral("Wait Until stopped receiving changes from the selected Variable.");
    case Error::Case::observerUnavailable:
    case Error::Case::timedOut:
    case Error::Case::evaluationFailed:
        break;
    }
    return QStringLiteral("The Wait Until condition could not be evaluated.");
}

bool takesNoOperand(RuleValueOperator op) {
    return op == RuleValueOperator::isTrue || op == RuleValueOperator::isFalse ||
           op == RuleValueOperator::exists || op == RuleValueOperator::isEmpty;
}

/// What the condition is checked against, fixed once the configuration is read.
struct Check {
    const RuleVariableDefinition* definition = nullptr;
    RuleConditionExpression expression;
    RuleValueOperator comparisonOperator = RuleValueOperator::equals;
    const RuleActionContext* context = nullptr;

    /// Whether the condition holds now; throws WaitUntilActionError.
    bool holds() const {
        const RuleActionPermissions& permissions = context->permissions;
        if (permissions.unsatisfied && !permissions.unsatisfied(definition->requiredPermissions).isEmpty()) {
            throw Error(Error::Case::permissionUnavailable);
        }
        const QDateTime now = context->now ? context->now() : QDateTime::currentDateTimeUtc();
        std::optional<RuleComponentValue> value =
            context->commonVariableResolver.value(definition->key, &context->event, now);
        if (!value) {
            if (definition->isRequired) {
                throw Error(Error::Case::valueUnavailable);
            }
            value = RuleComponentValue::null();
        }
        if (!value->isNull() && !value->matches(definition->valueType)) {
            throw Error(Error::Case::valueTypeMismatch);
        }
        if (!takesNoOperand(comparisonOperator)) {
            if (!expression.operand) {
                throw Error(Error::Case::operandMissing);
            }
            if (!expression.operand->matches(definition->schema.valueType)) {
                throw Error(Error::Case::valueTypeMismatch);
            }
        }
        return RuleVariableConditionHandler::compare(*value, comparisonOperator, expression.operand,
                                                     definition->schema)
            .passed;
    }
};

qint64 elapsedSince(const Clock& clock, Clock::Duration start) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock.continuousNow() - start);
    return std::max<qint64>(0, elapsed.count());
}

class CenterObservation final : public WaitUntilObservation {
public:
    explicit CenterObservation(std::unique_ptr<CommonVariableObservation> observation)
        : m_observation(std::move(observation)) {}
    QCoro::Task<std::optional<CommonVariableObservationEvent>> next(CancellationToken token) override {
        return m_observation->next(std::move(token));
    }
    QCoro::Task<void> cancel() override { return m_observation->cancel(); }
    QCoro::Task<void> started() const { return m_observation->started(); }

private:
    std::unique_ptr<CommonVariableObservation> m_observation;
};

} // namespace

WaitUntilActionError::WaitUntilActionError(Case kind)
    : WaitUntilActionError(kind, messageOf(kind), {}) {}

WaitUntilActionError::WaitUntilActionError(Case kind, QString message, QJsonObject details)
    : RuleCodedError(codeOf(kind), std::move(message), std::move(details))
    , m_kind(kind) {}

Error Error::observerUnavailable(const QString& reason) {
    return Error(Case::observerUnavailable,
                 QStringLiteral("Wait Until could no longer observe the selected Variable: ") + reason +
                     QStringLiteral("."),
                 ruleLoggerDetailsToJson({{QStringLiteral("reason"), V::string(reason)}}));
}

Error Error::timedOut(qint64 duration, const QString& unit, qint64 resolvedMilliseconds,
                      qint64 elapsedMilliseconds, const QString& conditionSummary) {
    QString unitText = unit;
    if (duration == 1 && unitText.endsWith(QLatin1Char('s'))) {
        unitText.chop(1);
    }
    return Error(Case::timedOut,
                 QStringLiteral("Wait Until timed out after %1 %2, and the condition was not satisfied: %3.")
                     .arg(QString::number(duration), unitText, conditionSummary),
                 ruleLoggerDetailsToJson({
                     {QStringLiteral("conditionSummary"), V::string(conditionSummary)},
                     {QStringLiteral("configuredTimeout"), V::integer(duration)},
                     {QStringLiteral("configuredTimeoutUnit"), V::string(unit)},
                     {QStringLiteral("resolvedTimeoutMilliseconds"), V::integer(resolvedMilliseconds)},
                     {QStringLiteral("elapsedDurationMilliseconds"), V::integer(elapsedMilliseconds)},
                 }));
}

WaitUntilActionHandler::WaitUntilActionHandler(Clock& clock, Observe observe)
    : m_clock(clock)
    , m_observe(std::move(observe)) {}

WaitUntilActionHandler::Observe WaitUntilActionHandler::observing(CommonVariableObservationCenter& center) {
    return [center = QPointer(&center)](QString key) -> QCoro::Task<std::unique_ptr<WaitUntilObservation>> {
        if (!center) {
            throw Error(Error::Case::observerEnded);
        }
        auto observation = std::make_unique<CenterObservation>(center->observe(key));
        co_await observation->started();
        co_return observation;
    };
}

RuleComponentKey WaitUntilActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::controlWaitUntil);
}

QCoro::Task<RuleActionExecutionResult> WaitUntilActionHandler::execute(RuleActionContext context) const {
    const CancellationToken cancellation = context.cancellation;
    cancellation.throwIfCancelled();
    const Clock::Duration start = m_clock.continuousNow();

    const std::optional<RuleWaitUntilConfiguration> configuration =
        RuleWaitUntilConfiguration::decode(context.configuration.values);
    if (!configuration) {
        throw Error(Error::Case::invalidConfiguration);
    }
    qint64 duration = 0;
    try {
        auto resolving = resolveNumericValue(configuration->timeoutValue, context);
        duration = co_await std::move(resolving);
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception&) {
        throw Error(Error::Case::invalidTimeout);
    }
    if (duration < 1 || duration > kLongestTimeout) {
        throw Error(Error::Case::invalidTimeout);
    }
    const QString key = configuration->expression.variable.key;
    const RuleVariableDefinition* definition = nullptr;
    for (const RuleVariableDefinition& candidate : waitUntilCommonVariableDefinitions()) {
        if (candidate.key == key) {
            definition = &candidate;
        }
    }
    if (definition == nullptr) {
        throw Error(Error::Case::variableUnavailable);
    }
    const std::optional<RuleValueOperator> comparisonOperator =
        configuration->expression.supportedOperator(definition->schema);
    if (!comparisonOperator) {
        throw Error(Error::Case::unsupportedOperator);
    }
    if (context.permissions.unsatisfied &&
        !context.permissions.unsatisfied(definition->requiredPermissions).isEmpty()) {
        throw Error(Error::Case::permissionUnavailable);
    }

    const Unit unit = configuration->timeoutUnit;
    const QString unitName = timeoutUnitRawValue(unit);
    const qint64 timeoutSeconds = duration * (unit == Unit::minutes ? 60 : 1);
    const QDateTime now = context.now ? context.now() : QDateTime::currentDateTimeUtc();
    const RuleComponentInstance condition{
        context.action.id, RuleComponentKey(key),
        RuleComponentConfiguration{configuration->expression.configurationValues()}};
    const QString summary = summaryText(condition, nullptr, context.catalog, now, true)
                                .value_or(QStringLiteral("the configured condition"));
    const auto succeeded = [&](const QString& verification, qint64 elapsed) {
        RuleLoggerDetails details{
            {QStringLiteral("operation"), V::string(QStringLiteral("waitUntil"))},
            {QStringLiteral("conditionSummary"), V::string(summary)},
            {QStringLiteral("configuredTimeout"), V::integer(duration)},
            {QStringLiteral("configuredTimeoutUnit"), V::string(unitName)},
            {QStringLiteral("resolvedTimeoutMilliseconds"), V::integer(timeoutSeconds * 1000)},
            {QStringLiteral("elapsedDurationMilliseconds"), V::integer(elapsed)},
            {QStringLiteral("verification"), V::string(verification)},
        };
        return RuleActionExecutionResult{
            {},
            std::move(details),
            RuleActionOutcome::succeeded({QStringLiteral("wait_until_satisfied"), {}})};
    };

    const Check check{definition, configuration->expression, *comparisonOperator, &context};
    if (check.holds()) {
        co_return succeeded(QStringLiteral("already_satisfied"), 0);
    }

    auto observing = m_observe(key);
    std::unique_ptr<WaitUntilObservation> observation = co_await std::move(observing);
    if (cancellation.isCancelled()) {
        co_await observation->cancel();
        throw CancellationError();
    }
    bool heldAfterSubscribing = false;
    std::exception_ptr checkFailure;
    try {
        heldAfterSubscribing = check.holds();
    } catch (...) {
        checkFailure = std::current_exception();
    }
    if (checkFailure) {
        co_await observation->cancel();
        std::rethrow_exception(checkFailure);
    }
    if (heldAfterSubscribing) {
        co_await observation->cancel();
        co_return succeeded(QStringLiteral("satisfied_after_subscribe"), elapsedSince(m_clock, start));
    }

    if (context.reportActivity) {
        auto reporting = context.reportActivity(RuleExecutionActivityPhase::waitingUntil(summary));
        co_await std::move(reporting);
    }

    // The race: changes against the time-out, both ended by the run's cancellation. The first
    // to decide cancels the other side through `race`.
    enum class Ending { satisfied, timedOut, cancelled, failed };
    Ending ending = Ending::cancelled;
    std::exception_ptr failure;
    CancellationSource race(cancellation);
    bool timeoutFired = false;
    {
        const ClockTimer timeout = m_clock.startTimer(std::chrono::seconds(timeoutSeconds), [&] {
            timeoutFired = true;
            race.cancel();
        });
        try {
            while (true) {
                const std::optional<CommonVariableObservationEvent> event =
                    co_await observation->next(race.token());
                if (!event) {
                    failure = std::make_exception_ptr(Error(Error::Case::observerEnded));
                    ending = Ending::failed;
                    break;
                }
                if (event->kind == CommonVariableObservationEvent::Kind::unavailable) {
                    failure = std::make_exception_ptr(Error::observerUnavailable(event->reason));
                    ending = Ending::failed;
                    break;
                }
                try {
                    if (check.holds()) {
                        ending = Ending::satisfied;
                        break;
                    }
                } catch (const Error&) {
                    failure = std::current_exception();
                    ending = Ending::failed;
                    break;
                } catch (const std::exception&) {
                    failure = std::make_exception_ptr(Error(Error::Case::evaluationFailed));
                    ending = Ending::failed;
                    break;
                }
            }
        } catch (const CancellationError&) {
            ending = timeoutFired && !cancellation.isCancelled() ? Ending::timedOut : Ending::cancelled;
        }
    }
    const qint64 elapsed = elapsedSince(m_clock, start);
    co_await observation->cancel();
    cancellation.throwIfCancelled();

    switch (ending) {
    case Ending::satisfied:
        co_return succeeded(QStringLiteral("satisfied_after_change"), elapsed);
    case Ending::timedOut:
        throw Error::timedOut(duration, unitName, timeoutSeconds * 1000, elapsed, summary);
    case Ending::failed:
        std::rethrow_exception(failure);
    case Ending::cancelled:
        break;
    }
    throw CancellationError();
}

} // namespace mivo
