#pragma once

#include "shared/rule_system_permission_requirement.h"

#include <QList>
#include <functional>
#include <qcoro/qcorotask.h>

namespace mivo {

class SystemPermissions;

/// The permission services an action step consults, as plain functions so that a run can be
/// given fixed answers. An empty function does nothing, or reports nothing unsatisfied.
struct RuleActionPermissions {
    using Requirements = QList<RuleSystemPermissionRequirement>;
    using States = QList<RuleSystemPermissionState>;

    /// Starts the applications that automation requirements talk to, so that their answer can
    /// be read.
    std::function<QCoro::Task<void>(Requirements)> prepareAutomationTargets{};
    /// Reads the requirements' current states into the cache.
    std::function<QCoro::Task<void>(Requirements)> refreshStatuses{};
    /// The states that block an action from running: all but allowed (checking included).
    std::function<States(const Requirements&)> unsatisfiedRequirements{};
    /// The states that make a variable unreadable: not determined, denied or unsupported.
    std::function<States(const Requirements&)> unsatisfied{};

    /// The application's own permission services, which must outlive every copy.
    static RuleActionPermissions of(SystemPermissions& permissions);

    QCoro::Task<void> prepare(Requirements requirements) const;
    QCoro::Task<void> refresh(Requirements requirements) const;
    States blockingAction(const Requirements& requirements) const;
    States blockingVariables(const Requirements& requirements) const;
};

} // namespace mivo
