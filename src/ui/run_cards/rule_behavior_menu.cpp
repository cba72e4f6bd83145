#include "ui/run_cards/rule_behavior_menu.h"

#include "widgets/controls/native_menu_button.h"
#include "widgets/theme/app_theme_root.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QFontMetricsF>
#include <QPainter>

namespace mivo {

namespace rule_behavior_menu {

QString title(RuleStartBehavior behavior) {
    return behavior == RuleStartBehavior::askBeforeRunning ? QStringLiteral("Ask Before Running")
                                                           : QStringLiteral("Run Automatically");
}

QString title(RuleNotificationBehavior behavior) {
    return behavior == RuleNotificationBehavior::staySilent ? QStringLiteral("Stay Silent")
                                                            : QStringLiteral("Show Notifications");
}

QString symbol(RuleStartBehavior behavior) {
    return behavior == RuleStartBehavior::askBeforeRunning ? QStringLiteral("questionmark.app")
                                                           : QStringLiteral("play.square");
}

QString symbol(RuleNotificationBehavior behavior) {
    return behavior == RuleNotificationBehavior::staySilent ? QStringLiteral("bell.slash")
                                                            : QStringLiteral("bell.badge");
}

QString summary(RuleStartBehavior start, RuleNotificationBehavior notification, const QString& separator) {
    return title(start) + separator + title(notification);
}

QList<FloatingContextMenuItem> items(RuleStartBehavior start, RuleNotificationBehavior notification,
                                     std::function<void(RuleStartBehavior)> setStart,
                                     std::function<void(RuleNotificationBehavior)> setNotification) {
    auto heading = [](const char* text) {
        FloatingContextMenuItem item;
        item.title = QString::fromUtf8(text);
        item.role = FloatingContextMenuItem::Role::informational;
        item.isEnabled = false;
        return item;
    };
    auto entry = [](QString text, QString symbolName, bool selected, std::function<void()> action) {
        FloatingContextMenuItem item;
        item.title = std::move(text);
        item.systemImage = std::move(symbolName);
        item.isSelected = selected;
        item.action = std::move(action);
        return item;
    };
    QList<FloatingContextMenuItem> list{heading("Run")};
    for (const RuleStartBehavior value :
         {RuleStartBehavior::runAutomatically, RuleStartBehavior::askBeforeRunning}) {
        list.append(
            entry(title(value), symbol(value), value == start, [setStart, value] { setStart(value); }));
    }
    list.append(FloatingContextMenuItem::sharedSeparator());
    list.append(heading("Notification"));
    for (const RuleNotificationBehavior value :
         {RuleNotificationBehavior::staySilent, RuleNotificationBehavior::showNotifications}) {
        list.append(entry(title(value), symbol(value), value == notification,
                          [setNotification, value] { setNotification(value); }));
    }
    return list;
}

QSize controlSize(int width, bool showsTitle) { return showsTitle ? QSize(width, 32) : QSize(68, 32); }

} // namespace rule_behavior_menu

namespace {

/// The row the control shows: the two symbols, the summary when shown, the chevron.
class BehaviorLabel final : public QWidget {
public:
    BehaviorLabel(bool showsTitle, QWidget* parent)
        : QWidget(parent)
        , m_showsTitle(showsTitle) {}

    QStringList symbols;
    QString summary;

protected:
    void paintEvent(QPaintEvent*) override {
        const AppPalette& palette = appPaletteOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal symbolSize = 14;
        const qreal spacing = 7;
        const qreal chevronWidth = 8;
        qreal x = m_showsTitle ? 10 : 9;
        const qreal trailing = width() - 9;
        const qreal middle = height() / 2.0;
        for (const QString& name : symbols) {
            paintSymbol(painter, QRectF(x, middle - symbolSize / 2, symbolSize, symbolSize), name,
                        palette.primaryText);
            x += symbolSize + spacing;
        }
        if (m_showsTitle) {
            const QRectF text(x, 0, std::max(0.0, trailing - chevronWidth - spacing - x), height());
            painter.setFont(systemFont(12.5));
            painter.setPen(palette.primaryText);
            painter.drawText(text, Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine,
                             QFontMetricsF(painter.font()).elidedText(summary, Qt::ElideRight, text.width()));
        }
        paintSymbol(painter,
                    QRectF(trailing - chevronWidth, middle - chevronWidth / 2, chevronWidth, chevronWidth),
                    QStringLiteral("chevron.down"), palette.secondaryText);
    }

private:
    bool m_showsTitle;
};

} // namespace

RuleBehaviorMenu::RuleBehaviorMenu(ValueBinding<RuleStartBehavior> startBehavior,
                                   ValueBinding<RuleNotificationBehavior> notificationBehavior, int width,
                                   bool showsTitle, QWidget* parent)
    : QWidget(parent)
    , m_start(std::move(startBehavior))
    , m_notification(std::move(notificationBehavior))
    , m_showsTitle(showsTitle)
    , m_label(new BehaviorLabel(showsTitle, nullptr))
    , m_button(new NativeMenuButton({}, NativeMenuPresentationAnchor::cursor,
                                    NativeMenuButtonHoverRegion::none(), m_label, this)) {
    setFixedSize(rule_behavior_menu::controlSize(width, showsTitle));
    m_button->setGeometry(rect());
    refresh();
}

void RuleBehaviorMenu::refresh() {
    const RuleStartBehavior start = m_start.get();
    const RuleNotificationBehavior notification = m_notification.get();
    auto* label = static_cast<BehaviorLabel*>(m_label);
    label->symbols = {rule_behavior_menu::symbol(start), rule_behavior_menu::symbol(notification)};
    label->summary = m_showsTitle
                         ? rule_behavior_menu::summary(start, notification, QStringLiteral(" \u00B7 "))
                         : QString();
    label->update();
    setToolTip(rule_behavior_menu::summary(start, notification, QStringLiteral(", ")));
    m_button->setItems(rule_behavior_menu::items(
        start, notification,
        [this](RuleStartBehavior value) {
            m_start.set(value);
            refresh();
        },
        [this](RuleNotificationBehavior value) {
            m_notification.set(value);
            refresh();
        }));
}

QStringList RuleBehaviorMenu::symbolNames() const {
    return static_cast<const BehaviorLabel*>(m_label)->symbols + QStringList{QStringLiteral("chevron.down")};
}

QString RuleBehaviorMenu::displayedSummary() const {
    return static_cast<const BehaviorLabel*>(m_label)->summary;
}

QMenu* RuleBehaviorMenu::openMenu() { return m_button->showMenu(QPointF(width() / 2.0, height() / 2.0)); }

} // namespace mivo
