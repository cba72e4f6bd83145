#pragma once

#include <QFrame>
#include <QPointer>

namespace mivo {

/// The popover of an inline control, the one way those present one: a top-level popup
/// (an outside click closes it and ends its input grab) with an arrow on `arrowEdge` pointing
/// at its anchor. Without a compositing manager the window is shaped to the bubble and arrow.
///
/// It closes when the anchor's dismissal generation (`UiEnvironment::ruleNodeEditorDismissalGeneration`,
/// raised by the rule editor whenever its selected node changes) changes to another value after the
/// popover was made; a popover made after the change keeps the new value. Owned by the anchor.
class RuleNodeEditorPopoverModifier final : public QFrame {
    Q_OBJECT
public:
    static constexpr qreal arrowWidth = 16;
    static constexpr qreal arrowHeight = 7;
    static constexpr qreal cornerRadius = 10;
    static constexpr int padding = 8;

    /// `arrowEdge` is the popover's edge that faces the anchor (Qt::TopEdge: below the anchor);
    /// a popover with no room on that side of its anchor opens on the other side.
    RuleNodeEditorPopoverModifier(QWidget& anchor, Qt::Edge arrowEdge, QWidget* content);

    QWidget* content() const { return m_content; }
    Qt::Edge arrowEdge() const { return m_arrowEdge; }
    bool isPresented() const { return m_presented; }
    /// Shows the popover at its anchor, or closes it; announces only changes.
    void setPresented(bool presented);
    void togglePresented() { setPresented(!m_presented); }
    /// The window's top-left corner for the anchor's current place on the screen.
    QPoint presentationOrigin() const;
    /// `origin` moved so that a popover of `size` stays inside `window` (both on the screen,
    /// global coordinates) along each axis where it fits there, else inside `screen`.
    static QPoint keptInside(QPoint origin, QSize size, Qt::Edge arrowEdge, QRect screen, QRect window);
    /// The edge that faces `anchor`: `preferred` while the popover fits on that side of it
    /// (inside the area `keptInside` keeps it in), else the opposite edge where it fits there.
    static Qt::Edge facingEdge(QRect anchor, QSize size, Qt::Edge preferred, QRect screen, QRect window);

signals:
    /// Also sent when the popup closed itself (an outside click, Escape).
    void presentedChanged(bool presented);

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    QPainterPath outline() const;
    /// Room for the arrow on the edge that faces the anchor.
    void applyMargins();
    void announce(bool presented);

    QPointer<QWidget> m_anchor;
    Qt::Edge m_preferredEdge;
    Qt::Edge m_arrowEdge;
    QWidget* m_content;
    int m_generation;
    bool m_presented = false;
    bool m_composited;
};

} // namespace mivo
