#pragma once

#include "model/document/rule_enumerations.h"
#include "ui/controls/value_binding.h"
#include "widgets/controls/floating_context_menu_item.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QMenu;

namespace mivo {

class NativeMenuButton;

/// What the behaviour menu shows for a pair of values.
namespace rule_behavior_menu {

QString title(RuleStartBehavior behavior);
QString title(RuleNotificationBehavior behavior);
QString symbol(RuleStartBehavior behavior);
QString symbol(RuleNotificationBehavior behavior);
/// Both entries' texts joined by `separator`.
QString summary(RuleStartBehavior start, RuleNotificationBehavior notification, const QString& separator);
/// The menu: a heading and the two start entries, a separator, a heading and the two
/// notification entries ("Stay Silent" first), the current ones selected. Choosing an entry
/// writes its value, even the current one.
QList<FloatingContextMenuItem> items(RuleStartBehavior start, RuleNotificationBehavior notification,
                                     std::function<void(RuleStartBehavior)> setStart,
                                     std::function<void(RuleNotificationBehavior)> setNotification);
/// `width` × 32 with the title shown, else 68 × 32 whatever `width` says.
QSize controlSize(int width, bool showsTitle);

} // namespace rule_behavior_menu

/// The compact control that sets whether a rule runs at once or asks first, and whether it
/// shows its run cards: two symbols, optionally the summary, and a chevron; a click anywhere
/// opens the menu at the pointer. It only edits the two bound values; it reads them again when
/// an entry is chosen and on `refresh`, which its owner calls when the values change elsewhere.
class RuleBehaviorMenu final : public QWidget {
    Q_OBJECT
public:
    RuleBehaviorMenu(ValueBinding<RuleStartBehavior> startBehavior,
                     ValueBinding<RuleNotificationBehavior> notificationBehavior, int width, bool showsTitle,
                     QWidget* parent = nullptr);

    void refresh();

    /// The symbols the label draws, in order.
    QStringList symbolNames() const;
    /// The summary the label draws; empty without the title.
    QString displayedSummary() const;
    NativeMenuButton* menuButton() const { return m_button; }
    /// Opens the menu as a click at the control's centre would.
    QMenu* openMenu();

private:
    ValueBinding<RuleStartBehavior> m_start;
    ValueBinding<RuleNotificationBehavior> m_notification;
    bool m_showsTitle;
    QWidget* m_label;
    NativeMenuButton* m_button;
};

} // namespace mivo
