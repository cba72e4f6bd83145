#pragma once

#include "widgets/theme/app_palette.h"

#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace mivo {

/// A rounded rectangle (a capsule once the radius reaches half the height) that glass is drawn in.
struct GlassShape {
    QRectF rect;
    qreal cornerRadius = 0;

    /// The outline moved `inset` points inwards.
    QPainterPath path(qreal inset = 0) const;
};

/// The glass look on X11, which has no glass material: `cardBackground` at opacity 0.9, or
/// fully opaque where no compositing manager would blend it.
void paintGlassMaterial(QPainter& painter, const GlassShape& shape, const AppPalette& palette, bool opaque);

/// A soft drop shadow of `shape` (colour, blur radius, offset down), drawn only outside the shape.
void paintSoftShadow(QPainter& painter, const GlassShape& shape, const AppShadowStyle& shadow);

/// The floating-overlay finish: the double shadow (black 0.1 at 24, black 0.05 at 8), the glass,
/// a white rim 1 point inside the outline and a top-lit edge on it. `opaque` leaves the
/// shadows out and fills the glass fully (no compositing manager).
void paintFloatingOverlayFinish(QPainter& painter, const GlassShape& shape, const AppPalette& palette,
                                bool opaque);

/// The root of a floating window: its content with the floating-overlay finish and a 40-point
/// margin on every side for the shadows. As a window of its own it is translucent where a
/// compositing manager runs; without one its margin is masked away (the window is shaped to the
/// card, which keeps its place) and the card is filled opaquely, since the clear margin would
/// show black.
class FloatingOverlayPanelSurface final : public QWidget {
    Q_OBJECT
public:
    static constexpr int margin = 40;

    explicit FloatingOverlayPanelSurface(qreal cornerRadius, QWidget* parent = nullptr);

    /// Takes ownership of `content` and places it inside the margin.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    /// The card, in the surface's coordinates.
    QRectF cardRect() const;
    GlassShape cardShape() const { return {cardRect(), m_cornerRadius}; }
    /// Whether the window was made translucent (a compositing manager ran when it was made).
    bool isComposited() const { return m_composited; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateMask();

    qreal m_cornerRadius;
    bool m_composited;
    QPointer<QWidget> m_content;
};

/// The card surface of toasts: its content on glass in a rounded rectangle, a dark hairline
/// band on the edge and a light band inside it. Its size is its content's; the three shadows
/// fall outside it, so the window that hosts it paints them into its own margin with
/// `paintShadows`.
class FloatingGlassSurface final : public QWidget {
    Q_OBJECT
public:
    explicit FloatingGlassSurface(qreal cornerRadius, QWidget* parent = nullptr);

    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    qreal cornerRadius() const { return m_cornerRadius; }

    /// The surface's three shadows around `rect` (in the painter's coordinates).
    static void paintShadows(QPainter& painter, const QRectF& rect, qreal cornerRadius);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    qreal m_cornerRadius;
    QPointer<QWidget> m_content;
};

} // namespace mivo
