#include "shared/app_permission_state.h"

#include "shared/rule_system_permission_cache.h"

namespace mivo {

QString AppPermissionState::rawValue(Kind kind) {
    return kind == Kind::screenRecording ? QStringLiteral("screenRecording")
                                         : QStringLiteral("accessibility");
}

std::optional<AppPermissionState::Kind> AppPermissionState::kindFromRawValue(const QString& rawValue) {
    for (const Kind kind : {Kind::screenRecording, Kind::accessibility}) {
        if (AppPermissionState::rawValue(kind) == rawValue) {
            return kind;
        }
    }
    return std::nullopt;
}

QList<AppPermissionState> AppPermissionState::currentStates(RuleSystemPermissionCache& cache) {
    const QList<RuleSystemPermissionState> states = cache.current(
        {RuleSystemPermissionRequirement::screenRecording, RuleSystemPermissionRequirement::accessibility});
    QList<AppPermissionState> result;
    for (const RuleSystemPermissionState& state : states) {
        result.append({state.requirement == RuleSystemPermissionRequirement::screenRecording
                           ? Kind::screenRecording
                           : Kind::accessibility,
                       state.status == RuleSystemPermissionStatus::allowed});
    }
    return result;
}

} // namespace mivo
