#pragma once

#include "widgets/theme/app_palette.h"

#include <QColor>
#include <QMarginsF>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

namespace mivo {

/// The colours of a card shell. An absent hover value keeps the value at rest; an absent border
/// is the palette's `border`, an absent hover border the label colour at 0.1, an absent
/// incomplete border the palette's `secondaryText` at 0.32 hovered and 0.24 at rest.
struct RuleNodeEditorCardShellStyle {
    QColor backgroundColor;
    QColor overlayColor;
    std::optional<QColor> hoverBackgroundColor;
    std::optional<QColor> hoverOverlayColor;
    std::optional<QColor> borderColor;
    std::optional<QColor> hoverBorderColor;
    std::optional<QColor> incompleteBorderColor;
    AppShadowStyle shadow;
    std::optional<AppShadowStyle> hoverShadow;
    /// Whether a card without an action shows its hover styles.
    bool isInteractive = false;
};

/// What a card shell draws in one state.
struct RuleNodeEditorCardShellLook {
    QColor fill;
    QColor overlay;
    QColor border;
    AppShadowStyle shadow;

    static RuleNodeEditorCardShellLook of(const RuleNodeEditorCardShellStyle& style,
                                          const AppPalette& palette, bool hovering, bool incomplete);
    bool operator==(const RuleNodeEditorCardShellLook&) const = default;
};

/// The rounded card (corner radius 12) around the node editor's items, the picker's cards, the
/// editors' cards and the settings cards: fill, overlay fill, a 1-point border and a shadow,
/// with hover and incomplete variants. The content fills the card with no padding; the card is
/// inset by the room its larger shadow needs (none for a clear shadow), since a widget cannot
/// paint outside itself. With an action the whole card is a button.
class RuleNodeEditorCardShell : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal cornerRadius = 12;

    RuleNodeEditorCardShell(RuleNodeEditorCardShellStyle style, std::function<void()> action,
                            QWidget* parent = nullptr);

    /// Takes ownership of `content` (replacing any earlier one) and lays it out over the card.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    const RuleNodeEditorCardShellStyle& style() const { return m_style; }
    void setStyle(RuleNodeEditorCardShellStyle style);
    void setAction(std::function<void()> action);

    /// Marks the card as part of an incomplete block (its border switches to the incomplete
    /// colours), as the environment's incomplete-block flag does.
    void setIncomplete(bool incomplete);
    bool isIncomplete() const;
    bool isHovering() const { return m_hovering; }
    /// What the card draws now.
    RuleNodeEditorCardShellLook look() const;

    /// The card's rectangle inside the widget.
    QRectF cardRect() const;
    /// The room left around the card for the shadows.
    static QMarginsF shadowMargins(const RuleNodeEditorCardShellStyle& style);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool hits(QPointF point) const;
    void setHovering(bool hovering);
    void placeContent();

    RuleNodeEditorCardShellStyle m_style;
    std::function<void()> m_action;
    QPointer<QWidget> m_content;
    bool m_incomplete = false;
    bool m_hovering = false;
    bool m_pressed = false;
};

} // namespace mivo
