#pragma once

#include "platform/input_injector.h"

#include <QPromise>
#include <QRectF>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace mivo {

class Clock;

/// Records what was typed and posted instead of sending it, and keeps a pointer that tests
/// place, make unreadable or hold inside bounds. Tests may make it refuse, or hold keys down
/// as a user holds a hotkey's keys.
class SimulatedInputInjector final : public InputInjector {
public:
    /// `clock` times the wait for held keys; without one a wait fails at once.
    explicit SimulatedInputInjector(Clock* clock = nullptr)
        : m_clock(clock) {}
    ~SimulatedInputInjector() override;

    QCoro::Task<void> typeText(QString text) override;
    QCoro::Task<void> pressKey(quint16 keyCode, int times) override;

    /// The names the logs have always used for synthetic input.
    InputCallNames callNames() const override;
    QCoro::Task<std::unique_ptr<InputPostingSession>> openSession() override;
    QCoro::Task<std::optional<QPointF>> pointerLocation() override;

    /// Every text typed so far, one entry per call (empty texts included).
    const QStringList& typedTexts() const { return m_typed; }
    /// The key code of every key pressed so far, once per press.
    const QList<quint16>& pressedKeys() const { return m_pressed; }
    /// Every later call throws InputInjectionError of this case; none types again. Opening a
    /// session fails with `unavailable` for either case.
    void setFailure(std::optional<InputInjectionError::Case> failure) { m_failure = failure; }

    /// Every event posted so far through any session, in order.
    const QList<InputEvent>& postedEvents() const { return m_posted; }
    /// How many sessions were opened.
    int openedSessions() const { return m_openedSessions; }
    /// A later posting that reaches the event of this index among the events of all postings
    /// from now on fails to build it: that posting sends nothing.
    void setCreationFailure(std::optional<qsizetype> eventIndex) {
        m_creationFailure = eventIndex;
        m_eventsSinceFailureSet = 0;
    }
    /// Keys held down that cannot be released for the input (a hotkey's key, or modifiers of
    /// another keyboard): typing, key presses and a session's first posting with keys or text
    /// wait until `releaseKeys`, and fail with `keysHeld` once `heldKeysLimit` passed on the
    /// clock. Mouse postings do not wait.
    void holdKeys() { m_keysHeld = true; }
    void releaseKeys();

    /// Called after each posting was recorded.
    void setOnPost(std::function<void()> onPost) { m_onPost = std::move(onPost); }

    /// Where the pointer is; none makes it unreadable. Starts at (0, 0).
    void setPointer(std::optional<QPointF> location) { m_pointer = location; }
    std::optional<QPointF> pointer() const { return m_pointer; }
    /// A moved pointer stops at these bounds (right and bottom included), as a desktop keeps it
    /// on its screens; none lets it go anywhere.
    void setPointerBounds(std::optional<QRectF> bounds) { m_bounds = bounds; }

private:
    friend class SimulatedInputPostingSession;
    void record(const QList<InputEvent>& events);
    /// Completes once no keys are held; throws `keysHeld` when they stay down too long.
    QCoro::Task<void> waitForHeldKeys();

    Clock* m_clock;
    bool m_keysHeld = false;
    std::vector<std::shared_ptr<QPromise<bool>>> m_releaseWaiters;

    QStringList m_typed;
    QList<quint16> m_pressed;
    std::optional<InputInjectionError::Case> m_failure;
    QList<InputEvent> m_posted;
    int m_openedSessions = 0;
    std::optional<qsizetype> m_creationFailure;
    qsizetype m_eventsSinceFailureSet = 0;
    std::function<void()> m_onPost;
    std::optional<QPointF> m_pointer = QPointF(0, 0);
    std::optional<QRectF> m_bounds;
};

} // namespace mivo
