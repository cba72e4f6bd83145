#pragma once

#include "engine/actions/rule_action_handler.h"

namespace mivo {

class RuleContentPanels;

/// ActionKeys::feedbackShowTextOrImage: opens a content panel with a text or an image and goes
/// on at once. Content that cannot be resolved opens the panel with "Content unavailable" or
/// "Image unavailable"; only a bad configuration or a cancelled run fails.
class ShowContentActionHandler final : public RuleActionHandler {
public:
    /// The panels must outlive the handler.
    explicit ShowContentActionHandler(RuleContentPanels& panels);

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    RuleContentPanels& m_panels;
};

} // namespace mivo
