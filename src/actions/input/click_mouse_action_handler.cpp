#include "actions/input/click_mouse_action_handler.h"

#include "engine/actions/rule_action_execution_error.h"
#include "model/catalog/action_keys.h"

#include <array>

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;

const QString kComponentKey = ActionKeys::systemClickMouse;
const QString kOperation = QStringLiteral("clickMouse");

struct ButtonKind {
    const char* rawValue;
    InputMouseButton button;
};
constexpr std::array<ButtonKind, 3> kButtons{{
    {"left-button", InputMouseButton::left},
    {"right-button", InputMouseButton::right},
    {"middle-button", InputMouseButton::middle},
}};

struct ClickKind {
    const char* rawValue;
    int clicks;
};
constexpr std::array<ClickKind, 3> kClicks{{{"single-click", 1}, {"double-click", 2}, {"triple-click", 3}}};

struct Configuration {
    QString button;
    InputMouseButton mouseButton = InputMouseButton::left;
    QString click;
    int clicks = 1;
    RuleHotkey::Modifiers modifiers;
};

QString messageOf(ClickMouseActionError::Case kind) {
    switch (kind) {
    case ClickMouseActionError::Case::invalidModifiers:
        return QStringLiteral("The configured keys held during the mouse click are invalid.");
    case ClickMouseActionError::Case::pointerUnavailable:
        return QStringLiteral("The current pointer location is unavailable.");
    case ClickMouseActionError::Case::eventSourceUnavailable:
        return QStringLiteral("Mivo could not create a mouse event source.");
    case ClickMouseActionError::Case::eventCreationFailed:
        break;
    }
    return QStringLiteral("Mivo could not create the mouse click events.");
}

QString codeOf(ClickMouseActionError::Case kind) {
    switch (kind) {
    case ClickMouseActionError::Case::invalidModifiers:
        return QStringLiteral("click_mouse_invalid_modifiers");
    case ClickMouseActionError::Case::pointerUnavailable:
        return QStringLiteral("click_mouse_pointer_unavailable");
    case ClickMouseActionError::Case::eventSourceUnavailable:
        return QStringLiteral("click_mouse_event_source_unavailable");
    case ClickMouseActionError::Case::eventCreationFailed:
        break;
    }
    return QStringLiteral("click_mouse_event_creation_failed");
}

/// The raw value of a required choice, or a missing parameter.
template <typename Kinds>
const auto& choiceOf(const RuleActionContext& context, const QString& id, const Kinds& kinds) {
    const RuleComponentValue* value = context.configuration.value(id);
    const QString* text = value != nullptr ? value->asString() : nullptr;
    if (text != nullptr) {
        for (const auto& kind : kinds) {
            if (*text == QLatin1String(kind.rawValue)) {
                return kind;
            }
        }
    }
    throw RuleActionExecutionError::missingRequiredParameter(RuleComponentKey(kComponentKey), id);
}

Configuration decode(const RuleActionContext& context) {
    const ButtonKind& button = choiceOf(context, QStringLiteral("button"), kButtons);
    const ClickKind& click = choiceOf(context, QStringLiteral("click"), kClicks);
    const RuleComponentValue* modifiersValue = context.configuration.value(QStringLiteral("modifiers"));
    const QString* modifiersText = modifiersValue != nullptr ? modifiersValue->asString() : nullptr;
    const QString text = modifiersText != nullptr ? *modifiersText : QString();
    const RuleHotkey::Modifiers modifiers = RuleHotkey::Modifiers::fromText(text);
    // Only the canonical rendering is accepted: what else the text says is a guess.
    if (modifiers.names().join(u',') != text) {
        throw ClickMouseActionError(
            ClickMouseActionError::Case::invalidModifiers,
            InputActionLog::skeleton(
                kOperation, V::string(QStringLiteral("currentPointer")),
                V::object({
                    {QStringLiteral("button"), V::string(QLatin1String(button.rawValue))},
                    {QStringLiteral("click"), V::string(QLatin1String(click.rawValue))},
                    {QStringLiteral("modifiers"), V::string(QStringLiteral("invalid"))},
                })));
    }
    return {QLatin1String(button.rawValue), button.button, QLatin1String(click.rawValue), click.clicks,
            modifiers};
}

V requestOf(const Configuration& configuration) {
    V::Array states;
    for (int state = 1; state <= configuration.clicks; ++state) {
        states.push_back(V::integer(state));
    }
    return V::object({
        {QStringLiteral("button"), V::string(configuration.button)},
        {QStringLiteral("click"), V::string(configuration.click)},
        {QStringLiteral("clickStates"), V::array(std::move(states))},
        {QStringLiteral("modifiers"), InputActionLog::modifierNames(configuration.modifiers)},
    });
}

} // namespace

ClickMouseActionError::ClickMouseActionError(Case kind, const RuleLoggerDetails& details)
    : InputActionError(codeOf(kind), messageOf(kind), details)
    , m_kind(kind) {}

ClickMouseActionHandler::ClickMouseActionHandler(InputInjector& injector)
    : m_injector(injector) {}

RuleComponentKey ClickMouseActionHandler::componentKey() const { return RuleComponentKey(kComponentKey); }

QCoro::Task<RuleActionExecutionResult> ClickMouseActionHandler::execute(RuleActionContext context) const {
    using Error = ClickMouseActionError;
    context.cancellation.throwIfCancelled();
    const Configuration configuration = decode(context);
    const V request = requestOf(configuration);

    const std::optional<QPointF> location = co_await m_injector.pointerLocation();
    if (!location) {
        throw Error(
            Error::Case::pointerUnavailable,
            InputActionLog::skeleton(kOperation, V::string(QStringLiteral("currentPointer")), request));
    }
    RuleLoggerDetails details =
        InputActionLog::skeleton(kOperation, InputActionLog::pointerTarget(*location), request);

    const InputCallNames names = m_injector.callNames();
    const std::unique_ptr<InputPostingSession> session =
        co_await openInputPostingSession(m_injector, details);
    if (!session) {
        details.insert_or_assign(QStringLiteral("apiReturned"),
                                 V::string(names.sourceType + QStringLiteral("_unavailable")));
        throw Error(Error::Case::eventSourceUnavailable, details);
    }

    const quint64 flags = InputEventFlags::fromModifiers(configuration.modifiers.rawValue());
    QList<InputEvent> events;
    for (int state = 1; state <= configuration.clicks; ++state) {
        for (const InputEvent::Type type : {InputEvent::Type::mouseDown, InputEvent::Type::mouseUp}) {
            events.append(InputEvent{.type = type,
                                     .button = configuration.mouseButton,
                                     .clickState = state,
                                     .flags = flags,
                                     .location = *location});
        }
    }
    context.cancellation.throwIfCancelled();
    auto posting = postInputEvents(*session, events);
    const std::optional<qsizetype> failedEvent = co_await std::move(posting);
    if (failedEvent) {
        details.insert_or_assign(
            QStringLiteral("apiReturned"),
            V::object({
                {QStringLiteral("api"), V::string(names.mouseEvent)},
                {QStringLiteral("returned"), V::string(QStringLiteral("event_creation_failed"))},
                {QStringLiteral("failedClickIndex"), V::integer(*failedEvent / 2 + 1)},
            }));
        throw Error(Error::Case::eventCreationFailed, details);
    }

    InputActionLog::reportDelivery(names, details, events.size(),
                                   QStringLiteral("mouse_click_delivery_has_no_result_api"),
                                   names.post + QStringLiteral("(") + names.tap + QStringLiteral(", click=") +
                                       configuration.click + QStringLiteral(")"));
    context.cancellation.throwIfCancelled();
    co_return RuleActionExecutionResult{
        {}, std::move(details), RuleActionOutcome::succeeded({QStringLiteral("mouse_click_sent"), {}})};
}

} // namespace mivo
