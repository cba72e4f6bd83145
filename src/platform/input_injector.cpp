#include "platform/input_injector.h"

namespace mivo {

namespace {

QString codeOf(InputInjectionError::Case kind) {
    return kind == InputInjectionError::Case::unavailable ? QStringLiteral("input_injection_unavailable")
                                                          : QStringLiteral("input_injection_failed");
}

QString messageOf(InputInjectionError::Case kind) {
    return kind == InputInjectionError::Case::unavailable
               ? QStringLiteral("Synthetic keyboard input is unavailable on this display.")
               : QStringLiteral("The display did not accept the synthetic keyboard input.");
}

} // namespace

InputInjectionError::InputInjectionError(Case kind)
    : RuleCodedError(codeOf(kind), messageOf(kind))
    , m_kind(kind) {}

} // namespace mivo
