#pragma once

#include "platform/clock.h"
#include "triggers/trigger_provider_skeleton.h"

#include <QStringList>

namespace mivo {

class Screens;

/// TriggerKeys::systemDisplayLayoutChanged: the active displays or the primary one changed,
/// 0.25 s after the last of a burst of display changes; a change that leaves the list of
/// display ids (in order) and the primary display as they were yields nothing. Changes while
/// no rule listens are not reported later: the layout is read afresh when observation starts.
class DisplayLayoutChangedTriggerProvider final : public TriggerProviderSkeleton {
public:
    static constexpr std::chrono::milliseconds kDebounce{250};

    struct DisplaySnapshot {
        QStringList displayIDs;
        QString primaryDisplayID;

        friend bool operator==(const DisplaySnapshot&, const DisplaySnapshot&) = default;
    };

    DisplayLayoutChangedTriggerProvider(Screens& screens, Clock& clock);

    static const RuleComponentKey& key();

    /// The layout now; none while the displays are unknown.
    std::optional<DisplaySnapshot> currentSnapshot() const;
    /// "displayCount", "primaryDisplayID".
    static RuleComponentValue::Dictionary payload(const DisplaySnapshot& snapshot);

protected:
    QCoro::Task<TriggerObservation> startObserving() override;

private:
    void evaluateLayoutChange();

    Screens& m_screens;
    Clock& m_clock;
    std::optional<DisplaySnapshot> m_lastSnapshot;
};

} // namespace mivo
