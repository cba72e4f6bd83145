#include "platform/input_injector.h"

#include "platform/key_codes.h"

#include <algorithm>

namespace mivo {

namespace {

QString codeOf(InputInjectionError::Case kind) {
    switch (kind) {
    case InputInjectionError::Case::unavailable:
        return QStringLiteral("input_injection_unavailable");
    case InputInjectionError::Case::failed:
        return QStringLiteral("input_injection_failed");
    case InputInjectionError::Case::keysHeld:
        return QStringLiteral("input_keys_held");
    case InputInjectionError::Case::eventCreationFailed:
        break;
    }
    return QStringLiteral("input_event_creation_failed");
}

QString messageOf(InputInjectionError::Case kind) {
    switch (kind) {
    case InputInjectionError::Case::unavailable:
        return QStringLiteral("Synthetic keyboard input is unavailable on this display.");
    case InputInjectionError::Case::failed:
        return QStringLiteral("The display did not accept the synthetic keyboard input.");
    case InputInjectionError::Case::keysHeld:
        return QStringLiteral("Keys held on the keyboard did not come up, so the input could not reach the "
                              "focused window.");
    case InputInjectionError::Case::eventCreationFailed:
        break;
    }
    return QStringLiteral("A synthetic input event could not be built on this display.");
}

} // namespace

InputInjectionError::InputInjectionError(Case kind, std::optional<qsizetype> failedEvent)
    : RuleCodedError(codeOf(kind), messageOf(kind))
    , m_kind(kind)
    , m_failedEvent(failedEvent) {}

bool eventsCarryKeys(const QList<InputEvent>& events) {
    return std::any_of(events.begin(), events.end(), [](const InputEvent& event) {
        return event.type == InputEvent::Type::keyDown || event.type == InputEvent::Type::keyUp ||
               event.type == InputEvent::Type::text;
    });
}

quint64 InputEventFlags::fromModifiers(quint8 modifiers) {
    quint64 flags = 0;
    if ((modifiers & KeyModifier::command) != 0) {
        flags |= command;
    }
    if ((modifiers & KeyModifier::option) != 0) {
        flags |= option;
    }
    if ((modifiers & KeyModifier::control) != 0) {
        flags |= control;
    }
    if ((modifiers & KeyModifier::shift) != 0) {
        flags |= shift;
    }
    return flags;
}

} // namespace mivo
