#include "actions/flow/delay_action_handler.h"

#include "engine/actions/rule_numeric_value_resolution.h"
#include "model/catalog/action_keys.h"
#include "model/configurations/rule_sourced_value.h"
#include "platform/clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;
using Error = DelayActionError;
using namespace std::chrono_literals;

constexpr std::chrono::seconds kLongestSleep{1'000'000'000};

QString codeOf(Error::Case kind) {
    switch (kind) {
    case Error::Case::invalidDuration:
        return QStringLiteral("delay_duration_invalid");
    case Error::Case::missingDuration:
        return QStringLiteral("delay_duration_missing");
    case Error::Case::requiresInteger:
        return QStringLiteral("delay_duration_requires_integer");
    case Error::Case::invalidUnit:
        return QStringLiteral("delay_unit_invalid");
    case Error::Case::durationTooLong:
        break;
    }
    return QStringLiteral("delay_duration_too_long");
}

QString messageOf(Error::Case kind) {
    switch (kind) {
    case Error::Case::invalidDuration:
        return QStringLiteral("Delay requires a duration of at least 1.");
    case Error::Case::missingDuration:
        return QStringLiteral("The Delay duration is missing or unavailable.");
    case Error::Case::requiresInteger:
        return QStringLiteral("Delay requires a whole-number duration.");
    case Error::Case::invalidUnit:
        return QStringLiteral("Choose seconds or minutes for the Delay.");
    case Error::Case::durationTooLong:
        break;
    }
    return QStringLiteral("The Delay duration is too long.");
}

QJsonObject detailsOf(Error::Case kind, qint64 configuredDuration) {
    if (kind != Error::Case::invalidDuration) {
        return {};
    }
    return ruleLoggerDetailsToJson({{QStringLiteral("configuredDuration"), V::integer(configuredDuration)}});
}

using Report = std::function<QCoro::Task<void>(RuleExecutionActivityPhase)>;

/// Reports the seconds left once a second, from `total` - 1 down to 1. Ends quietly when
/// `token` fires, so no report follows the end of the delay.
QCoro::Task<void> countDown(Clock& clock, Report report, double total, CancellationToken token) {
    double left = total;
    while (left > 1) {
        try {
            co_await clock.sleep(1s, token);
        } catch (const CancellationError&) {
            co_return;
        }
        if (token.isCancelled()) {
            co_return;
        }
        left -= 1;
        auto reporting =
            report(RuleExecutionActivityPhase::delaying(left, RuleExecutionDurationUnit::seconds));
        co_await std::move(reporting);
    }
}

} // namespace

DelayActionError::DelayActionError(Case kind, qint64 configuredDuration)
    : RuleCodedError(codeOf(kind), messageOf(kind), detailsOf(kind, configuredDuration))
    , m_kind(kind) {}

DelayActionHandler::DelayActionHandler(Clock& clock)
    : m_clock(clock) {}

RuleComponentKey DelayActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::controlDelay);
}

QCoro::Task<RuleActionExecutionResult> DelayActionHandler::execute(RuleActionContext context) const {
    const CancellationToken cancellation = context.cancellation;
    cancellation.throwIfCancelled();
    const RuleComponentValue* durationValue = context.configuration.value(QStringLiteral("duration"));
    if (durationValue == nullptr ||
        (!sourcedNumber(*durationValue) && !sourcedVariableReference(*durationValue))) {
        throw Error(Error::Case::missingDuration);
    }
    const RuleComponentValue* unitValue = context.configuration.value(QStringLiteral("unit"));
    const QString* unitText = unitValue != nullptr ? unitValue->asString() : nullptr;
    const std::optional<RuleExecutionDurationUnit> unit =
        unitText != nullptr ? fromRawValue<RuleExecutionDurationUnit>(*unitText) : std::nullopt;
    if (!unit) {
        throw Error(Error::Case::invalidUnit);
    }
    const QString unitName = *unitText;
    const Report report = context.reportActivity;

    qint64 duration = 0;
    std::optional<Error::Case> unresolved;
    try {
        auto resolving = resolveNumericValue(*durationValue, std::move(context));
        duration = co_await std::move(resolving);
    } catch (const CancellationError&) {
        throw;
    } catch (const RuleNumericValueResolutionError& error) {
        unresolved = error.kind() == RuleNumericValueResolutionError::Case::requiresInteger
                         ? Error::Case::requiresInteger
                         : Error::Case::missingDuration;
    } catch (const std::exception&) {
        unresolved = Error::Case::missingDuration;
    }
    if (unresolved) {
        throw Error(*unresolved);
    }
    if (duration < 1) {
        throw Error(Error::Case::invalidDuration, duration);
    }
    const double factor = *unit == RuleExecutionDurationUnit::minutes ? 60.0 : 1.0;
    const double total = double(duration) * factor;
    // The length in milliseconds must fit a signed 64-bit integer.
    if (!std::isfinite(total) || total * 1000.0 >= 9223372036854775808.0) {
        throw Error(Error::Case::durationTooLong);
    }

    if (report) {
        auto reporting = report(RuleExecutionActivityPhase::delaying(double(duration), *unit));
        co_await std::move(reporting);
    }
    CancellationSource countdownSource(cancellation);
    std::optional<QCoro::Task<void>> countdown;
    if (report) {
        countdown.emplace(countDown(m_clock, report, total, countdownSource.token()));
    }
    std::exception_ptr failure;
    try {
        // The clock counts nanoseconds in 64 bits (about 292 years); longer delays sleep in parts.
        for (qint64 left = qint64(total); left > 0; left -= kLongestSleep.count()) {
            co_await m_clock.sleep(std::min<std::chrono::seconds>(std::chrono::seconds(left), kLongestSleep),
                                   cancellation);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    countdownSource.cancel();
    if (countdown) {
        co_await std::move(*countdown);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    cancellation.throwIfCancelled();

    RuleLoggerDetails details{
        {QStringLiteral("operation"), V::string(QStringLiteral("delay"))},
        {QStringLiteral("configuredDuration"), V::integer(duration)},
        {QStringLiteral("configuredUnit"), V::string(unitName)},
        {QStringLiteral("resolvedDurationMilliseconds"), V::integer(duration * qint64(factor) * 1000)},
        {QStringLiteral("verification"), V::string(QStringLiteral("elapsed"))},
    };
    co_return RuleActionExecutionResult{
        {}, std::move(details), RuleActionOutcome::succeeded({QStringLiteral("delay_completed"), {}})};
}

} // namespace mivo
