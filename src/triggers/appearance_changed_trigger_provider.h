#pragma once

#include "triggers/trigger_provider_skeleton.h"

namespace mivo {

class Appearance;

/// TriggerKeys::systemAppearanceChanged: fires when the desktop switches between light and dark,
/// with the new appearance ("dark" or "light") under "appearance". A change notice that leaves
/// the appearance as it was yields nothing; so does a change while no rule listens, since the
/// appearance is read afresh whenever observation starts.
class AppearanceChangedTriggerProvider final : public TriggerProviderSkeleton {
public:
    AppearanceChangedTriggerProvider(Appearance& appearance, const Clock& clock);

    static const RuleComponentKey& key();

    /// "dark" or "light": the appearance last seen.
    const QString& lastAppearance() const { return m_lastAppearance; }

protected:
    QCoro::Task<TriggerObservation> startObserving() override;

private:
    QString currentAppearance() const;
    void handleAppearanceChange();

    Appearance& m_appearance;
    QString m_lastAppearance;
};

} // namespace mivo
