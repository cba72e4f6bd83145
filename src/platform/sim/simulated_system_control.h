#pragma once

#include "platform/clock.h"
#include "platform/system_control.h"

#include <QList>
#include <map>

namespace mivo {

class SimulatedSessionEvents;

/// A machine a test locks, restarts, shuts down and puts to sleep. Every request is recorded;
/// each answers `accepted` unless told otherwise, after the delay set for it on the clock. An
/// accepted restart or shut-down announces will-power-off on the session events given, an
/// accepted sleep will-sleep (and waking at the clock's next turn); an accepted screen-saver
/// start makes it run after its start delay.
class SimulatedSystemControl final : public SystemControl {
    Q_OBJECT
public:
    enum class Request { lock, reboot, powerOff, canSuspend, suspend, startScreenSaver, screenSaverActive };

    explicit SimulatedSystemControl(Clock& clock, SimulatedSessionEvents* events = nullptr,
                                    QObject* parent = nullptr);

    SystemControlCallNames callNames() const override;
    QCoro::Task<SystemRequestAnswer> lockSession() override;
    QCoro::Task<SystemRequestAnswer> reboot() override;
    QCoro::Task<SystemRequestAnswer> powerOff() override;
    QCoro::Task<SleepAvailability> canSuspend() override;
    QCoro::Task<SystemRequestAnswer> suspend() override;
    QCoro::Task<SystemRequestAnswer> startScreenSaver() override;
    QCoro::Task<std::optional<bool>> isScreenSaverActive() override;

    void setAnswer(Request request, SystemRequestAnswer answer) { m_answers[request] = std::move(answer); }
    /// How long the request takes to answer.
    void setDelay(Request request, Clock::Duration delay) { m_delays[request] = delay; }
    void setSleepAvailability(SleepAvailability availability) { m_sleep = availability; }
    /// Whether accepted requests announce what the real machine would.
    void setAnnouncesEvents(bool announces) { m_announces = announces; }
    void setScreenSaverActive(std::optional<bool> active) { m_screenSaverActive = active; }
    /// How long after an accepted start the screen saver runs; none: never.
    void setScreenSaverStartDelay(std::optional<Clock::Duration> delay) { m_screenSaverStartDelay = delay; }

    /// Every request made, in order.
    const QList<Request>& requests() const { return m_requests; }

private:
    QCoro::Task<SystemRequestAnswer> answer(Request request);

    Clock& m_clock;
    SimulatedSessionEvents* m_events;
    std::map<Request, SystemRequestAnswer> m_answers;
    std::map<Request, Clock::Duration> m_delays;
    SleepAvailability m_sleep = SleepAvailability::available;
    bool m_announces = true;
    std::optional<bool> m_screenSaverActive = false;
    std::optional<Clock::Duration> m_screenSaverStartDelay = Clock::Duration::zero();
    QList<Request> m_requests;
    ClockTimer m_wake;
    ClockTimer m_screenSaverStart;
};

} // namespace mivo
