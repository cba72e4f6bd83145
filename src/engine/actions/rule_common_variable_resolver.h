#pragma once

#include "model/catalog/rule_component_catalog.h"
#include "model/document/rule_component_value.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace mivo {

struct RuleTriggerEvent;

/// Where a run reads the values of common variables. Tests and replays give a fixed snapshot;
/// otherwise a value provider; otherwise the live hook that the system monitors install.
struct RuleCommonVariableResolver {
    using ValueProvider =
        std::function<std::optional<RuleComponentValue>(const QString& key, const QDateTime& date)>;

    std::optional<RuleComponentValue::Dictionary> fixedSnapshot;
    ValueProvider valueProvider;
    /// Names the trigger behind "common.trigger-name"; without it that variable has no value.
    std::optional<RuleComponentCatalog> catalog;

    static inline const QString kTriggerNameKey = QStringLiteral("common.trigger-name");

    /// The variable's current value, or none. "common.trigger-name" is the localised title of the
    /// trigger that fired `event` (none without an event, for an event whose key differs from
    /// its subscription's, or for a key the catalogue holds no trigger under); every other key
    /// comes from the snapshot when there is one (none when it lacks the key), else from the
    /// provider, else from the live hook. Main thread.
    std::optional<RuleComponentValue> value(const QString& key, const RuleTriggerEvent* event,
                                            const QDateTime& date) const;

    /// The provider of live values that every resolver without snapshot and provider falls back
    /// to; an empty function (the default) gives none for every key. Main thread.
    static void setLiveValueProvider(ValueProvider provider);
};

} // namespace mivo
