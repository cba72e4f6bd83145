#pragma once

#include "widgets/controls/floating_context_menu_item.h"
#include "widgets/controls/native_menu_button.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QPainter;

namespace mivo {

struct AppPalette;

/// The measures every inline control shares.
struct RuleInlineControlMetrics {
    static constexpr qreal cornerRadius = 7;
    static constexpr int height = 21;
    static constexpr int leadingPadding = 7;
    static constexpr int trailingPadding = 7;
    static constexpr int contentSpacing = 5;
    static constexpr int accessorySide = 21;
    static constexpr qreal accessorySymbolSize = 10;
    static constexpr qreal dividerHeight = 13;
    static constexpr qreal fontSize = 12.5;
};

/// The capsule's text font: the system font at 12.5 points, semibold.
QFont ruleInlineControlFont();

/// The colours of the capsule's chrome in one state; the active look always wins.
struct RuleInlineControlChrome {
    QColor background;
    QColor hoverOverlay;
    QColor border;

    static RuleInlineControlChrome make(const AppPalette& palette, bool isActive, bool isHovering);
    /// Fills the rounded rectangle, lays the overlay over it and strokes the border inside it.
    void paint(QPainter& painter, const QRectF& rect) const;
};

/// The capsule of an inline control: its content in a row (padded 7 before and 7 after, nothing
/// after when the content ends with an accessory segment), at least `height` high, painted with
/// the chrome for `isActive` and `isHovering`, which the caller sets.
class RuleInlineControlShell : public QWidget {
    Q_OBJECT
public:
    explicit RuleInlineControlShell(bool hasTrailingAccessory = false,
                                    int height = RuleInlineControlMetrics::height, QWidget* parent = nullptr);

    /// Where the caller puts the content.
    QHBoxLayout* contentLayout() const { return m_layout; }

    bool isActive() const { return m_active; }
    bool isHovering() const { return m_hovering; }
    void setActive(bool active);
    void setHovering(bool hovering);
    void setHasTrailingAccessory(bool hasTrailingAccessory);
    RuleInlineControlChrome chrome() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QHBoxLayout* m_layout;
    bool m_active = false;
    bool m_hovering = false;
};

/// A shell that is a button: 21 high, its content spaced 5 apart, hovered while the pointer is
/// over it, running `action` on a click anywhere on it (a decorative accessory inside passes its
/// clicks on).
class RuleInlineSelectableButton : public RuleInlineControlShell {
    Q_OBJECT
public:
    RuleInlineSelectableButton(std::function<void()> action, bool hasTrailingAccessory,
                               QWidget* parent = nullptr);

    void setAction(std::function<void()> action) { m_action = std::move(action); }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_action;
    bool m_pressed = false;
};

/// The look of an accessory's symbol and background in one state.
struct RuleInlineAccessoryLook {
    QColor foreground;
    /// Clear at rest.
    QColor background;

    static RuleInlineAccessoryLook make(const AppPalette& palette, bool isHovering, bool isPressed);
};

/// The 21 by 21 symbol box at the trailing end of a capsule, behind a faint divider on its
/// leading edge. With an action it is a button with `help` as tooltip; without one it is
/// decoration, and clicks on it reach the control around it. It lights while the pointer is
/// over it, or over the hover region of the menu button it sits in.
class RuleInlineAccessoryButton : public QWidget {
    Q_OBJECT
public:
    RuleInlineAccessoryButton(QString systemName, QString help, std::function<void()> action = {},
                              QWidget* parent = nullptr);

    const QString& systemName() const { return m_systemName; }
    void setSystemName(QString systemName);
    bool isPressed() const { return m_pressed; }
    /// Its own hover or the enclosing menu button's.
    bool showsHoverLook() const;
    RuleInlineAccessoryLook look() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_systemName;
    std::function<void()> m_action;
    bool m_hovering = false;
    bool m_pressed = false;
};

/// The drop-down chevron: "chevron.up" while expanded, "chevron.down" otherwise; decoration only.
class RuleInlineDropdownAccessory final : public RuleInlineAccessoryButton {
    Q_OBJECT
public:
    explicit RuleInlineDropdownAccessory(bool isExpanded = false, QWidget* parent = nullptr);
    void setExpanded(bool isExpanded);
};

/// A menu button around `label` whose trailing 21 points light a trailing accessory of the label.
NativeMenuButton* makeRuleInlineMenuButton(QList<FloatingContextMenuItem> items,
                                           NativeMenuPresentationAnchor anchor, QWidget* label,
                                           QWidget* parent = nullptr);
/// The pull-down form of a picker, filling `host`: a shell that never lights holding `content`,
/// 7 points and the chevron, inside a menu button that opens at the leading edge and lights
/// nothing (the platform's own pull-down look).
NativeMenuButton* installRuleInlinePullDownMenu(QWidget& host, QWidget* content);
/// A bare chevron segment that opens the menu and lights wherever the pointer is over it.
NativeMenuButton* makeRuleInlineDropdownMenuButton(QList<FloatingContextMenuItem> items,
                                                   NativeMenuPresentationAnchor anchor, bool isExpanded,
                                                   QWidget* parent = nullptr);

/// One line of inline text in `color`, centred in at least `minimumWidth`; elided in the
/// middle past `maximumWidth` when one is given. Plain text only; clicks pass through.
class RuleInlineTextLabel final : public QWidget {
    Q_OBJECT
public:
    explicit RuleInlineTextLabel(QWidget* parent = nullptr);

    void setText(const QString& text);
    void setColor(const QColor& color);
    void setMinimumTextWidth(qreal width);
    void setMaximumTextWidth(std::optional<qreal> width);
    void setAlignment(Qt::Alignment alignment);
    /// Lets the text break between its words, onto more lines, where it is wider than the label
    /// (a sentence row narrower than a checkbox's title); without, it stays on one line. The
    /// control around a wrapping label lets its own height grow too (`QSizePolicy::Minimum`).
    void setWraps(bool wraps);
    bool wraps() const { return m_wraps; }
    const QString& text() const { return m_text; }
    const QColor& color() const { return m_color; }
    /// The text as drawn: cut short at its end, keeping its start, where it is wider than the
    /// maximum text width or than the label itself.
    QString shownText() const;

    QSize sizeHint() const override;
    /// Room for the text's first letter and an ellipsis: a sentence row narrower than the text
    /// squeezes the label (and the control holding it) rather than running past its edge.
    QSize minimumSizeHint() const override;
    /// The lines' height at `width` while the text wraps; at least one control's height.
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal textWidth() const;
    /// Whether the text, wrapping, takes more than one line at `width`.
    bool wrapsAt(qreal width) const;

    QString m_text;
    QColor m_color;
    qreal m_minimumWidth = 0;
    std::optional<qreal> m_maximumWidth;
    Qt::Alignment m_alignment = Qt::AlignCenter;
    bool m_wraps = false;
};

/// A menu entry for an inline picker: the check mark when selected, an empty image otherwise,
/// so titles line up.
FloatingContextMenuItem ruleInlinePickerMenuItem(QString title, bool isSelected,
                                                 std::function<void()> action);
/// A disabled entry that does nothing.
FloatingContextMenuItem ruleInlineDisabledMenuItem(QString title);

} // namespace mivo
