#include "platform/sim/simulated_system_control.h"

#include "platform/sim/simulated_session_events.h"

#include <QPointer>

namespace mivo {

SimulatedSystemControl::SimulatedSystemControl(Clock& clock, SimulatedSessionEvents* events, QObject* parent)
    : SystemControl(parent)
    , m_clock(clock)
    , m_events(events) {}

SystemControlCallNames SimulatedSystemControl::callNames() const {
    return {QStringLiteral("CGEvent.post(Control-Command-Q keyDown+keyUp)"),
            QStringLiteral("System Events AppleScript"),
            QStringLiteral("System Events AppleScript"),
            QStringLiteral("IOPMSleepEnabled"),
            QStringLiteral("IOPMSleepSystem"),
            QStringLiteral("/usr/bin/open -a /System/Library/CoreServices/ScreenSaverEngine.app"),
            QStringLiteral("ScreenSaverEngine.isRunning")};
}

QCoro::Task<SystemRequestAnswer> SimulatedSystemControl::answer(Request request) {
    m_requests.append(request);
    const QPointer<SimulatedSystemControl> self(this);
    if (const auto delay = m_delays.find(request); delay != m_delays.end()) {
        co_await m_clock.sleep(delay->second);
        if (!self) {
            co_return SystemRequestAnswer{SystemRequestAnswer::Status::unavailable, {}, {}};
        }
    }
    const auto found = m_answers.find(request);
    co_return found != m_answers.end() ? found->second : SystemRequestAnswer{};
}

QCoro::Task<SystemRequestAnswer> SimulatedSystemControl::lockSession() {
    const SystemRequestAnswer answered = co_await answer(Request::lock);
    if (answered.isAccepted() && m_announces && m_events != nullptr) {
        m_events->setLocked(true);
    }
    co_return answered;
}

QCoro::Task<SystemRequestAnswer> SimulatedSystemControl::reboot() {
    const SystemRequestAnswer answered = co_await answer(Request::reboot);
    if (answered.isAccepted() && m_announces && m_events != nullptr) {
        m_events->powerOff();
    }
    co_return answered;
}

QCoro::Task<SystemRequestAnswer> SimulatedSystemControl::powerOff() {
    const SystemRequestAnswer answered = co_await answer(Request::powerOff);
    if (answered.isAccepted() && m_announces && m_events != nullptr) {
        m_events->powerOff();
    }
    co_return answered;
}

QCoro::Task<SleepAvailability> SimulatedSystemControl::canSuspend() {
    co_await answer(Request::canSuspend);
    co_return m_sleep;
}

QCoro::Task<SystemRequestAnswer> SimulatedSystemControl::suspend() {
    const SystemRequestAnswer answered = co_await answer(Request::suspend);
    if (answered.isAccepted() && m_announces && m_events != nullptr) {
        m_events->sleep();
        m_wake = m_clock.startTimer(Clock::Duration::zero(), [events = m_events] { events->wake(); });
    }
    co_return answered;
}

QCoro::Task<SystemRequestAnswer> SimulatedSystemControl::startScreenSaver() {
    const SystemRequestAnswer answered = co_await answer(Request::startScreenSaver);
    if (answered.isAccepted() && m_screenSaverStartDelay) {
        if (*m_screenSaverStartDelay <= Clock::Duration::zero()) {
            m_screenSaverActive = true;
        } else {
            m_screenSaverStart =
                m_clock.startTimer(*m_screenSaverStartDelay, [this] { m_screenSaverActive = true; });
        }
    }
    co_return answered;
}

QCoro::Task<std::optional<bool>> SimulatedSystemControl::isScreenSaverActive() {
    m_requests.append(Request::screenSaverActive);
    co_return m_screenSaverActive;
}

} // namespace mivo
