#pragma once

#include "platform/rule_coded_error.h"

#include <QString>
#include <qcoro/qcorotask.h>

namespace mivo {

/// Why synthetic input could not be sent.
class InputInjectionError final : public RuleCodedError {
public:
    enum class Case {
        /// No display, no synthetic-input support, or no free key to type through.
        unavailable,
        /// The display refused or dropped the events.
        failed,
    };
    explicit InputInjectionError(Case kind);
    Case kind() const noexcept { return m_kind; }

private:
    Case m_kind;
};

/// Sends synthetic keyboard input to whatever window has the keyboard focus.
/// Main thread; the work happens off it.
class InputInjector {
public:
    virtual ~InputInjector() = default;

    /// Types `text` into the focused window, every character as it stands (whatever the
    /// keyboard layout), in order; line feeds and tabs as Return and Tab. Completes when the
    /// last key was sent. An empty text sends nothing. Throws InputInjectionError.
    virtual QCoro::Task<void> typeText(QString text) = 0;

    /// Presses and releases the key of a stored key code (`KeyCodes`) `times` times, adding no
    /// modifier of its own. Completes when the last release was sent; nothing for `times` below
    /// 1. Throws InputInjectionError (`unavailable` also for a key the keyboard lacks).
    virtual QCoro::Task<void> pressKey(quint16 keyCode, int times) = 0;
};

} // namespace mivo
