#include "ui/sidebar/automation_add_rule_button.h"

#include "widgets/controls/automation_buttons.h"

namespace mivo {

AutomationPrimaryButton* makeAutomationAddRuleButton(AutomationAddRuleButtonConfiguration configuration,
                                                     QWidget* parent) {
    AutomationPrimaryButtonConfiguration button;
    button.title = configuration.title;
    button.action = std::move(configuration.action);
    button.systemName = QStringLiteral("plus");
    button.geometry.width = configuration.width;
    button.geometry.height = configuration.height;
    button.geometry.fillsWidth = configuration.fillsWidth;
    button.geometry.horizontalPadding = 13;
    button.geometry.verticalPadding = 6;
    button.geometry.cornerRadius = configuration.cornerRadius;
    button.fontSize = configuration.textSize;
    button.fontWeight = QFont::Medium;
    button.iconSize = configuration.iconSize;
    button.iconWeight = QFont::Normal;
    button.contentSpacing = configuration.spacing;
    auto* made = new AutomationPrimaryButton(std::move(button), parent);
    made->setObjectName(QStringLiteral("automation.add-rule"));
    return made;
}

} // namespace mivo
