#include "ui/sidebar/sidebar_list_item.h"

#include "model/json/json_coding.h"

namespace mivo {

QString SidebarListItem::dragIdentifier() const {
    return (asRule() ? QStringLiteral("rule:") : QStringLiteral("group:")) + uuidText(id());
}

QString sidebarRuleTitle(const QString& storedTitle) {
    const QString trimmed = storedTitle.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Rule") : trimmed;
}

QMarginsF AutomationsSidebarMetrics::ruleContentInsets(bool inGroup) {
    QMarginsF insets = rowContentInsets;
    if (inGroup) {
        insets.setLeft(insets.left() + groupedRuleIndent);
    }
    return insets;
}

} // namespace mivo
