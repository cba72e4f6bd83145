#include "actions/input/scroll_content_action_handler.h"

#include "engine/actions/rule_action_execution_error.h"
#include "engine/actions/rule_numeric_value_resolution.h"
#include "model/catalog/action_keys.h"
#include "model/configurations/rule_script_source_configuration.h"
#include "model/configurations/rule_sourced_value.h"

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;
using Error = ScrollContentActionError;

const QString kComponentKey = ActionKeys::systemScrollContent;
constexpr qint64 kMinimumDistance = 1;
constexpr qint64 kMaximumDistance = 100000;

QString codeOf(Error::Case kind) {
    switch (kind) {
    case Error::Case::distanceUnavailable:
        return QStringLiteral("scroll_content_distance_unavailable");
    case Error::Case::distanceRequiresInteger:
        return QStringLiteral("scroll_content_distance_requires_integer");
    case Error::Case::distanceOutOfRange:
        return QStringLiteral("scroll_content_distance_out_of_range");
    case Error::Case::pointerUnavailable:
        return QStringLiteral("scroll_content_pointer_unavailable");
    case Error::Case::eventSourceUnavailable:
        return QStringLiteral("scroll_content_event_source_unavailable");
    case Error::Case::eventCreationFailed:
        break;
    }
    return QStringLiteral("scroll_content_event_creation_failed");
}

QString messageOf(Error::Case kind) {
    switch (kind) {
    case Error::Case::distanceUnavailable:
        return QStringLiteral("The configured scroll distance is unavailable.");
    case Error::Case::distanceRequiresInteger:
        return QStringLiteral("Scroll distance must be a whole number.");
    case Error::Case::distanceOutOfRange:
        return QStringLiteral("Scroll distance must be between %1 and %2 points.")
            .arg(kMinimumDistance)
            .arg(kMaximumDistance);
    case Error::Case::pointerUnavailable:
        return QStringLiteral("The current pointer location is unavailable.");
    case Error::Case::eventSourceUnavailable:
        return QStringLiteral("Mivo could not create a scroll event source.");
    case Error::Case::eventCreationFailed:
        break;
    }
    return QStringLiteral("Mivo could not create the scroll event.");
}

/// What the run reports about its request; the deltas once they are known.
struct Request {
    QString direction;
    QString source;
    std::optional<qint64> distance;
    std::optional<std::pair<qint32, qint32>> deltas;

    V value() const {
        return V::object({
            {QStringLiteral("direction"), V::string(direction)},
            {QStringLiteral("distance"), distance ? V::integer(*distance) : V::null()},
            {QStringLiteral("unit"), V::string(QStringLiteral("points"))},
            {QStringLiteral("source"), V::string(source)},
            {QStringLiteral("verticalDelta"), deltas ? V::integer(deltas->first) : V::null()},
            {QStringLiteral("horizontalDelta"), deltas ? V::integer(deltas->second) : V::null()},
        });
    }
    RuleLoggerDetails details() const {
        return InputActionLog::skeleton(QStringLiteral("scrollContent"),
                                        V::string(QStringLiteral("currentPointer")), value());
    }
};

/// Vertical (up positive) and horizontal (left positive) deltas.
std::pair<qint32, qint32> deltasOf(RuleScrollDirection direction, qint32 distance) {
    switch (direction) {
    case RuleScrollDirection::up:
        return {distance, 0};
    case RuleScrollDirection::down:
        return {-distance, 0};
    case RuleScrollDirection::left:
        return {0, distance};
    case RuleScrollDirection::right:
        break;
    }
    return {0, -distance};
}

} // namespace

ScrollContentActionError::ScrollContentActionError(Case kind, const RuleLoggerDetails& details)
    : InputActionError(codeOf(kind), messageOf(kind), details)
    , m_kind(kind) {}

ScrollContentActionHandler::ScrollContentActionHandler(InputInjector& injector)
    : m_injector(injector) {}

RuleComponentKey ScrollContentActionHandler::componentKey() const { return RuleComponentKey(kComponentKey); }

QCoro::Task<RuleActionExecutionResult> ScrollContentActionHandler::execute(RuleActionContext context) const {
    context.cancellation.throwIfCancelled();
    const RuleComponentValue* directionValue = context.configuration.value(QStringLiteral("direction"));
    const QString* directionText = directionValue != nullptr ? directionValue->asString() : nullptr;
    const std::optional<RuleScrollDirection> direction =
        directionText != nullptr ? scrollDirectionFromRawValue(*directionText) : std::nullopt;
    if (!direction) {
        throw RuleActionExecutionError::missingRequiredParameter(componentKey(), QStringLiteral("direction"));
    }
    const RuleComponentValue* distanceValue = context.configuration.value(QStringLiteral("distance"));
    const bool isVariable = distanceValue != nullptr && sourcedVariableReference(*distanceValue).has_value();
    if (distanceValue == nullptr || (!isVariable && !sourcedNumber(*distanceValue))) {
        throw RuleActionExecutionError::missingRequiredParameter(componentKey(), QStringLiteral("distance"));
    }
    Request request{
        *directionText, isVariable ? QStringLiteral("variable") : QStringLiteral("literal"), {}, {}};

    const CancellationToken cancellation = context.cancellation;
    std::optional<Error::Case> unresolved;
    qint64 distance = 0;
    try {
        auto resolving = resolveNumericValue(*distanceValue, std::move(context));
        distance = co_await std::move(resolving);
    } catch (const CancellationError&) {
        throw;
    } catch (const RuleNumericValueResolutionError& error) {
        unresolved = error.kind() == RuleNumericValueResolutionError::Case::requiresInteger
                         ? Error::Case::distanceRequiresInteger
                         : Error::Case::distanceUnavailable;
    } catch (const std::exception&) {
        unresolved = Error::Case::distanceUnavailable;
    }
    if (unresolved) {
        throw Error(*unresolved, request.details());
    }
    request.distance = distance;
    if (distance < kMinimumDistance || distance > kMaximumDistance) {
        throw Error(Error::Case::distanceOutOfRange, request.details());
    }

    const std::optional<QPointF> location = co_await m_injector.pointerLocation();
    if (!location) {
        throw Error(Error::Case::pointerUnavailable, request.details());
    }
    RuleLoggerDetails details = request.details();
    details.insert_or_assign(QStringLiteral("target"), InputActionLog::pointerTarget(*location));

    const InputCallNames names = m_injector.callNames();
    const std::unique_ptr<InputPostingSession> session =
        co_await openInputPostingSession(m_injector, details);
    if (!session) {
        details.insert_or_assign(QStringLiteral("apiReturned"),
                                 V::string(names.sourceType + QStringLiteral("_unavailable")));
        throw Error(Error::Case::eventSourceUnavailable, details);
    }
    request.deltas = deltasOf(*direction, static_cast<qint32>(distance));
    details.insert_or_assign(QStringLiteral("request"), request.value());

    const InputEvent event{.type = InputEvent::Type::scrollWheel,
                           .location = *location,
                           .verticalDelta = request.deltas->first,
                           .horizontalDelta = request.deltas->second};
    cancellation.throwIfCancelled();
    // Named: GCC 12 destroys a braced temporary in a coroutine twice.
    QList<InputEvent> events{event};
    auto posting = postInputEvents(*session, std::move(events));
    if (co_await std::move(posting)) {
        details.insert_or_assign(
            QStringLiteral("apiReturned"),
            V::object({
                {QStringLiteral("api"), V::string(names.scrollEvent)},
                {QStringLiteral("returned"), V::string(QStringLiteral("event_creation_failed"))},
            }));
        throw Error(Error::Case::eventCreationFailed, details);
    }

    InputActionLog::reportDelivery(names, details, 1, QStringLiteral("scroll_delivery_has_no_result_api"),
                                   names.post + QStringLiteral("(") + names.tap +
                                       QStringLiteral(", scroll=") + request.direction + QStringLiteral(")"));
    cancellation.throwIfCancelled();
    co_return RuleActionExecutionResult{
        {}, std::move(details), RuleActionOutcome::succeeded({QStringLiteral("scroll_event_sent"), {}})};
}

} // namespace mivo
