#pragma once

#include "platform/input_injector.h"

#include <QStringList>

namespace mivo {

/// Records what was typed instead of typing it. Tests may make it refuse.
class SimulatedInputInjector final : public InputInjector {
public:
    QCoro::Task<void> typeText(QString text) override;
    QCoro::Task<void> pressKey(quint16 keyCode, int times) override;

    /// Every text typed so far, one entry per call (empty texts included).
    const QStringList& typedTexts() const { return m_typed; }
    /// The key code of every key pressed so far, once per press.
    const QList<quint16>& pressedKeys() const { return m_pressed; }
    /// Every later call throws InputInjectionError of this case; none types again.
    void setFailure(std::optional<InputInjectionError::Case> failure) { m_failure = failure; }

private:
    QStringList m_typed;
    QList<quint16> m_pressed;
    std::optional<InputInjectionError::Case> m_failure;
};

} // namespace mivo
