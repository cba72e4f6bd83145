#include "triggers/display_layout_changed_trigger_provider.h"

#include "model/catalog/trigger_keys.h"
#include "platform/screens.h"

namespace mivo {

DisplayLayoutChangedTriggerProvider::DisplayLayoutChangedTriggerProvider(Screens& screens, Clock& clock)
    : TriggerProviderSkeleton(key(), clock)
    , m_screens(screens)
    , m_clock(clock)
    , m_lastSnapshot(currentSnapshot()) {}

const RuleComponentKey& DisplayLayoutChangedTriggerProvider::key() {
    static const RuleComponentKey key(TriggerKeys::systemDisplayLayoutChanged);
    return key;
}

std::optional<DisplayLayoutChangedTriggerProvider::DisplaySnapshot>
DisplayLayoutChangedTriggerProvider::currentSnapshot() const {
    const auto screens = m_screens.screens();
    if (!screens) {
        return std::nullopt;
    }
    DisplaySnapshot snapshot;
    for (const ScreenInfo& screen : *screens) {
        snapshot.displayIDs.append(screen.id);
        if (screen.primary) {
            snapshot.primaryDisplayID = screen.id;
        }
    }
    return snapshot;
}

RuleComponentValue::Dictionary DisplayLayoutChangedTriggerProvider::payload(const DisplaySnapshot& snapshot) {
    return {
        {QStringLiteral("displayCount"), RuleComponentValue::integer(snapshot.displayIDs.size())},
        {QStringLiteral("primaryDisplayID"), RuleComponentValue::string(snapshot.primaryDisplayID)},
    };
}

QCoro::Task<TriggerObservation> DisplayLayoutChangedTriggerProvider::startObserving() {
    m_lastSnapshot = currentSnapshot();
    // The debounce belongs to the watch: ending the watch drops a pending evaluation. The watch
    // ends before the provider, so `this` stays valid in the callbacks.
    auto debounce = std::make_shared<ClockTimer>();
    const QMetaObject::Connection connection =
        QObject::connect(&m_screens, &Screens::changed, &m_screens, [this, debounce] {
            *debounce = m_clock.startTimer(kDebounce, [this] { evaluateLayoutChange(); });
        });
    co_return TriggerObservation([connection, debounce] {
        QObject::disconnect(connection);
        debounce->stop();
    });
}

void DisplayLayoutChangedTriggerProvider::evaluateLayoutChange() {
    if (activeSubscriptions().isEmpty()) {
        return;
    }
    const auto current = currentSnapshot();
    // Displays that cannot be read now are not "no displays": wait for the next change.
    if (!current || current == m_lastSnapshot) {
        return;
    }
    const bool first = !m_lastSnapshot;
    m_lastSnapshot = current;
    if (!first) {
        emitOccurrence(payload(*current));
    }
}

} // namespace mivo
