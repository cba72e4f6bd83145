#include "platform/sim/simulated_input_injector.h"

#include "platform/clock.h"

#include <QFuture>
#include <algorithm>
#include <qcoro/qcorofuture.h>

namespace mivo {

namespace {

void settle(QPromise<bool>& promise, bool released) {
    if (!promise.future().isFinished()) {
        promise.addResult(released);
        promise.finish();
    }
}

} // namespace

class SimulatedInputPostingSession final : public InputPostingSession {
public:
    explicit SimulatedInputPostingSession(SimulatedInputInjector& injector)
        : m_injector(injector) {}

    QCoro::Task<void> post(QList<InputEvent> events) override {
        if (eventsCarryKeys(events) && !m_readyForKeys && !m_injector.m_failure) {
            co_await m_injector.waitForHeldKeys();
            m_readyForKeys = true;
        }
        m_injector.record(events);
    }

private:
    SimulatedInputInjector& m_injector;
    bool m_readyForKeys = false;
};

SimulatedInputInjector::~SimulatedInputInjector() { releaseKeys(); }

void SimulatedInputInjector::releaseKeys() {
    m_keysHeld = false;
    for (const auto& waiter : std::exchange(m_releaseWaiters, {})) {
        settle(*waiter, true);
    }
}

QCoro::Task<void> SimulatedInputInjector::waitForHeldKeys() {
    if (!m_keysHeld) {
        co_return;
    }
    if (m_clock == nullptr) {
        throw InputInjectionError(InputInjectionError::Case::keysHeld);
    }
    auto release = std::make_shared<QPromise<bool>>();
    release->start();
    const QFuture<bool> released = release->future();
    m_releaseWaiters.push_back(release);
    const ClockTimer bound = m_clock->startTimer(heldKeysLimit, [release] { settle(*release, false); });
    if (!co_await released) {
        throw InputInjectionError(InputInjectionError::Case::keysHeld);
    }
}

QCoro::Task<void> SimulatedInputInjector::typeText(QString text) {
    if (m_failure) {
        throw InputInjectionError(*m_failure);
    }
    if (!text.isEmpty()) {
        co_await waitForHeldKeys();
    }
    m_typed.append(text);
}

QCoro::Task<void> SimulatedInputInjector::pressKey(quint16 keyCode, int times) {
    if (m_failure) {
        throw InputInjectionError(*m_failure);
    }
    if (times > 0) {
        co_await waitForHeldKeys();
    }
    for (int press = 0; press < times; ++press) {
        m_pressed.append(keyCode);
    }
}

InputCallNames SimulatedInputInjector::callNames() const {
    return {.source = QStringLiteral("CGEventSource(privateState)"),
            .sourceType = QStringLiteral("CGEventSource"),
            .mouseEvent = QStringLiteral("CGEvent(mouseEventSource:)"),
            .scrollEvent = QStringLiteral("CGEvent(scrollWheelEvent2Source:)"),
            .post = QStringLiteral("CGEvent.post"),
            .tap = QStringLiteral("cgSessionEventTap")};
}

QCoro::Task<std::unique_ptr<InputPostingSession>> SimulatedInputInjector::openSession() {
    if (m_failure) {
        throw InputInjectionError(InputInjectionError::Case::unavailable);
    }
    ++m_openedSessions;
    co_return std::make_unique<SimulatedInputPostingSession>(*this);
}

QCoro::Task<std::optional<QPointF>> SimulatedInputInjector::pointerLocation() { co_return m_pointer; }

void SimulatedInputInjector::record(const QList<InputEvent>& events) {
    if (m_failure) {
        throw InputInjectionError(*m_failure);
    }
    if (m_creationFailure) {
        const qsizetype index = *m_creationFailure - m_eventsSinceFailureSet;
        if (index >= 0 && index < events.size()) {
            m_creationFailure.reset();
            throw InputInjectionError(InputInjectionError::Case::eventCreationFailed, index);
        }
    }
    m_eventsSinceFailureSet += events.size();
    for (const InputEvent& event : events) {
        m_posted.append(event);
        if (event.type == InputEvent::Type::mouseMoved && m_pointer) {
            QPointF location = event.location;
            if (m_bounds) {
                location.setX(std::clamp(location.x(), m_bounds->left(), m_bounds->right()));
                location.setY(std::clamp(location.y(), m_bounds->top(), m_bounds->bottom()));
            }
            m_pointer = location;
        }
    }
    if (m_onPost) {
        m_onPost();
    }
}

} // namespace mivo
