#pragma once

#include "model/document/rule_navigation_ordering.h"

#include <QMarginsF>
#include <QString>
#include <QUuid>

namespace mivo {

/// An entry of the sidebar's root list: a rule without a group, or a group. Refers to the rule
/// or group it was made from, which must outlive it; identified by that rule's or group's id,
/// so an entry keeps its identity when its title, order or enablement changes.
class SidebarListItem final {
public:
    static SidebarListItem rule(const AutomationRule& rule) { return SidebarListItem(RootItem::rule(rule)); }
    static SidebarListItem group(const RuleGroup& group) { return SidebarListItem(RootItem::group(group)); }
    explicit SidebarListItem(RuleNavigationOrdering::RootItem item)
        : m_item(item) {}

    const AutomationRule* asRule() const { return m_item.asRule(); }
    const RuleGroup* asGroup() const { return m_item.asGroup(); }
    QUuid id() const { return m_item.id(); }
    /// The text a dragged row carries: "rule:" or "group:" and the upper-case identifier.
    QString dragIdentifier() const;

    /// The ordering's view of the entry.
    const RuleNavigationOrdering::RootItem& rootItem() const { return m_item; }

private:
    using RootItem = RuleNavigationOrdering::RootItem;
    RootItem m_item;
};

/// A rule's title as the sidebar shows it: trimmed of whitespace and newlines at both ends, and
/// "Rule" when nothing is left.
QString sidebarRuleTitle(const QString& storedTitle);

/// The sidebar's fixed metrics, in points. Insets are QMarginsF(leading, top, trailing, bottom).
struct AutomationsSidebarMetrics {
    static constexpr qreal contentHorizontalPadding = 6;
    static inline const QMarginsF rowInsets{2, 1, 2, 1};
    static inline const QMarginsF rowContentInsets{11, 0, 9, 0};
    static constexpr qreal rowHeight = 32;
    static constexpr qreal rowCornerRadius = 8;
    static constexpr qreal sectionTitleOffset = 8;
    /// Extra leading inset of a rule listed inside a group.
    static constexpr qreal groupedRuleIndent = 16;
    static constexpr qreal listBottomPadding = 12;
    static constexpr qreal insertionZoneHeight = 1;
    /// Free space the help tip needs below the last row.
    static constexpr qreal helpTipRoom = 92;

    /// The content insets of a rule row, at the root or inside a group.
    static QMarginsF ruleContentInsets(bool inGroup);
};

} // namespace mivo
