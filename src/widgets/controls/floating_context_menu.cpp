#include "widgets/controls/floating_context_menu.h"

#include "widgets/controls/automation_link_button.h"
#include "widgets/controls/control_support.h"
#include "widgets/controls/floating_context_menu_placement.h"
#include "widgets/theme/app_theme_root.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleOptionMenuItem>
#include <QTextDocument>
#include <QWidgetAction>

namespace mivo {

namespace {

constexpr const char* tintProperty = "mivoMenuTint";
constexpr const char* symbolProperty = "mivoMenuSymbol";

// Room a wrapping text may take downwards.
constexpr qreal unlimitedHeight = 1e6;

/// A menu title as written: QAction would take "&" for a mnemonic marker.
QString menuTitle(QString title) { return title.replace(QLatin1Char('&'), QStringLiteral("&&")); }

QFont menuFont() { return QApplication::font("QMenu"); }

std::optional<QIcon> symbolIcon(const QString& name, const QColor& color) {
    if (!symbolIconPath(name)) {
        return std::nullopt;
    }
    // Drawn at twice the size for high-density screens.
    QPixmap pixmap(32, 32);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSymbol(painter, QRectF(0, 0, 16, 16), name, color);
    painter.end();
    return QIcon(pixmap);
}

/// Draws the title (and the rest) of a tinted action in its tint: Qt has no colour per action.
class FloatingContextMenuStyle final : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        const auto* menu = qobject_cast<const QMenu*>(widget);
        if (element == CE_MenuItem && item && menu) {
            const QAction* action = menu->actionAt(option->rect.center());
            if (const auto tint = action ? FloatingContextMenuMenuController::tint(action) : std::nullopt) {
                QStyleOptionMenuItem tinted = *item;
                for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText,
                                        QPalette::HighlightedText}) {
                    tinted.palette.setColor(role, *tint);
                }
                QProxyStyle::drawControl(element, &tinted, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

QStyle* menuStyle() {
    static QStyle* style = [] {
        auto* made = new FloatingContextMenuStyle;
        made->setParent(qApp);
        return made;
    }();
    return style;
}

/// Moves a submenu beside its parent as it shows: Qt's own placement opens a third level back
/// over the first once the second has turned left at the screen's edge.
class SubmenuPlacer final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* menu = qobject_cast<QMenu*>(watched);
        // The show event comes before the window is mapped, so it appears in its place.
        if (event->type() == QEvent::Show && menu) {
            place(*menu);
        }
        return false;
    }

private:
    static void place(QMenu& menu) {
        auto* parent = qobject_cast<QMenu*>(menu.parentWidget());
        if (!parent || !parent->isVisible()) {
            return;
        }
        const QList<QAction*> rows = parent->actions();
        const auto opener = std::find_if(rows.cbegin(), rows.cend(),
                                         [&](const QAction* action) { return action->menu() == &menu; });
        const QRect row = opener == rows.cend() ? QRect() : parent->actionGeometry(*opener);
        if (row.isEmpty()) {
            return;
        }
        const QRect item(parent->mapToGlobal(row.topLeft()), row.size());
        QScreen* screen = QGuiApplication::screenAt(item.center());
        if (!screen) {
            screen = parent->screen();
        }
        QList<QRect> ancestors;
        for (auto* above = qobject_cast<QMenu*>(parent->parentWidget()); above && above->isVisible();
             above = qobject_cast<QMenu*>(above->parentWidget())) {
            ancestors.append(above->geometry());
        }
        menu.move(floatingSubmenuGeometry(screen->availableGeometry(), parent->geometry(), item, menu.size(),
                                          ancestors)
                      .topLeft());
    }
};

QObject* submenuPlacer() {
    static QObject* placer = [] {
        return new SubmenuPlacer(qApp);
    }();
    return placer;
}

QMenu* newMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    if (qobject_cast<QMenu*>(parent)) {
        menu->installEventFilter(submenuPlacer());
    }
    menu->setStyle(menuStyle());
    // Menus are windows of their own: they take their colours from the widget that opens them.
    menu->setAttribute(Qt::WA_WindowPropagation);
    if (parent) {
        menu->setPalette(parent->palette());
    }
    return menu;
}

/// Every open menu that shows `action`, and the menus it was opened from.
void closeMenusHolding(QAction* action) {
    for (QObject* object : action->associatedObjects()) {
        for (auto* menu = qobject_cast<QMenu*>(object); menu;
             menu = qobject_cast<QMenu*>(menu->parentWidget())) {
            menu->close();
        }
    }
}

/// A disabled row of secondary text.
class InformationalRow final : public QWidget {
public:
    InformationalRow(const FloatingContextMenuItem& item, QWidget* menu)
        : QWidget(menu)
        , m_title(item.title)
        , m_wraps(item.customMaximumWidth.has_value()) {
        m_font =
            systemFont(item.customFontSize.value_or(FloatingContextMenuRowLayout::informationalFontSize));
        const QFontMetricsF metrics(m_font);
        QSizeF text;
        if (const auto wrapWidth =
                FloatingContextMenuRowLayout::informationalWrapWidth(item.customMaximumWidth)) {
            text = metrics.boundingRect(QRectF(0, 0, *wrapWidth, unlimitedHeight), Qt::TextWordWrap, m_title)
                       .size();
        } else {
            text = metrics.size(Qt::TextSingleLine, m_title);
        }
        m_layout = FloatingContextMenuRowLayout::informational(text, item.customMaximumWidth);
        setFixedSize(qCeil(m_layout.container.width()), qCeil(m_layout.container.height()));
    }

    const FloatingContextMenuRowLayout& rowLayout() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(m_font);
        painter.setPen(withOpacity(palette().color(QPalette::Active, QPalette::WindowText), 0.55));
        const int flags = Qt::AlignLeft | Qt::AlignTop | (m_wraps ? Qt::TextWordWrap : Qt::TextSingleLine);
        painter.drawText(m_layout.label, flags, m_title);
    }

private:
    QString m_title;
    bool m_wraps;
    QFont m_font;
    FloatingContextMenuRowLayout m_layout;
};

/// A disabled row of dimmed text with its own check mark and symbol columns.
class UnavailableRow final : public QWidget {
public:
    UnavailableRow(const FloatingContextMenuItem& item, QWidget* menu)
        : QWidget(menu)
        , m_title(item.title)
        , m_font(menuFont()) {
        if (item.systemImage && symbolIconPath(*item.systemImage)) {
            m_symbol = *item.systemImage;
        }
        const QSizeF text = QFontMetricsF(m_font).size(Qt::TextSingleLine, m_title);
        m_layout = FloatingContextMenuRowLayout::unavailable(text, item.customMaximumWidth, item.isSelected,
                                                             m_symbol.has_value());
        setFixedSize(qCeil(m_layout.container.width()), qCeil(m_layout.container.height()));
    }

    const FloatingContextMenuRowLayout& rowLayout() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent*) override {
        const QColor color = palette().color(QPalette::Disabled, QPalette::Text);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_layout.checkMark) {
            paintSymbol(painter, *m_layout.checkMark, u"checkmark", color);
        }
        if (m_layout.symbol && m_symbol) {
            paintSymbol(painter, *m_layout.symbol, *m_symbol, color);
        }
        painter.setFont(m_font);
        painter.setPen(color);
        const QString shown =
            QFontMetricsF(m_font).elidedText(m_title, Qt::ElideRight, m_layout.label.width());
        painter.drawText(m_layout.label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }

private:
    QString m_title;
    QFont m_font;
    std::optional<QString> m_symbol;
    FloatingContextMenuRowLayout m_layout;
};

/// A row holding a link that closes the menu, then runs the item's action.
class LinkRow final : public QWidget {
public:
    LinkRow(const FloatingContextMenuItem& item, QAction* menuItem, QWidget* menu)
        : QWidget(menu) {
        const FloatingContextMenuRowLayout layout =
            FloatingContextMenuRowLayout::link(*item.customMaximumWidth);
        setFixedSize(qCeil(layout.container.width()), qCeil(layout.container.height()));
        AutomationLinkButtonConfiguration link;
        link.title = item.title;
        link.fontSize = *item.customFontSize;
        link.alignment = Qt::AlignTrailing | Qt::AlignVCenter;
        link.expandsToFillWidth = true;
        link.action = [weakMenuItem = QPointer<QAction>(menuItem), action = item.action] {
            if (weakMenuItem) {
                closeMenusHolding(weakMenuItem);
            }
            action();
        };
        auto* button = new AutomationLinkButton(std::move(link), this);
        button->setGeometry(layout.label.toRect());
    }
};

} // namespace

QMenu* FloatingContextMenuMenuController::makeMenu(const QList<FloatingContextMenuItem>& items,
                                                   QWidget* parent) {
    m_items = items;
    m_menuItemIDs.clear();
    QMenu* menu = newMenu(parent);
    for (const FloatingContextMenuItem& item : items) {
        menu->addAction(makeMenuItem(item, menu));
    }
    connect(menu, &QMenu::hovered, this,
            [this, menu](QAction* action) { menuWillHighlightItem(menu, action); });
    connect(menu, &QMenu::aboutToHide, this, [this, menu] { menuDidClose(menu); });
    // Leaving the menu clears its highlight without a signal (unless a submenu stays open).
    menu->installEventFilter(this);
    return menu;
}

QAction* FloatingContextMenuMenuController::makeMenuItem(const FloatingContextMenuItem& item, QMenu* menu) {
    using Role = FloatingContextMenuItem::Role;
    if (item.role == Role::separator) {
        auto* separator = new QAction(menu);
        separator->setSeparator(true);
        return separator;
    }
    QAction* menuItem = nullptr;
    const bool linkView =
        item.role == Role::link && item.action && item.customMaximumWidth && item.customFontSize;
    if (item.role == Role::unavailable || item.role == Role::informational || linkView) {
        auto* widgetAction = new QWidgetAction(menu);
        if (item.role == Role::unavailable) {
            widgetAction->setDefaultWidget(new UnavailableRow(item, menu));
        } else if (item.role == Role::informational) {
            widgetAction->setDefaultWidget(new InformationalRow(item, menu));
        } else {
            widgetAction->setDefaultWidget(new LinkRow(item, widgetAction, menu));
        }
        menuItem = widgetAction;
    } else {
        menuItem = new QAction(menu);
    }
    menuItem->setText(menuTitle(item.title));
    menuItem->setEnabled(item.isEnabled && item.role != Role::unavailable &&
                         item.role != Role::informational);
    menuItem->setCheckable(item.isSelected);
    menuItem->setChecked(item.isSelected);
    if (item.action && item.role != Role::link) {
        // The action lives with the menu item, whatever later happens to the item list.
        connect(menuItem, &QAction::triggered, menuItem, [action = item.action] { action(); });
    }
    m_menuItemIDs.insert(menuItem, item.id);
    if (item.role != Role::unavailable && item.systemImage) {
        if (const auto icon = symbolIcon(*item.systemImage, menu->palette().color(QPalette::Text))) {
            menuItem->setIcon(*icon);
            menuItem->setProperty(symbolProperty, *item.systemImage);
        }
    }
    if (item.submenuItems) {
        QMenu* submenu = newMenu(menu);
        for (const FloatingContextMenuItem& subitem : *item.submenuItems) {
            submenu->addAction(makeMenuItem(subitem, submenu));
        }
        menuItem->setMenu(submenu);
    }
    if (item.role == Role::destructive) {
        tintMenuItem(menuItem, destructiveMenuColor);
    }
    return menuItem;
}

std::optional<QUuid> FloatingContextMenuMenuController::itemID(const QAction* action) const {
    const auto found = m_menuItemIDs.constFind(action);
    if (found == m_menuItemIDs.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

void FloatingContextMenuMenuController::menuWillHighlightItem(QMenu* menu, QAction* highlighted) {
    retint(menu, highlighted);
}

void FloatingContextMenuMenuController::menuDidClose(QMenu* menu) { retint(menu, nullptr); }

void FloatingContextMenuMenuController::retint(QMenu* menu, QAction* highlighted) {
    for (QAction* action : menu->actions()) {
        const auto id = itemID(action);
        if (!id) {
            continue;
        }
        // Only the top-level items follow the highlight.
        const auto item =
            std::find_if(m_items.cbegin(), m_items.cend(),
                         [&](const FloatingContextMenuItem& candidate) { return candidate.id == *id; });
        if (item != m_items.cend() && item->role == FloatingContextMenuItem::Role::destructive) {
            tintMenuItem(action, action == highlighted ? QColor(Qt::white) : destructiveMenuColor);
        }
    }
}

bool FloatingContextMenuMenuController::eventFilter(QObject* watched, QEvent* event) {
    auto* menu = qobject_cast<QMenu*>(watched);
    if (menu && event->type() == QEvent::Leave) {
        QAction* active = menu->activeAction();
        const bool submenuOpen = active && active->menu() && active->menu()->isVisible();
        retint(menu, submenuOpen ? active : nullptr);
    }
    return false;
}

std::optional<QColor> FloatingContextMenuMenuController::tint(const QAction* action) {
    const QVariant value = action->property(tintProperty);
    if (!value.isValid()) {
        return std::nullopt;
    }
    return value.value<QColor>();
}

void FloatingContextMenuMenuController::tintMenuItem(QAction* action, const QColor& color) {
    if (tint(action) == color) {
        return;
    }
    action->setProperty(tintProperty, color);
    const QVariant symbol = action->property(symbolProperty);
    if (symbol.isValid()) {
        if (const auto icon = symbolIcon(symbol.toString(), color)) {
            action->setIcon(*icon);
        }
    }
    for (QObject* object : action->associatedObjects()) {
        if (auto* widget = qobject_cast<QWidget*>(object)) {
            widget->update();
        }
    }
}

FloatingContextMenuButton::FloatingContextMenuButton(FloatingContextMenuButtonConfiguration configuration,
                                                     QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setConfiguration(std::move(configuration));
}

void FloatingContextMenuButton::setConfiguration(FloatingContextMenuButtonConfiguration configuration) {
    m_configuration = std::move(configuration);
    setAccessibleName(m_configuration.accessibilityLabel);
    setToolTip(m_configuration.accessibilityLabel.isEmpty()
                   ? QString()
                   : Qt::convertFromPlainText(m_configuration.accessibilityLabel));
    updateGeometry();
    update();
}

QPointF FloatingContextMenuButton::menuLocation(QSizeF bounds) { return {bounds.width() - 6, -2}; }

QMenu* FloatingContextMenuButton::showMenu() {
    QMenu* menu = m_controller.makeMenu(m_configuration.items, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(mapToGlobal(menuLocation(size()).toPoint()));
    return menu;
}

QSize FloatingContextMenuButton::sizeHint() const {
    const int side = qCeil(m_configuration.symbolPointSize + 8);
    return {side, side};
}

void FloatingContextMenuButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    const QRectF frame(rect());
    shape.addRoundedRect(frame, m_configuration.cornerRadius, m_configuration.cornerRadius);
    painter.fillPath(shape, m_configuration.backgroundColor);
    const qreal side = m_configuration.symbolPointSize;
    paintSymbol(painter, QRectF(frame.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                m_configuration.symbolName, m_configuration.foregroundColor);
}

void FloatingContextMenuButton::mousePressEvent(QMouseEvent*) { showMenu(); }

FloatingContextMenuRegion::FloatingContextMenuRegion(QWidget& target, QList<FloatingContextMenuItem> items,
                                                     std::function<void()> onOpen)
    : QObject(&target)
    , m_target(target)
    , m_items(std::move(items))
    , m_onOpen(std::move(onOpen)) {
    m_target.setContextMenuPolicy(Qt::DefaultContextMenu);
    m_target.installEventFilter(this);
}

bool FloatingContextMenuRegion::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &m_target || event->type() != QEvent::ContextMenu) {
        return false;
    }
    if (m_onOpen) {
        m_onOpen();
    }
    QMenu* menu = m_controller.makeMenu(m_items, &m_target);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
    m_openMenu = menu;
    return true;
}

} // namespace mivo
