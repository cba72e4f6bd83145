#pragma once

#include "widgets/controls/floating_context_menu_item.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <optional>

class QAction;
#include <QMenu>

namespace mivo {

/// The red of destructive menu items.
inline const QColor destructiveMenuColor = QColor(0xFF, 0x3B, 0x30);

/// Builds menus from item lists and follows their highlight: destructive top-level items are
/// red, white while highlighted, and red again once the menu closes. Each menu is built afresh
/// from the items given; every built action owns its item's action, so an open menu keeps
/// working whatever later happens to the list. Main thread.
class FloatingContextMenuMenuController final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// A new menu for `items` (stored as this controller's items), owned by `parent`. Its
    /// colours come from `parent`'s palette.
    QMenu* makeMenu(const QList<FloatingContextMenuItem>& items, QWidget* parent);

    const QList<FloatingContextMenuItem>& items() const { return m_items; }
    /// The id of the item a built action came from (separators have none).
    std::optional<QUuid> itemID(const QAction* action) const;

    /// The highlight of `menu` moved to `highlighted` (null: none).
    void menuWillHighlightItem(QMenu* menu, QAction* highlighted);
    void menuDidClose(QMenu* menu);

    /// The colour a tinted action's title and symbol are drawn in, none when untinted.
    static std::optional<QColor> tint(const QAction* action);
    /// Draws `action`'s title and symbol in `color`.
    static void tintMenuItem(QAction* action, const QColor& color);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* makeMenuItem(const FloatingContextMenuItem& item, QMenu* menu);
    void retint(QMenu* menu, QAction* highlighted);

    QList<FloatingContextMenuItem> m_items;
    QHash<const QAction*, QUuid> m_menuItemIDs;
};

/// A small borderless symbol button that opens its menu at its trailing top corner.
struct FloatingContextMenuButtonConfiguration {
    QColor foregroundColor;
    QColor backgroundColor;
    QString accessibilityLabel;
    QString symbolName;
    qreal symbolPointSize = 12;
    QFont::Weight symbolWeight = QFont::Normal;
    qreal cornerRadius = 6;
    QList<FloatingContextMenuItem> items;
};

class FloatingContextMenuButton final : public QWidget {
    Q_OBJECT
public:
    explicit FloatingContextMenuButton(FloatingContextMenuButtonConfiguration configuration,
                                       QWidget* parent = nullptr);

    void setConfiguration(FloatingContextMenuButtonConfiguration configuration);

    /// Where the menu's top-left corner goes, in the button's coordinates: 6 points inside the
    /// trailing edge and 2 points above the top.
    static QPointF menuLocation(QSizeF bounds);
    /// Opens the menu; it deletes itself once closed.
    QMenu* showMenu();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    FloatingContextMenuButtonConfiguration m_configuration;
    FloatingContextMenuMenuController m_controller;
};

/// Gives `target` a context menu: a right click (or the menu key) runs `onOpen`, then opens
/// the menu built from the items held at that moment. Every other event reaches the target
/// untouched. Lives as long as the target.
class FloatingContextMenuRegion final : public QObject {
    Q_OBJECT
public:
    FloatingContextMenuRegion(QWidget& target, QList<FloatingContextMenuItem> items,
                              std::function<void()> onOpen = {});

    void setItems(QList<FloatingContextMenuItem> items) { m_items = std::move(items); }
    void setOnOpen(std::function<void()> onOpen) { m_onOpen = std::move(onOpen); }
    /// The menu currently open, if any.
    QMenu* openMenu() const { return m_openMenu; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_target;
    QList<FloatingContextMenuItem> m_items;
    std::function<void()> m_onOpen;
    FloatingContextMenuMenuController m_controller;
    QPointer<QMenu> m_openMenu;
};

} // namespace mivo
