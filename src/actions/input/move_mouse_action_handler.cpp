#include "actions/input/move_mouse_action_handler.h"

#include "engine/actions/rule_action_execution_error.h"
#include "engine/actions/rule_action_variable_resolver.h"
#include "engine/actions/rule_numeric_value_resolution.h"
#include "model/catalog/action_keys.h"
#include "model/catalog/variable_resolution.h"
#include "model/configurations/rule_point_target.h"
#include "model/configurations/rule_sourced_value.h"
#include "model/schema/rule_value_schema.h"
#include "platform/clock.h"
#include "platform/screens.h"

#include <chrono>
#include <cmath>

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;
using Error = MoveMouseActionError;
using namespace std::chrono_literals;

const QString kComponentKey = ActionKeys::systemMoveMouse;
const QString kOperation = QStringLiteral("moveMouse");
constexpr double kTolerance = 1.0;
constexpr int kReadings = 6;
constexpr auto kReadingInterval = 20ms;

QString codeOf(Error::Case kind) {
    switch (kind) {
    case Error::Case::coordinateUnavailable:
        return QStringLiteral("move_mouse_coordinate_unavailable");
    case Error::Case::invalidCoordinates:
        return QStringLiteral("move_mouse_invalid_coordinates");
    case Error::Case::targetUnavailable:
        return QStringLiteral("move_mouse_target_unavailable");
    case Error::Case::eventSourceUnavailable:
        return QStringLiteral("move_mouse_event_source_unavailable");
    case Error::Case::eventCreationFailed:
        return QStringLiteral("move_mouse_event_creation_failed");
    case Error::Case::verificationFailed:
        break;
    }
    return QStringLiteral("move_mouse_verification_failed");
}

QString messageOf(Error::Case kind) {
    switch (kind) {
    case Error::Case::coordinateUnavailable:
        return QStringLiteral("The configured mouse position could not be resolved.");
    case Error::Case::invalidCoordinates:
        return QStringLiteral("The mouse position is outside the selected target.");
    case Error::Case::targetUnavailable:
        return QStringLiteral("The selected screen or window is unavailable.");
    case Error::Case::eventSourceUnavailable:
        return QStringLiteral("Mivo could not create a mouse event source.");
    case Error::Case::eventCreationFailed:
        return QStringLiteral("Mivo could not create the mouse movement event.");
    case Error::Case::verificationFailed:
        break;
    }
    return QStringLiteral("The pointer did not reach the requested position.");
}

QString modeText(RulePointCoordinateMode mode) {
    return mode == RulePointCoordinateMode::percentage ? QStringLiteral("percentage")
                                                       : QStringLiteral("fixed");
}

V notCalled(RuleLoggerDetails details) {
    details.emplace(QStringLiteral("apiCalled"), V::boolean(false));
    details.emplace(QStringLiteral("apiReturned"), V::string(QStringLiteral("not_called")));
    return V::object(std::move(details));
}

[[noreturn]] void failTarget(const QString& target, bool withOperation = false) {
    RuleLoggerDetails details{{QStringLiteral("target"), V::string(target)}};
    if (withOperation) {
        details.emplace(QStringLiteral("operation"), V::string(kOperation));
    }
    throw Error(Error::Case::targetUnavailable, *notCalled(std::move(details)).asObject());
}

/// The point inside a target of `width` × `height` whose top-left corner is `origin`.
QPointF mapInto(const RulePointTarget& target, const QString& description, double x, double y, QPointF origin,
                double width, double height) {
    const bool percentage = target.coordinateMode == RulePointCoordinateMode::percentage;
    bool inside = false;
    QPointF local;
    if (percentage) {
        inside = x >= 0 && x <= 100 && y >= 0 && y <= 100;
        // 100 % is the last point inside the target, not one past it.
        local = QPointF(x / 100 * std::max(width - 1, 0.0), y / 100 * std::max(height - 1, 0.0));
    } else {
        inside = x >= 0 && x < width && y >= 0 && y < height;
        local = QPointF(x, y);
    }
    if (!inside) {
        RuleLoggerDetails details{
            {QStringLiteral("operation"), V::string(kOperation)},
            {QStringLiteral("target"), V::string(description)},
            {QStringLiteral("configuredPosition"),
             V::object({{QStringLiteral("x"), V::number(x)},
                        {QStringLiteral("y"), V::number(y)},
                        {QStringLiteral("unit"),
                         V::string(percentage ? QStringLiteral("percent") : QStringLiteral("pt"))}})},
        };
        if (!percentage) {
            details.emplace(QStringLiteral("targetBounds"),
                            V::object({{QStringLiteral("width"), V::number(width)},
                                       {QStringLiteral("height"), V::number(height)}}));
        }
        throw Error(Error::Case::invalidCoordinates, *notCalled(std::move(details)).asObject());
    }
    return origin + local;
}

std::optional<double> finiteNumber(const RuleComponentValue::Dictionary& value, const char* key) {
    const auto found = value.find(QString::fromLatin1(key));
    if (found == value.end()) {
        return std::nullopt;
    }
    std::optional<double> number;
    if (const double* real = found->second.asNumber()) {
        number = *real;
    } else if (const qint64* integer = found->second.asInteger()) {
        number = static_cast<double>(*integer);
    }
    return number && std::isfinite(*number) ? number : std::nullopt;
}

struct Resolved {
    QString description;
    QPointF point;
};

QPointF onScreen(const Screens& screens, const RulePointTarget& target, double x, double y) {
    if (!target.screenIdentifier) {
        failTarget(QStringLiteral("screen:missing"));
    }
    const QString description = QStringLiteral("screen:") + *target.screenIdentifier;
    std::optional<QRect> bounds;
    for (const ScreenInfo& screen : screens.screens().value_or(QList<ScreenInfo>{})) {
        if (screen.id == *target.screenIdentifier) {
            bounds = screen.geometry;
        }
    }
    if (!bounds) {
        failTarget(description);
    }
    if (bounds->width() <= 0 || bounds->height() <= 0) {
        failTarget(description, true);
    }
    return mapInto(target, description, x, y, bounds->topLeft(), bounds->width(), bounds->height());
}

/// The window variable's frame, or none when the variable or its value is unusable.
QCoro::Task<std::optional<std::pair<QString, QRectF>>> windowFrame(const RuleActionContext& context,
                                                                   const RuleVariableReference& reference) {
    const std::optional<RuleActionVariableResolver> resolver =
        RuleActionVariableResolver::make(context, QSet<RuleVariableReference>{reference});
    if (!resolver) {
        co_return std::nullopt;
    }
    const std::optional<RuleAvailableVariable> variable = resolver->availableVariable(reference);
    if (!variable || variable->schema != RuleValueSchema::window()) {
        co_return std::nullopt;
    }
    if (context.permissions.unsatisfied &&
        !context.permissions.unsatisfied(variable->requiredPermissions).isEmpty()) {
        co_return std::nullopt;
    }
    const std::optional<RuleComponentValue> value = co_await resolver->value(reference);
    const RuleComponentValue::Dictionary* fields = value ? value->asDictionary() : nullptr;
    if (fields == nullptr) {
        co_return std::nullopt;
    }
    const auto x = finiteNumber(*fields, "windowX");
    const auto y = finiteNumber(*fields, "windowY");
    const auto width = finiteNumber(*fields, "windowWidth");
    const auto height = finiteNumber(*fields, "windowHeight");
    if (!x || !y || !width || !height || *width <= 0 || *height <= 0) {
        co_return std::nullopt;
    }
    const auto id = fields->find(QStringLiteral("windowID"));
    const QString* idText = id != fields->end() ? id->second.asString() : nullptr;
    co_return std::pair{idText != nullptr ? *idText : QStringLiteral("unknown"),
                        QRectF(*x, *y, *width, *height)};
}

/// The description of the target for the coordinate errors.
QString coordinateTargetText(const RulePointTarget& target) {
    if (target.kind == RuleSpatialTargetKind::window) {
        return QStringLiteral("window:") +
               (target.window ? localizedVariableTitle(*target.window) : QStringLiteral("missing"));
    }
    return QStringLiteral("screen:") + target.screenIdentifier.value_or(QStringLiteral("missing"));
}

QString sourceOf(const RuleComponentValue& coordinate) {
    return sourcedVariableReference(coordinate) ? QStringLiteral("variable") : QStringLiteral("literal");
}

} // namespace

MoveMouseActionError::MoveMouseActionError(Case kind, const RuleLoggerDetails& details)
    : InputActionError(codeOf(kind), messageOf(kind), details)
    , m_kind(kind) {}

MoveMouseActionHandler::MoveMouseActionHandler(InputInjector& injector, const Screens& screens, Clock& clock)
    : m_injector(injector)
    , m_screens(screens)
    , m_clock(clock) {}

RuleComponentKey MoveMouseActionHandler::componentKey() const { return RuleComponentKey(kComponentKey); }

QCoro::Task<RuleActionExecutionResult> MoveMouseActionHandler::execute(RuleActionContext context) const {
    context.cancellation.throwIfCancelled();
    const RuleComponentValue* positionValue = context.configuration.value(QStringLiteral("position"));
    const RulePointTarget target = RulePointTarget::fromComponentValue(
        positionValue != nullptr ? *positionValue : RuleComponentValue::null());
    if (!target.isConfigured()) {
        throw RuleActionExecutionError::missingRequiredParameter(componentKey(), QStringLiteral("position"));
    }
    const CancellationToken cancellation = context.cancellation;

    // The coordinates.
    double coordinates[2] = {0, 0};
    const RuleComponentValue* configured[2] = {&target.xValue, &target.yValue};
    for (int axis = 0; axis < 2; ++axis) {
        std::exception_ptr failure;
        try {
            auto resolving = resolveNumericParameter(*configured[axis], context);
            coordinates[axis] = co_await std::move(resolving);
        } catch (const CancellationError&) {
            throw CancellationError();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            RuleLoggerDetails details{
                {QStringLiteral("operation"), V::string(kOperation)},
                {QStringLiteral("target"), V::string(coordinateTargetText(target))},
                {QStringLiteral("request"),
                 V::object({{QStringLiteral("coordinateMode"), V::string(modeText(target.coordinateMode))},
                            {QStringLiteral("xSource"), V::string(sourceOf(target.xValue))},
                            {QStringLiteral("ySource"), V::string(sourceOf(target.yValue))}})},
                {QStringLiteral("sourceError"), RuleLoggerErrorInfo::make(failure).logDetails()},
            };
            throw Error(Error::Case::coordinateUnavailable, *notCalled(std::move(details)).asObject());
        }
    }
    const double x = coordinates[0];
    const double y = coordinates[1];
    if (!std::isfinite(x) || !std::isfinite(y)) {
        const bool percentage = target.coordinateMode == RulePointCoordinateMode::percentage;
        RuleLoggerDetails details{
            {QStringLiteral("operation"), V::string(kOperation)},
            {QStringLiteral("target"), V::string(coordinateTargetText(target))},
            {QStringLiteral("configuredPosition"),
             V::object({{QStringLiteral("x"), V::number(x)},
                        {QStringLiteral("y"), V::number(y)},
                        {QStringLiteral("unit"),
                         V::string(percentage ? QStringLiteral("percent") : QStringLiteral("pt"))}})},
        };
        throw Error(Error::Case::invalidCoordinates, *notCalled(std::move(details)).asObject());
    }

    // The target.
    Resolved resolved;
    if (target.kind == RuleSpatialTargetKind::window) {
        if (!target.window) {
            failTarget(QStringLiteral("window"));
        }
        auto reading = windowFrame(context, *target.window);
        const std::optional<std::pair<QString, QRectF>> frame = co_await std::move(reading);
        if (!frame) {
            failTarget(localizedVariableTitle(*target.window));
        }
        resolved.description = QStringLiteral("window:") + frame->first;
        resolved.point = mapInto(target, resolved.description, x, y, frame->second.topLeft(),
                                 frame->second.width(), frame->second.height());
    } else {
        resolved.point = onScreen(m_screens, target, x, y);
        resolved.description = QStringLiteral("screen:") + *target.screenIdentifier;
    }
    cancellation.throwIfCancelled();

    RuleLoggerDetails details = InputActionLog::skeleton(
        kOperation, V::string(resolved.description),
        V::object({{QStringLiteral("x"), V::number(resolved.point.x())},
                   {QStringLiteral("y"), V::number(resolved.point.y())},
                   {QStringLiteral("coordinateMode"), V::string(modeText(target.coordinateMode))}}));
    const InputCallNames names = m_injector.callNames();
    const std::unique_ptr<InputPostingSession> session =
        co_await openInputPostingSession(m_injector, details);
    if (!session) {
        throw Error(Error::Case::eventSourceUnavailable, details);
    }
    auto posting = postInputEvents(
        *session, QList<InputEvent>{{.type = InputEvent::Type::mouseMoved, .location = resolved.point}});
    if (co_await std::move(posting)) {
        throw Error(Error::Case::eventCreationFailed, details);
    }
    details.insert_or_assign(QStringLiteral("apiCalled"), V::boolean(true));
    details.insert_or_assign(QStringLiteral("apiReturned"),
                             V::object({{QStringLiteral("api"), V::string(names.post)},
                                        {QStringLiteral("tap"), V::string(names.tap)},
                                        {QStringLiteral("returned"), V::string(QStringLiteral("void"))}}));
    appendAPILogLine(names.post + QStringLiteral("(") + names.tap + QStringLiteral(", mouseMoved)"),
                     QStringLiteral("void"), details);

    // The pointer, read until it arrived.
    auto near = [&](QPointF at) {
        return std::abs(at.x() - resolved.point.x()) <= kTolerance &&
               std::abs(at.y() - resolved.point.y()) <= kTolerance;
    };
    std::optional<QPointF> observed;
    bool matched = false;
    for (int reading = 0; reading < kReadings && !matched; ++reading) {
        if (reading > 0) {
            auto pausing = m_clock.sleep(kReadingInterval, cancellation);
            co_await std::move(pausing);
        }
        cancellation.throwIfCancelled();
        const std::optional<QPointF> location = co_await m_injector.pointerLocation();
        if (location) {
            observed = location;
            matched = near(*location);
        }
    }
    if (matched) {
        details.insert_or_assign(QStringLiteral("verification"),
                                 V::object({{QStringLiteral("status"), V::string(QStringLiteral("matched"))},
                                            {QStringLiteral("observedX"), V::number(observed->x())},
                                            {QStringLiteral("observedY"), V::number(observed->y())}}));
        co_return RuleActionExecutionResult{
            {}, std::move(details), RuleActionOutcome::succeeded({QStringLiteral("mouse_moved"), {}})};
    }
    auto pausing = m_clock.sleep(kReadingInterval, cancellation);
    co_await std::move(pausing);
    const V unavailable = V::string(QStringLiteral("unavailable"));
    details.insert_or_assign(
        QStringLiteral("verification"),
        V::object({{QStringLiteral("status"), V::string(QStringLiteral("mismatch"))},
                   {QStringLiteral("observedX"), observed ? V::number(observed->x()) : unavailable},
                   {QStringLiteral("observedY"), observed ? V::number(observed->y()) : unavailable}}));
    throw Error(Error::Case::verificationFailed, details);
}

} // namespace mivo
