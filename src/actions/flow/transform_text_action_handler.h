#pragma once

#include "engine/actions/rule_action_handler.h"

namespace mivo {

/// Why a text could not be transformed. The details always hold "operation"
/// "transform_text", "verification" "output_not_produced" and "errorCode".
class TransformTextActionError final : public RuleCodedError {
public:
    enum class Case {
        permissionUnavailable,
        valueTypeMismatch,
        unsupportedValueType,
        invalidEncodedText,
        invalidSource,
        sourceUnavailable,
    };

    static TransformTextActionError permissionUnavailable(RuleSystemPermissionState permission);
    static TransformTextActionError valueTypeMismatch(const QString& expected, const QString& received);
    static TransformTextActionError unsupportedValueType(const QString& typeName);
    /// `transform` is the transform's raw value.
    static TransformTextActionError invalidEncodedText(const QString& transform);
    static TransformTextActionError invalidSource();
    static TransformTextActionError sourceUnavailable();

    Case kind() const noexcept { return m_kind; }

private:
    TransformTextActionError(Case kind, QString message, RuleLoggerDetails extra = {});
    Case m_kind;
};

/// ActionKeys::textTransform: one custom text or one variable, transformed (trim, case, line
/// endings, Base64, URL encoding) into "action.transform-text.text-result". Only the byte
/// lengths of the texts are logged, never the texts.
class TransformTextActionHandler final : public RuleActionHandler {
public:
    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;
};

} // namespace mivo
