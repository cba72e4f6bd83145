#pragma once

#include "actions/desktop/space_operations.h"
#include "engine/actions/rule_action_handler.h"
#include "platform/rule_coded_error.h"

#include <functional>

namespace mivo {

/// Why a Space action failed.
class SpaceActionError final : public RuleCodedError {
public:
    enum class Case { invalidDesktopNumber, operationFailed, requiresInteger };

    static SpaceActionError invalidDesktopNumber(RuleLoggerDetails details);
    /// `sourceError`: an unexpected error of the operation, whose message becomes this one's.
    static SpaceActionError operationFailed(SpaceActionFailure failure, RuleLoggerDetails details,
                                            std::optional<RuleLoggerErrorInfo> sourceError = std::nullopt);
    static SpaceActionError requiresInteger();

    Case kind() const noexcept { return m_kind; }
    std::optional<SpaceActionFailure> failure() const noexcept { return m_failure; }
    const std::optional<RuleLoggerErrorInfo>& sourceError() const noexcept { return m_sourceError; }

    /// The code of a failed operation ("space_remove_only_desktop").
    static QString codeOf(SpaceActionFailure failure);

private:
    SpaceActionError(Case kind, std::optional<SpaceActionFailure> failure, QString code, QString message,
                     const RuleLoggerDetails& details, std::optional<RuleLoggerErrorInfo> sourceError);

    Case m_kind;
    std::optional<SpaceActionFailure> m_failure;
    std::optional<RuleLoggerErrorInfo> m_sourceError;
};

/// ActionKeys::desktopCreateSpace, ActionKeys::desktopRemoveSpace and ActionKeys::desktopSwitchSpace:
/// reads and checks the desktop number, hands the operation to `performOperation` and turns its
/// observation into a result, or an error for a refused or unobserved change.
class SpaceActionHandler final : public RuleActionHandler {
public:
    using PerformOperation = std::function<QCoro::Task<SpaceActionOperationObservation>(
        SpaceActionOperation, std::optional<qint64>, CancellationToken)>;

    /// `names`: the texts of the records the handler makes for its own errors.
    SpaceActionHandler(QString componentKey, SpaceActionOperation operation,
                       PerformOperation performOperation, SpaceRecordNames names);

    /// The three handlers over one set of operations.
    static QList<std::shared_ptr<SpaceActionHandler>>
    make(const std::shared_ptr<SpaceOperations>& operations);

    RuleComponentKey componentKey() const override { return RuleComponentKey(m_componentKey); }
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    QString m_componentKey;
    SpaceActionOperation m_operation;
    PerformOperation m_performOperation;
    SpaceRecordNames m_names;
};

} // namespace mivo
