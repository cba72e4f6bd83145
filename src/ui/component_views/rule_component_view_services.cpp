#include "ui/component_views/rule_component_view_services.h"

#include "store/rule_store.h"

#include <QObject>

namespace mivo {

std::optional<AutomationRule> RuleListSource::rule(const QUuid& id) const {
    if (!rules) {
        return std::nullopt;
    }
    for (AutomationRule& candidate : rules()) {
        if (candidate.id == id) {
            return std::move(candidate);
        }
    }
    return std::nullopt;
}

RuleListSource ruleListSource(RuleStore& store) {
    QPointer<RuleStore> guarded(&store);
    RuleListSource source;
    source.rules = [guarded] {
        return guarded ? guarded->rules() : std::vector<AutomationRule>{};
    };
    source.groups = [guarded] {
        return guarded ? guarded->groups() : std::vector<RuleGroup>{};
    };
    source.subscribe = [guarded](QObject* context, std::function<void()> onChange) {
        if (!guarded) {
            return QMetaObject::Connection();
        }
        return QObject::connect(guarded.data(), &RuleStore::changed, context, std::move(onChange));
    };
    return source;
}

} // namespace mivo
