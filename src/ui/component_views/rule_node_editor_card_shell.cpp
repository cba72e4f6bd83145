#include "ui/component_views/rule_node_editor_card_shell.h"

#include "ui/component_views/rule_block_presentation.h"
#include "widgets/controls/glass_surface.h"
#include "widgets/environment/ui_environment.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <cmath>

namespace mivo {

RuleNodeEditorCardShellLook RuleNodeEditorCardShellLook::of(const RuleNodeEditorCardShellStyle& style,
                                                            const AppPalette& palette, bool hovering,
                                                            bool incomplete) {
    RuleNodeEditorCardShellLook look;
    look.fill = hovering && style.hoverBackgroundColor ? *style.hoverBackgroundColor : style.backgroundColor;
    look.overlay = hovering && style.hoverOverlayColor ? *style.hoverOverlayColor : style.overlayColor;
    if (incomplete) {
        look.border =
            style.incompleteBorderColor.value_or(withOpacity(palette.secondaryText, hovering ? 0.32 : 0.24));
    } else if (hovering) {
        look.border = style.hoverBorderColor.value_or(withOpacity(palette.label(), 0.1));
    } else {
        look.border = style.borderColor.value_or(palette.border);
    }
    look.shadow = hovering && style.hoverShadow ? *style.hoverShadow : style.shadow;
    return look;
}

RuleNodeEditorCardShell::RuleNodeEditorCardShell(RuleNodeEditorCardShellStyle style,
                                                 std::function<void()> action, QWidget* parent)
    : QWidget(parent)
    , m_style(std::move(style))
    , m_action(std::move(action)) {
    UiEnvironment::onChange(*this, [this] { update(); });
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    if (m_action) {
        setCursor(Qt::ArrowCursor);
    }
}

void RuleNodeEditorCardShell::setContent(QWidget* content) {
    if (m_content && m_content != content) {
        m_content->deleteLater();
    }
    m_content = content;
    if (content) {
        content->setParent(this);
        // Inside a shell not yet shown the content shows with it, laid out once at its real
        // size; showing it now would lay it out first at a default one.
        if (content->isHidden()) {
            content->show();
        }
    }
    placeContent();
    updateGeometry();
}

void RuleNodeEditorCardShell::setStyle(RuleNodeEditorCardShellStyle style) {
    m_style = std::move(style);
    placeContent();
    updateGeometry();
    update();
}

void RuleNodeEditorCardShell::setAction(std::function<void()> action) { m_action = std::move(action); }

void RuleNodeEditorCardShell::setIncomplete(bool incomplete) {
    if (m_incomplete != incomplete) {
        m_incomplete = incomplete;
        update();
    }
}

RuleNodeEditorCardShellLook RuleNodeEditorCardShell::look() const {
    return RuleNodeEditorCardShellLook::of(m_style, appPaletteOf(this), m_hovering, m_incomplete);
}

QMarginsF RuleNodeEditorCardShell::shadowMargins(const RuleNodeEditorCardShellStyle& style) {
    qreal horizontal = 0;
    qreal top = 0;
    qreal bottom = 0;
    for (const AppShadowStyle& shadow : {style.shadow, style.hoverShadow.value_or(style.shadow)}) {
        if (shadow.color.alpha() == 0) {
            continue;
        }
        horizontal = std::max(horizontal, std::ceil(shadow.radius));
        top = std::max(top, std::ceil(std::max<qreal>(0, shadow.radius - shadow.y)));
        bottom = std::max(bottom, std::ceil(shadow.radius + std::max<qreal>(0, shadow.y)));
    }
    return {horizontal, top, horizontal, bottom};
}

QRectF RuleNodeEditorCardShell::cardRect() const {
    return QRectF(rect()).marginsRemoved(shadowMargins(m_style));
}

void RuleNodeEditorCardShell::placeContent() {
    if (m_content) {
        m_content->setGeometry(cardRect().toAlignedRect());
    }
}

QSize RuleNodeEditorCardShell::sizeHint() const {
    const QMarginsF margins = shadowMargins(m_style);
    const QSize content = m_content ? m_content->sizeHint() : QSize(0, 0);
    return content.grownBy(margins.toMargins());
}

QSize RuleNodeEditorCardShell::minimumSizeHint() const {
    const QSize content = m_content ? m_content->minimumSizeHint() : QSize(0, 0);
    return content.grownBy(shadowMargins(m_style).toMargins());
}

bool RuleNodeEditorCardShell::hasHeightForWidth() const {
    return m_content && m_content->hasHeightForWidth();
}

int RuleNodeEditorCardShell::heightForWidth(int width) const {
    const QMargins margins = shadowMargins(m_style).toMargins();
    if (!m_content) {
        return margins.top() + margins.bottom();
    }
    const int inner = width - margins.left() - margins.right();
    const int height =
        m_content->hasHeightForWidth() ? m_content->heightForWidth(inner) : m_content->sizeHint().height();
    return height + margins.top() + margins.bottom();
}

namespace {

/// Paints the card's frame: its shadow, fill, overlay and border.
void paintCardFrame(QPainter& painter, const GlassShape& shape, const RuleNodeEditorCardShellLook& current) {
    painter.setRenderHint(QPainter::Antialiasing);
    paintSoftShadow(painter, shape, current.shadow);
    painter.setPen(Qt::NoPen);
    painter.setBrush(current.fill);
    painter.drawPath(shape.path());
    painter.setBrush(current.overlay);
    painter.drawPath(shape.path());
    // The content is transparent over the card, so the border drawn here shows around it.
    painter.setPen(QPen(current.border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape.path());
}

} // namespace

void RuleNodeEditorCardShell::paintEvent(QPaintEvent*) {
    // The frame's shadow layers and outlines are costly to stroke, and the frame depends on
    // nothing but the card's size and look: it is drawn once per size, look and pixel ratio,
    // and copied from then on (a list shows many cards of the same few sizes).
    const RuleNodeEditorCardShellLook current = look();
    const QRectF card = cardRect();
    const qreal ratio = devicePixelRatioF();
    const auto rgba = [](const QColor& color) {
        return QString::number(color.rgba64(), 16);
    };
    const QString key =
        QStringLiteral("mivo.cardShellFrame:%1x%2@%3:%4,%5,%6,%7:%8,%9,%10,%11:%12,%13,%14")
            .arg(width())
            .arg(height())
            .arg(ratio)
            .arg(card.x())
            .arg(card.y())
            .arg(card.width())
            .arg(card.height())
            .arg(rgba(current.fill), rgba(current.overlay), rgba(current.border), rgba(current.shadow.color))
            .arg(current.shadow.radius)
            .arg(current.shadow.y)
            .arg(cornerRadius);
    QPixmap frame;
    if (!QPixmapCache::find(key, &frame)) {
        frame = QPixmap((QSizeF(size()) * ratio).toSize());
        frame.setDevicePixelRatio(ratio);
        frame.fill(Qt::transparent);
        QPainter framePainter(&frame);
        paintCardFrame(framePainter, GlassShape{card, cornerRadius}, current);
        framePainter.end();
        QPixmapCache::insert(key, frame);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, frame);
}

void RuleNodeEditorCardShell::resizeEvent(QResizeEvent*) { placeContent(); }

bool RuleNodeEditorCardShell::event(QEvent* event) {
    // The content is placed here, not by a layout, so its size changes (a note that arrives
    // late, a sentence that wraps) end at the shell as layout requests: grow with them.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        placeContent();
    }
    return QWidget::event(event);
}

bool RuleNodeEditorCardShell::hits(QPointF point) const {
    return GlassShape{cardRect(), cornerRadius}.path().contains(point);
}

void RuleNodeEditorCardShell::setHovering(bool hovering) {
    hovering = hovering && (m_action || m_style.isInteractive);
    if (m_hovering != hovering) {
        m_hovering = hovering;
        update();
    }
}

void RuleNodeEditorCardShell::enterEvent(QEnterEvent*) { setHovering(true); }

void RuleNodeEditorCardShell::leaveEvent(QEvent*) { setHovering(false); }

void RuleNodeEditorCardShell::mousePressEvent(QMouseEvent* event) {
    if (!m_action || event->button() != Qt::LeftButton || !hits(event->position())) {
        event->ignore();
        return;
    }
    m_pressed = true;
}

void RuleNodeEditorCardShell::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_pressed || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = false;
    if (hits(event->position()) && m_action) {
        // The action may remove the card: nothing of it is touched afterwards.
        const std::function<void()> action = m_action;
        action();
    }
}

} // namespace mivo
