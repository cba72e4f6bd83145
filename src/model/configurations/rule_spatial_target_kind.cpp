#include "model/configurations/rule_spatial_target_kind.h"

namespace mivo {

RuleValueOption option(RuleSpatialTargetKind kind) {
    const QString key = rawValue(kind);
    const QString title =
        kind == RuleSpatialTargetKind::window ? QStringLiteral("Window") : QStringLiteral("Screen");
    return RuleValueOption{key, title, std::nullopt, key};
}

} // namespace mivo
