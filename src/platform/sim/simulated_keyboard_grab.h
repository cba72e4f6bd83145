#pragma once

#include "platform/keyboard_grab.h"

#include <QHash>
#include <QPointer>
#include <QWindow>
#include <utility>
#include <vector>

namespace mivo {

/// The keyboard grab of the simulated desktop: it grants or refuses as a test says and records
/// the beeps and which window holds the keyboard.
class SimulatedKeyboardGrab final : public KeyboardGrab {
public:
    using KeyboardGrab::grab;
    bool grab(QWindow& window, Refusal refusal) override {
        ++m_grabRequests;
        if (!m_grants) {
            if (refusal == Refusal::logged) {
                ++m_loggedRefusals;
            }
            return false;
        }
        m_holder = &window;
        return true;
    }
    void release(QWindow& window) override {
        if (m_holder == &window) {
            m_holder = nullptr;
        }
    }
    void beep() override { ++m_beeps; }
    std::vector<quint32> keysymsOfKey(quint32 keyCode) const override { return m_layout.value(keyCode); }

    /// The keysyms of an X key code in the layout (none at first: keys are read by their
    /// keysyms alone).
    void setKeysymsOfKey(quint32 keyCode, std::vector<quint32> keysyms) {
        m_layout.insert(keyCode, std::move(keysyms));
    }

    /// Whether later grabs succeed (true at first); false stands for another client holding
    /// the keyboard.
    void setGrants(bool grants) { m_grants = grants; }
    bool isHeld() const { return m_holder != nullptr; }
    QWindow* holder() const { return m_holder; }
    int beeps() const { return m_beeps; }
    int grabRequests() const { return m_grabRequests; }
    /// The refusals a real backend would have logged.
    int loggedRefusals() const { return m_loggedRefusals; }

private:
    bool m_grants = true;
    QPointer<QWindow> m_holder;
    int m_beeps = 0;
    int m_grabRequests = 0;
    int m_loggedRefusals = 0;
    QHash<quint32, std::vector<quint32>> m_layout;
};

} // namespace mivo
