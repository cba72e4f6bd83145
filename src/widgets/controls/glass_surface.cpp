#include "widgets/controls/glass_surface.h"

#include "platform/compositing_manager.h"
#include "widgets/theme/app_theme_root.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cmath>

namespace mivo {

namespace {

QColor gray(int value, qreal opacity) {
    QColor color(value, value, value);
    color.setAlphaF(float(opacity));
    return color;
}

/// The size a content widget asks for: its hint within its minimum and maximum sizes.
QSize contentSize(const QWidget* content) {
    if (!content) {
        return QSize(0, 0);
    }
    return content->sizeHint().expandedTo(content->minimumSize()).boundedTo(content->maximumSize());
}

/// Strokes `shape` inside its border: a line of `width` whose outer edge lies `inset` inside.
void strokeInside(QPainter& painter, const GlassShape& shape, qreal inset, qreal width, const QBrush& brush) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(brush, width));
    painter.drawPath(shape.path(inset + width / 2));
}

} // namespace

QPainterPath GlassShape::path(qreal inset) const {
    const QRectF inner = rect.adjusted(inset, inset, -inset, -inset);
    QPainterPath result;
    if (inner.isEmpty()) {
        return result;
    }
    const qreal radius = std::clamp(cornerRadius - inset, 0.0, std::min(inner.width(), inner.height()) / 2);
    result.addRoundedRect(inner, radius, radius);
    return result;
}

void paintGlassMaterial(QPainter& painter, const GlassShape& shape, const AppPalette& palette, bool opaque) {
    QColor fill = palette.cardBackground;
    fill.setAlphaF(opaque ? 1.0f : 0.9f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(shape.path());
}

void paintSoftShadow(QPainter& painter, const GlassShape& shape, const AppShadowStyle& shadow) {
    if (shadow.color.alpha() == 0) {
        return;
    }
    painter.save();
    QPainterPath outside;
    outside.addRect(shape.rect.adjusted(-4 * shadow.radius - 1, -4 * shadow.radius - 1, 4 * shadow.radius + 1,
                                        4 * shadow.radius + std::abs(shadow.y) + 1));
    painter.setClipPath(outside.subtracted(shape.path()), Qt::IntersectClip);
    painter.setPen(Qt::NoPen);
    // Layers spread from +radius to −radius: together they ramp from clear to the full colour
    // across the edge, as a blur does.
    const int steps = std::max(2, int(std::ceil(shadow.radius)));
    QColor layer = shadow.color;
    layer.setAlphaF(float(1 - std::pow(1 - shadow.color.alphaF(), 1.0 / steps)));
    painter.setBrush(layer);
    const GlassShape moved{shape.rect.translated(0, shadow.y), shape.cornerRadius};
    for (int i = 0; i < steps; ++i) {
        const qreal spread = shadow.radius - 2 * shadow.radius * (i + 0.5) / steps;
        painter.drawPath(moved.path(-spread));
    }
    painter.restore();
}

void paintFloatingOverlayFinish(QPainter& painter, const GlassShape& shape, const AppPalette& palette,
                                bool opaque) {
    painter.setRenderHint(QPainter::Antialiasing);
    if (!opaque) {
        paintSoftShadow(painter, shape, {gray(0, 0.1), 24, 0});
        paintSoftShadow(painter, shape, {gray(0, 0.05), 8, 0});
    }
    paintGlassMaterial(painter, shape, palette, opaque);
    strokeInside(painter, shape, 1, 0.8, gray(255, 0.75));
    QLinearGradient edge(shape.rect.topLeft(), shape.rect.bottomLeft());
    edge.setColorAt(0, gray(255, 0.72));
    edge.setColorAt(0.5, gray(255, 0.18));
    edge.setColorAt(1, gray(255, 0));
    strokeInside(painter, shape, 0, 1, edge);
}

FloatingOverlayPanelSurface::FloatingOverlayPanelSurface(qreal cornerRadius, QWidget* parent)
    : QWidget(parent)
    , m_cornerRadius(cornerRadius)
    , m_composited(compositingManagerRunning()) {
    // Only matters when the surface is a window's root; it must be set before the window exists.
    setAttribute(Qt::WA_TranslucentBackground, m_composited);
    setAttribute(Qt::WA_NoSystemBackground, m_composited);
}

void FloatingOverlayPanelSurface::setContent(QWidget* content) {
    if (m_content) {
        m_content->deleteLater();
    }
    m_content = content;
    if (content) {
        content->setParent(this);
        content->setGeometry(rect().adjusted(margin, margin, -margin, -margin));
        content->show();
    }
    updateGeometry();
}

QRectF FloatingOverlayPanelSurface::cardRect() const {
    return QRectF(rect()).adjusted(margin, margin, -margin, -margin);
}

QSize FloatingOverlayPanelSurface::sizeHint() const {
    return contentSize(m_content) + QSize(2 * margin, 2 * margin);
}

void FloatingOverlayPanelSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool opaque = isWindow() && !m_composited;
    paintFloatingOverlayFinish(painter, cardShape(), appPaletteOf(this), opaque);
}

void FloatingOverlayPanelSurface::resizeEvent(QResizeEvent*) {
    if (m_content) {
        m_content->setGeometry(cardRect().toRect());
    }
    updateMask();
}

void FloatingOverlayPanelSurface::updateMask() {
    if (!isWindow() || m_composited) {
        clearMask();
        return;
    }
    setMask(QRegion(cardShape().path().toFillPolygon().toPolygon()));
}

FloatingGlassSurface::FloatingGlassSurface(qreal cornerRadius, QWidget* parent)
    : QWidget(parent)
    , m_cornerRadius(cornerRadius) {}

void FloatingGlassSurface::setContent(QWidget* content) {
    if (m_content) {
        m_content->deleteLater();
    }
    m_content = content;
    if (content) {
        content->setParent(this);
        content->setGeometry(rect());
        content->show();
    }
    updateGeometry();
}

QSize FloatingGlassSurface::sizeHint() const { return contentSize(m_content); }

void FloatingGlassSurface::paintShadows(QPainter& painter, const QRectF& rect, qreal cornerRadius) {
    painter.setRenderHint(QPainter::Antialiasing);
    const GlassShape shape{rect, cornerRadius};
    paintSoftShadow(painter, shape, {gray(0, 0.16), 24, 14});
    paintSoftShadow(painter, shape, {gray(0, 0.07), 10, 4});
    paintSoftShadow(painter, shape, {gray(0, 0.025), 1, 1});
}

void FloatingGlassSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const GlassShape shape{QRectF(rect()), m_cornerRadius};
    paintGlassMaterial(painter, shape, appPaletteOf(this), false);
    strokeInside(painter, shape, 0, 1, gray(0, 0.07));
    strokeInside(painter, shape, 0.5, 1, gray(255, 0.78));
}

void FloatingGlassSurface::resizeEvent(QResizeEvent*) {
    if (m_content) {
        m_content->setGeometry(rect());
    }
    // The content is clipped to the rounded shape.
    setMask(QRegion(GlassShape{QRectF(rect()), m_cornerRadius}.path().toFillPolygon().toPolygon()));
}

} // namespace mivo
