#include "triggers/appearance_changed_trigger_provider.h"

#include "model/catalog/trigger_keys.h"
#include "platform/appearance.h"

namespace mivo {

AppearanceChangedTriggerProvider::AppearanceChangedTriggerProvider(Appearance& appearance, const Clock& clock)
    : TriggerProviderSkeleton(key(), clock)
    , m_appearance(appearance)
    , m_lastAppearance(currentAppearance()) {}

const RuleComponentKey& AppearanceChangedTriggerProvider::key() {
    static const RuleComponentKey key(TriggerKeys::systemAppearanceChanged);
    return key;
}

QString AppearanceChangedTriggerProvider::currentAppearance() const {
    return m_appearance.usesDarkAppearance() ? QStringLiteral("dark") : QStringLiteral("light");
}

QCoro::Task<TriggerObservation> AppearanceChangedTriggerProvider::startObserving() {
    m_lastAppearance = currentAppearance();
    // The watch lives in the provider and ends before it, so `this` stays valid in the slot.
    co_return TriggerObservation::connection(
        QObject::connect(&m_appearance, &Appearance::darkAppearanceChanged, &m_appearance,
                         [this](bool) { handleAppearanceChange(); }));
}

void AppearanceChangedTriggerProvider::handleAppearanceChange() {
    // The notice's own value is not trusted: what counts is the appearance now.
    const QString current = currentAppearance();
    if (current == m_lastAppearance) {
        return;
    }
    m_lastAppearance = current;
    emitOccurrence({{QStringLiteral("appearance"), RuleComponentValue::string(current)}});
}

} // namespace mivo
