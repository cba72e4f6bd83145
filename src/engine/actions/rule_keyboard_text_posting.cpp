#include "engine/actions/rule_keyboard_text_posting.h"

#include "platform/input_injector.h"

namespace mivo {

const char* RuleKeyboardEventPostingError::what() const noexcept {
    return m_kind == Case::eventSourceUnavailable ? "keyboard event source unavailable"
                                                  : "keyboard event creation failed";
}

QCoro::Task<void> postUnicodeText(QString text, InputInjector* injector) {
    using Error = RuleKeyboardEventPostingError;
    if (injector == nullptr) {
        throw Error(Error::Case::eventSourceUnavailable);
    }
    std::optional<Error::Case> failure;
    try {
        co_await injector->typeText(std::move(text));
    } catch (const InputInjectionError& error) {
        // Keys held past the wait leave the keyboard unavailable to the input, like a display
        // without synthetic input.
        failure = error.kind() == InputInjectionError::Case::unavailable ||
                          error.kind() == InputInjectionError::Case::keysHeld
                      ? Error::Case::eventSourceUnavailable
                      : Error::Case::eventCreationFailed;
    }
    if (failure) {
        throw Error(*failure);
    }
}

} // namespace mivo
