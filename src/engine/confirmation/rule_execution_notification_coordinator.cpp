#include "engine/confirmation/rule_execution_notification_coordinator.h"

#include "engine/confirmation/rule_execution_notification_error.h"
#include "model/document/automation_rule.h"
#include "platform/async_event.h"
#include "platform/rule_coded_error.h"
#include "shared/localization.h"

#include <QHash>
#include <QObject>
#include <optional>

namespace mivo {

namespace {

/// One request's answer: fixed by the first resolution, later ones are ignored.
struct ConfirmationWaiter {
    std::optional<RuleConfirmationOutcome> outcome;
    AsyncEvent resolved;
};

} // namespace

namespace detail {

struct RuleConfirmationRequests {
    Clock* clock = nullptr;
    RuleExecutionConfirmationPresenter* presenter = nullptr;
    /// The requests waiting for their answer, by confirmation identifier.
    QHash<QString, std::shared_ptr<ConfirmationWaiter>> waiters;
    /// Where the card removal and the resumption of a request are queued.
    QObject context;
};

} // namespace detail

namespace {

using State = std::shared_ptr<detail::RuleConfirmationRequests>;

QCoro::Task<RuleConfirmationOutcome> ask(State state, QUuid ruleID, QUuid executionID, QString title,
                                         QString message, CancellationToken token);

} // namespace

RuleExecutionNotificationCoordinator::RuleExecutionNotificationCoordinator(
    Clock& clock, RuleExecutionConfirmationPresenter& presenter)
    : m_state(std::make_shared<detail::RuleConfirmationRequests>()) {
    m_state->clock = &clock;
    m_state->presenter = &presenter;
}

RuleExecutionNotificationCoordinator::~RuleExecutionNotificationCoordinator() = default;

QString RuleExecutionNotificationCoordinator::confirmationIdentifier(const QUuid& executionID) {
    return QStringLiteral("mivo.rule.confirmation.") + executionID.toString(QUuid::WithoutBraces).toUpper();
}

QCoro::Task<RuleConfirmationOutcome>
RuleExecutionNotificationCoordinator::requestConfirmation(const AutomationRule& rule,
                                                          const QUuid& executionID, CancellationToken token) {
    // The rule's texts are taken now: the request outlives the caller's reference.
    QString title = localizedAppStringWithArguments(
        QStringLiteral("rule.execution-confirmation.title"), QStringLiteral("Run “{rule}”?"),
        {{QStringLiteral("rule"), rule.title}}, AppStringTable::AppUI);
    QString message =
        localizedAppString(QStringLiteral("rule.execution-confirmation.execution-message"),
                           QStringLiteral("Click Run to start execution."), AppStringTable::AppUI);
    return ask(m_state, rule.id, executionID, std::move(title), std::move(message), std::move(token));
}

namespace {

// The answer is fixed at once, so whichever of the buttons, the time-out and the cancellation
// comes first decides. The card's removal and the request's resumption run on a later turn of
// the main loop: the answer may come from inside a button's handler, which the removal would
// destroy and which must not go on to run the rule.
void resolve(const State& state, const QString& identifier, const QUuid& executionID,
             RuleConfirmationOutcome outcome) {
    std::shared_ptr<ConfirmationWaiter> waiter = state->waiters.take(identifier);
    if (waiter && !waiter->outcome) {
        waiter->outcome = outcome;
    }
    QMetaObject::invokeMethod(
        &state->context,
        [state, executionID, waiter] {
            state->presenter->dismiss(executionID);
            if (waiter) {
                waiter->resolved.set();
            }
        },
        Qt::QueuedConnection);
}

std::function<void()> resolver(const State& state, const QString& identifier, const QUuid& executionID,
                               RuleConfirmationOutcome outcome) {
    return [weak = std::weak_ptr(state), identifier, executionID, outcome] {
        if (auto alive = weak.lock()) {
            resolve(alive, identifier, executionID, outcome);
        }
    };
}

QCoro::Task<RuleConfirmationOutcome> ask(State state, QUuid ruleID, QUuid executionID, QString title,
                                         QString message, CancellationToken token) {
    token.throwIfCancelled();
    const QString identifier = RuleExecutionNotificationCoordinator::confirmationIdentifier(executionID);
    if (state->waiters.contains(identifier)) {
        throw RuleExecutionNotificationError();
    }
    auto waiter = std::make_shared<ConfirmationWaiter>();
    state->waiters.insert(identifier, waiter);
    CancellationRegistration cancellation =
        token.onCancel(resolver(state, identifier, executionID, RuleConfirmationOutcome::taskCancelled));

    RuleExecutionConfirmationCard card{
        executionID,
        ruleID,
        std::move(title),
        std::move(message),
        RuleExecutionNotificationCoordinator::kConfirmationTimeout,
        resolver(state, identifier, executionID, RuleConfirmationOutcome::confirmed),
        resolver(state, identifier, executionID, RuleConfirmationOutcome::cancelled)};
    RuleExecutionConfirmationPresenter& presenter = *state->presenter;
    if (!presenter.hasAvailableScreen() || !presenter.showConfirmation(std::move(card))) {
        state->waiters.remove(identifier);
        throw RuleExecutionNotificationError();
    }

    ClockTimer timeout =
        state->clock->startTimer(RuleExecutionNotificationCoordinator::kConfirmationTimeout,
                                 resolver(state, identifier, executionID, RuleConfirmationOutcome::timedOut));
    co_await waiter->resolved.wait();
    timeout.stop();
    cancellation.reset();

    switch (*waiter->outcome) {
    case RuleConfirmationOutcome::submissionFailed:
        throw RuleExecutionNotificationError();
    case RuleConfirmationOutcome::taskCancelled:
        throw CancellationError();
    case RuleConfirmationOutcome::confirmed:
    case RuleConfirmationOutcome::cancelled:
    case RuleConfirmationOutcome::timedOut:
        break;
    }
    co_return *waiter->outcome;
}

} // namespace

} // namespace mivo
