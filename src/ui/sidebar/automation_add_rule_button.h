#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace mivo {

class AutomationPrimaryButton;

/// The capsule "Add Rule" button of the sidebar header and the empty state.
struct AutomationAddRuleButtonConfiguration {
    std::function<void()> action;
    QString title;
    std::optional<qreal> width;
    qreal height = 24;
    bool fillsWidth = false;
    qreal cornerRadius = 999;
    qreal spacing = 7;
    qreal iconSize = 12;
    qreal textSize = 12;
};

/// A primary button with a leading "plus", 13 × 6 points of padding, a medium title and a
/// regular symbol; its object name is "automation.add-rule".
AutomationPrimaryButton* makeAutomationAddRuleButton(AutomationAddRuleButtonConfiguration configuration,
                                                     QWidget* parent = nullptr);

} // namespace mivo
