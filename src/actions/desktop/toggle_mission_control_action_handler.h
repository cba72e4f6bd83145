#pragma once

#include "actions/desktop/space_operations.h"
#include "engine/actions/rule_action_handler.h"
#include "model/catalog/action_keys.h"
#include "platform/rule_coded_error.h"

#include <functional>

namespace mivo {

/// Why the overview toggle failed.
class ToggleMissionControlActionError final : public RuleCodedError {
public:
    ToggleMissionControlActionError(ToggleMissionControlFailure failure, const RuleLoggerDetails& details,
                                    std::optional<RuleLoggerErrorInfo> sourceError = std::nullopt);

    ToggleMissionControlFailure failure() const noexcept { return m_failure; }
    const std::optional<RuleLoggerErrorInfo>& sourceError() const noexcept { return m_sourceError; }

private:
    ToggleMissionControlFailure m_failure;
    std::optional<RuleLoggerErrorInfo> m_sourceError;
};

/// ActionKeys::desktopToggleMissionControl: shows the overview of windows and desktops, or
/// hides it when it shows, through one request of `performOperation`.
class ToggleMissionControlActionHandler final : public RuleActionHandler {
public:
    using PerformOperation = std::function<QCoro::Task<ToggleMissionControlObservation>(CancellationToken)>;

    /// `baseDetails`: the toggle's initial log details, for an unexpected error.
    ToggleMissionControlActionHandler(PerformOperation performOperation, RuleLoggerDetails baseDetails);
    explicit ToggleMissionControlActionHandler(const std::shared_ptr<SpaceOperations>& operations);

    RuleComponentKey componentKey() const override {
        return RuleComponentKey(ActionKeys::desktopToggleMissionControl);
    }
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    PerformOperation m_performOperation;
    RuleLoggerDetails m_baseDetails;
};

} // namespace mivo
