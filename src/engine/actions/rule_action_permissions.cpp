#include "engine/actions/rule_action_permissions.h"

#include "shared/system_permissions.h"

namespace mivo {

RuleActionPermissions RuleActionPermissions::of(SystemPermissions& permissions) {
    SystemPermissions* services = &permissions;
    return RuleActionPermissions{
        .prepareAutomationTargets = [services](Requirements requirements) -> QCoro::Task<void> {
            return services->prepareAutomationTargets(std::move(requirements));
        },
        .refreshStatuses = [services](Requirements requirements) -> QCoro::Task<void> {
            return services->cache().refreshStatuses(std::move(requirements));
        },
        .unsatisfiedRequirements =
            [services](const Requirements& requirements) {
                return services->cache().unsatisfiedRequirements(requirements);
            },
        .unsatisfied =
            [services](const Requirements& requirements) {
                return services->cache().unsatisfied(requirements);
            },
    };
}

QCoro::Task<void> RuleActionPermissions::prepare(Requirements requirements) const {
    if (prepareAutomationTargets) {
        co_await prepareAutomationTargets(std::move(requirements));
    }
}

QCoro::Task<void> RuleActionPermissions::refresh(Requirements requirements) const {
    if (refreshStatuses) {
        co_await refreshStatuses(std::move(requirements));
    }
}

RuleActionPermissions::States RuleActionPermissions::blockingAction(const Requirements& requirements) const {
    return unsatisfiedRequirements ? unsatisfiedRequirements(requirements) : States{};
}

RuleActionPermissions::States
RuleActionPermissions::blockingVariables(const Requirements& requirements) const {
    return unsatisfied ? unsatisfied(requirements) : States{};
}

} // namespace mivo
