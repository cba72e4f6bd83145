#include "ui/application_picker/rule_application_picker_views.h"

#include "widgets/environment/ui_environment.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <cmath>

namespace mivo {

QColor RuleApplicationRow::nameColor(const AppPalette& palette, bool isSelected, bool isHighlighted) {
    return isSelected || isHighlighted ? palette.primaryText : withOpacity(palette.primaryText, 0.9);
}

void RuleApplicationRow::paint(QPainter& painter, const QRectF& rect,
                               const RuleInstalledApplication& application, bool isSelected,
                               bool isHighlighted, const AppPalette& palette, const QPixmap& icon) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (isSelected || isHighlighted) {
        QPainterPath shape;
        shape.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.fillPath(shape, palette.selectionBackground);
        painter.strokePath(shape, QPen(palette.selectionBorder, 1));
    }
    const QRectF content = rect.adjusted(nodeContentPadding, 0, -nodeContentPadding, 0);
    const QRectF iconRect(content.left(), content.center().y() - 9, 18, 18);
    QPainterPath iconClip;
    iconClip.addRoundedRect(iconRect, 4, 4);
    if (!icon.isNull()) {
        painter.save();
        painter.setClipPath(iconClip);
        painter.drawPixmap(iconRect, icon, QRectF(icon.rect()));
        painter.restore();
    } else {
        painter.fillPath(iconClip, palette.controlBackground);
        painter.strokePath(iconClip, QPen(palette.border, 1));
        paintSymbol(painter, iconRect.adjusted(3.5, 3.5, -3.5, -3.5), u"app.dashed", palette.secondaryText);
    }
    qreal right = content.right();
    if (isSelected) {
        const QRectF check(right - 12, content.center().y() - 6, 12, 12);
        paintSymbol(painter, check, u"checkmark", palette.activeForeground);
        right = check.left() - 8;
    }
    const QFont font = systemFont(13, QFont::Medium);
    painter.setFont(font);
    painter.setPen(nameColor(palette, isSelected, isHighlighted));
    const QRectF nameRect(iconRect.right() + 8, rect.top(), std::max<qreal>(0, right - iconRect.right() - 8),
                          rect.height());
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(application.name, Qt::ElideRight, nameRect.width()));
    painter.restore();
}

RuleApplicationChip::RuleApplicationChip(RuleInstalledApplication application, std::function<void()> action,
                                         std::function<void()> remove, QWidget* parent)
    : QWidget(parent)
    , m_application(std::move(application))
    , m_action(std::move(action))
    , m_remove(std::move(remove)) {
    setAttribute(Qt::WA_Hover);
    setToolTip(m_application.path);
    setFixedHeight(height);
}

QSize RuleApplicationChip::sizeHint() const {
    const qreal name = QFontMetricsF(systemFont(11.5)).horizontalAdvance(m_application.name);
    return QSize(int(std::ceil(std::min<qreal>(name, 180) + 28)), height);
}

QRectF RuleApplicationChip::removeRect() const { return QRectF(width() - 8 - 8, (height - 8) / 2.0, 8, 8); }

void RuleApplicationChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette palette = appPaletteOf(this);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(shape, palette.selectionBackground);
    painter.strokePath(shape,
                       QPen(m_hovering ? palette.selectionBorder : withOpacity(palette.border, 0.22), 1));
    const QFont font = systemFont(11.5);
    painter.setFont(font);
    painter.setPen(palette.primaryText);
    const QRectF name(8, 0, std::max(0, width() - 28), height);
    painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(m_application.name, Qt::ElideRight, name.width()));
    paintSymbol(painter, removeRect(), u"xmark", withOpacity(palette.secondaryText, removeOpacity()));
}

void RuleApplicationChip::enterEvent(QEnterEvent*) {
    m_hovering = true;
    update();
}

void RuleApplicationChip::leaveEvent(QEvent*) {
    m_hovering = false;
    update();
}

void RuleApplicationChip::mousePressEvent(QMouseEvent* event) {
    event->setAccepted(event->button() == Qt::LeftButton);
}

void RuleApplicationChip::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        return;
    }
    // The remove mark's hit area reaches to the chip's trailing edge.
    const bool removes = event->position().x() >= removeRect().left() - 4;
    const std::function<void()> run = removes ? m_remove : m_action;
    if (run) {
        run();
    }
}

RuleApplicationSearchField::RuleApplicationSearchField(QString placeholder, Callbacks callbacks,
                                                       QWidget* parent)
    : QLineEdit(parent)
    , m_callbacks(std::move(callbacks)) {
    setPlaceholderText(placeholder);
    setFrame(false);
    setFont(systemFont(13.5));
    setAttribute(Qt::WA_MacShowFocusRect, false);
    QSizePolicy policy = sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    setSizePolicy(policy);
    setStyleSheet(QStringLiteral("background: transparent;"));
}

void RuleApplicationSearchField::keyPressEvent(QKeyEvent* event) {
    std::function<bool()> callback;
    switch (event->key()) {
    case Qt::Key_Up:
        callback = m_callbacks.moveUp;
        break;
    case Qt::Key_Down:
        callback = m_callbacks.moveDown;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        callback = m_callbacks.confirm;
        break;
    default:
        break;
    }
    if (callback && callback()) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void RuleApplicationSearchField::showEvent(QShowEvent* event) {
    QLineEdit::showEvent(event);
    if (m_didFocus || !window()) {
        return;
    }
    m_didFocus = true;
    QPointer<RuleApplicationSearchField> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self && self->window() && self->window()->isVisible()) {
                self->setFocus(Qt::OtherFocusReason);
            }
        },
        Qt::QueuedConnection);
}

} // namespace mivo
