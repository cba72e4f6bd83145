#pragma once

#include "platform/keyboard_monitor.h"

namespace mivo {

/// Key and pointer presses on the simulated desktop: tests press keys (with their characters,
/// modifiers and source) and click. Presses reach the observer only while it is running.
class SimulatedKeyboardMonitor final : public KeyboardMonitor {
public:
    bool isSupported() const override { return m_supported; }
    void setSupported(bool supported) { m_supported = supported; }
    /// Every later start fails as a refused watch would.
    void setStartRefused(bool refused) { m_refused = refused; }

    void press(const ObservedKeyPress& press) { deliverKeyPress(press); }
    /// One press per character of `text` (a grapheme cluster), typed without modifiers.
    void type(const QString& text, bool isSynthetic = false);
    /// A key that types nothing of itself (Escape, BackSpace, an arrow), or a shortcut.
    void pressKey(quint16 keyCode, quint8 modifiers = 0, bool isSynthetic = false);
    void click(int button = 1) { deliverPointerPress(button); }

    int startCount() const { return m_starts; }

protected:
    QFuture<bool> beginWatching() override;
    void endWatching() override {}

private:
    bool m_supported = true;
    bool m_refused = false;
    int m_starts = 0;
};

} // namespace mivo
