#include "actions/input/simulate_keyboard_input_action_handler.h"

#include "engine/actions/rule_action_execution_error.h"
#include "model/catalog/action_keys.h"

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;
using Error = SimulateKeyboardInputActionError;

const QString kComponentKey = ActionKeys::systemTypeTextOrPressKeys;

QString codeOf(Error::Case kind) {
    switch (kind) {
    case Error::Case::invalidInput:
        return QStringLiteral("simulate_keyboard_input_invalid_input");
    case Error::Case::eventSourceUnavailable:
        return QStringLiteral("simulate_keyboard_input_event_source_unavailable");
    case Error::Case::eventCreationFailed:
        break;
    }
    return QStringLiteral("simulate_keyboard_input_event_creation_failed");
}

/// How an item appears in the logs: a text by its length only.
V descriptionOf(const RuleKeyboardInputItem& item) {
    if (item.source == RuleKeyboardInputSource::key) {
        return V::object({
            {QStringLiteral("type"), V::string(QStringLiteral("key"))},
            {QStringLiteral("key"), V::string(item.keystroke ? item.keystroke->keyDisplay() : QString())},
            {QStringLiteral("modifiers"),
             InputActionLog::modifierNames(item.keystroke ? item.keystroke->modifiers()
                                                          : RuleHotkey::Modifiers())},
        });
    }
    return V::object({
        {QStringLiteral("type"), V::string(QStringLiteral("text"))},
        {QStringLiteral("utf16Length"), V::integer(item.text.size())},
        {QStringLiteral("content"), V::string(QStringLiteral("redacted"))},
    });
}

} // namespace

SimulateKeyboardInputActionError::SimulateKeyboardInputActionError(Case kind,
                                                                   const RuleLoggerDetails& details)
    : InputActionError(codeOf(kind), codeOf(kind), details)
    , m_kind(kind) {}

SimulateKeyboardInputActionHandler::SimulateKeyboardInputActionHandler(InputInjector& injector)
    : m_performOperation([&injector](QList<RuleKeyboardInputItem> items, CancellationToken cancellation) {
        return postKeyboardInput(injector, std::move(items), std::move(cancellation));
    }) {}

SimulateKeyboardInputActionHandler::SimulateKeyboardInputActionHandler(Operation operation)
    : m_performOperation(std::move(operation)) {}

RuleComponentKey SimulateKeyboardInputActionHandler::componentKey() const {
    return RuleComponentKey(kComponentKey);
}

QCoro::Task<RuleActionExecutionResult>
SimulateKeyboardInputActionHandler::execute(RuleActionContext context) const {
    context.cancellation.throwIfCancelled();
    const RuleComponentValue* inputs = context.configuration.value(QStringLiteral("inputs"));
    QList<RuleKeyboardInputItem> items = RuleKeyboardInputSequence::fromComponentValue(
        inputs != nullptr ? *inputs : RuleComponentValue::null());
    if (!RuleKeyboardInputSequence::isWithinLimits(items)) {
        throw RuleActionExecutionError::missingRequiredParameter(componentKey(), QStringLiteral("inputs"));
    }
    auto performing = m_performOperation(std::move(items), context.cancellation);
    co_return co_await std::move(performing);
}

QCoro::Task<RuleActionExecutionResult> SimulateKeyboardInputActionHandler::postKeyboardInput(
    InputInjector& injector, QList<RuleKeyboardInputItem> items, CancellationToken cancellation) {
    cancellation.throwIfCancelled();
    V::Array descriptions;
    for (const RuleKeyboardInputItem& item : items) {
        descriptions.push_back(descriptionOf(item));
    }
    RuleLoggerDetails details = InputActionLog::skeleton(QStringLiteral("simulateKeyboardInput"), V::null(),
                                                         V::array(std::move(descriptions)));
    details.erase(QStringLiteral("target"));
    details.emplace(QStringLiteral("itemCount"), V::integer(items.size()));

    const InputCallNames names = injector.callNames();
    const std::unique_ptr<InputPostingSession> session = co_await openInputPostingSession(injector, details);
    if (!session) {
        details.insert_or_assign(QStringLiteral("apiReturned"),
                                 V::string(names.sourceType + QStringLiteral("_unavailable")));
        throw Error(Error::Case::eventSourceUnavailable, details);
    }

    qint64 posted = 0;
    auto failAt = [&](qsizetype index, Error::Case kind) {
        RuleLoggerDetails failed = details;
        failed.insert_or_assign(QStringLiteral("failedItemIndex"), V::integer(index));
        failed.insert_or_assign(QStringLiteral("apiCalled"), V::boolean(posted > 0));
        failed.insert_or_assign(
            QStringLiteral("apiReturned"),
            V::object({
                {QStringLiteral("api"), V::string(names.post)},
                {QStringLiteral("returned"),
                 V::string(kind == Error::Case::invalidInput ? QStringLiteral("invalid_input")
                                                             : QStringLiteral("CGEvent_creation_failed"))},
                {QStringLiteral("eventsPostedBeforeFailure"), V::integer(posted)},
            }));
        return Error(kind, failed);
    };
    for (qsizetype index = 0; index < items.size(); ++index) {
        cancellation.throwIfCancelled();
        const RuleKeyboardInputItem& item = items[index];
        QList<InputEvent> events;
        if (item.source == RuleKeyboardInputSource::key) {
            if (!item.keystroke) {
                throw failAt(index, Error::Case::invalidInput);
            }
            const quint64 flags = InputEventFlags::fromModifiers(item.keystroke->modifiers().rawValue());
            events = {
                {.type = InputEvent::Type::keyDown, .flags = flags, .keyCode = item.keystroke->keyCode()},
                {.type = InputEvent::Type::keyUp, .flags = flags, .keyCode = item.keystroke->keyCode()}};
        } else {
            events = {{.type = InputEvent::Type::text, .text = item.text}};
        }
        std::optional<qsizetype> failedEvent;
        bool keysHeld = false;
        try {
            auto posting = postInputEvents(*session, std::move(events));
            failedEvent = co_await std::move(posting);
        } catch (const InputInjectionError& error) {
            if (error.kind() != InputInjectionError::Case::keysHeld) {
                throw;
            }
            keysHeld = true;
        }
        if (keysHeld) {
            // The keys still held would have taken the input (a hotkey's grab) or changed it:
            // the source could not reach the focused window, and nothing was sent.
            details.insert_or_assign(QStringLiteral("apiReturned"),
                                     V::string(names.sourceType + QStringLiteral("_unavailable")));
            appendAPILogLine(names.post, QStringLiteral("keys_held"), details);
            throw Error(Error::Case::eventSourceUnavailable, details);
        }
        if (failedEvent) {
            throw failAt(index, Error::Case::eventCreationFailed);
        }
        posted += 2;
    }

    InputActionLog::reportDelivery(
        names, details, posted, QStringLiteral("keyboard_event_delivery_has_no_result_api"),
        names.post + QStringLiteral("(") + names.tap + QStringLiteral(", events=") + QString::number(posted) +
            QStringLiteral(")"));
    cancellation.throwIfCancelled();
    co_return RuleActionExecutionResult{
        {}, std::move(details), RuleActionOutcome::succeeded({QStringLiteral("keyboard_input_sent"), {}})};
}

} // namespace mivo
