#include "triggers/schedule_trigger_provider.h"

#include <QObject>
#include <algorithm>
#include <vector>

namespace mivo {

ScheduleTriggerProvider::ScheduleTriggerProvider(RuleComponentKey componentKey, Clock& clock)
    : TriggerProviderSkeleton(std::move(componentKey), clock)
    , m_clock(clock) {}

const ScheduleCalendar& ScheduleTriggerProvider::calendar() {
    const QTimeZone zone = m_clock.timeZone();
    if (!m_calendar || zone != m_calendarZone) {
        m_calendar.emplace(zone);
        m_calendarZone = zone;
    }
    return *m_calendar;
}

QCoro::Task<TriggerObservation> ScheduleTriggerProvider::startObserving() {
    ClockChanges* changes = &m_clock.changes();
    // The watch ends before the provider does, so `this` stays valid in the slots.
    auto wallClockSet =
        QObject::connect(changes, &ClockChanges::wallClockSet, changes, [this] { handleClockChange(); });
    auto zoneChanged =
        QObject::connect(changes, &ClockChanges::timeZoneChanged, changes, [this] { handleClockChange(); });
    co_return TriggerObservation([wallClockSet, zoneChanged] {
        QObject::disconnect(wallClockSet);
        QObject::disconnect(zoneChanged);
    });
}

QCoro::Task<void> ScheduleTriggerProvider::update(RuleTriggerSubscriptionKeySet subscriptions) {
    co_await TriggerProviderSkeleton::update(std::move(subscriptions));
    if (isShutDown()) {
        co_return;
    }
    const RuleTriggerSubscriptionKeySet& active = activeSubscriptions();
    std::erase_if(m_states, [&](const auto& entry) { return !active.contains(entry.first); });
    const QDateTime now = m_clock.now();
    for (const RuleTriggerSubscriptionKey& key : sortedKeys(active)) {
        if (m_states.contains(key)) {
            continue;
        }
        if (auto state = makeState(key, now, calendar())) {
            m_states.emplace(key, std::move(state));
        }
    }
    reschedule();
}

QCoro::Task<void> ScheduleTriggerProvider::shutdown() {
    m_states.clear();
    m_timer.stop();
    co_await TriggerProviderSkeleton::shutdown();
}

std::optional<QDateTime> ScheduleTriggerProvider::nextFireDate(const RuleTriggerSubscriptionKey& key) const {
    const auto found = m_states.find(key);
    return found == m_states.end() ? std::nullopt : std::optional(found->second->nextFireDate);
}

void ScheduleTriggerProvider::reschedule() {
    m_timer.stop();
    const auto earliest =
        std::min_element(m_states.begin(), m_states.end(), [](const auto& a, const auto& b) {
            return a.second->nextFireDate < b.second->nextFireDate;
        });
    if (earliest != m_states.end()) {
        armTimer(earliest->second->nextFireDate);
    }
}

void ScheduleTriggerProvider::armTimer(const QDateTime& fireDate) {
    // What is left is measured on the wall clock before every sleep; the sleep itself runs on
    // the continuous clock, which counts through suspend.
    const auto remaining = std::chrono::milliseconds(m_clock.now().msecsTo(fireDate));
    const auto step =
        std::clamp<std::chrono::milliseconds>(remaining, std::chrono::milliseconds(0), kMaximumSleepStep);
    m_timer = m_clock.startTimer(step, [this, fireDate] {
        if (m_clock.now().msecsTo(fireDate) <= 0) {
            fireDueSchedules();
        } else {
            armTimer(fireDate);
        }
    });
}

void ScheduleTriggerProvider::handleClockChange() {
    const QDateTime now = m_clock.now();
    const ScheduleCalendar& zoneCalendar = calendar();
    for (auto it = m_states.begin(); it != m_states.end();) {
        if (auto next = nextFireDateAfterClockChange(*it->second, now, zoneCalendar)) {
            it->second->nextFireDate = *next;
            ++it;
        } else {
            it = m_states.erase(it);
        }
    }
    reschedule();
}

void ScheduleTriggerProvider::fireDueSchedules() {
    const QDateTime now = m_clock.now();
    const QDateTime dueBy = now.addMSecs(kDueTolerance.count());
    const ScheduleCalendar& zoneCalendar = calendar();
    struct Fire {
        RuleTriggerSubscriptionKey key;
        QDateTime scheduled;
        RuleComponentValue::Dictionary payload;
    };
    std::vector<Fire> fires;
    for (auto it = m_states.begin(); it != m_states.end();) {
        ScheduleState& state = *it->second;
        if (state.nextFireDate > dueBy || !activeSubscriptions().contains(it->first)) {
            ++it;
            continue;
        }
        fires.push_back(Fire{it->first, state.nextFireDate, firePayload(state, zoneCalendar)});
        if (auto next = nextFireDateAfterFire(state, now, zoneCalendar)) {
            state.nextFireDate = *next;
            ++it;
        } else {
            it = m_states.erase(it);
        }
    }
    reschedule();
    // Yielded last: a reader resumes inline and may hand this provider a new set.
    for (const Fire& fire : fires) {
        emitOccurrence(
            fire.payload, {}, [&fire](const RuleTriggerSubscriptionKey& key) { return key == fire.key; },
            fire.scheduled);
    }
}

} // namespace mivo
