#pragma once

#include "engine/actions/rule_action_handler.h"

namespace mivo {

class RulePrompts;

/// ActionKeys::feedbackShowConfirmation: asks the user to continue or cancel; the answer is
/// "action.show-confirmation.continued". A cancel stops the whole run when
/// "stopsRuleWhenCancelled" is on.
class ShowConfirmationActionHandler final : public RuleActionHandler {
public:
    /// The prompts must outlive the handler.
    explicit ShowConfirmationActionHandler(RulePrompts& prompts);

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    RulePrompts& m_prompts;
};

/// ActionKeys::feedbackAskForInput: asks for a short text; publishes it as typed, the number it
/// reads as (only when finite) and whether the user continued, also when they cancelled.
class AskForInputActionHandler final : public RuleActionHandler {
public:
    /// The prompts must outlive the handler.
    explicit AskForInputActionHandler(RulePrompts& prompts);

    /// The number `input` reads as: white space trimmed, the whole rest a C-locale number
    /// (hexadecimal "0x" forms too); none when it is not one or not finite.
    static std::optional<double> inputNumber(const QString& input);

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    RulePrompts& m_prompts;
};

} // namespace mivo
