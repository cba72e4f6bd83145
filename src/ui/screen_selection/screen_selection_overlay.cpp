#include "ui/screen_selection/screen_selection_overlay.h"

#include "ui/screen_selection/screen_selection_geometry.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace mivo {

namespace {

const QColor dimming(12, 20, 34, 107);
const QColor selectionEdge(255, 255, 255, 230);
const QColor crosshair(90, 79, 207, 235);
const QColor cardFill(38, 36, 34, 230);
const QColor cardBorder(255, 255, 255, 31);
const QColor cardShadow(0, 0, 0, 82);
const QColor titleColour(255, 255, 255, 235);
const QColor subtitleColour(255, 255, 255, 153);
const QColor closeColour(255, 255, 255, 128);
const QColor labelFill(0, 0, 0, 199);
const QColor labelBorder(255, 255, 255, 41);
const QColor labelText(255, 255, 255, 240);

QFont sizedFont(const QFont& base, int pixels, QFont::Weight weight) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

} // namespace

ScreenSelectionOverlay::ScreenSelectionOverlay(Mode mode, Texts texts, QImage picture, bool seeThrough,
                                               QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::X11BypassWindowManagerHint)
    , m_mode(mode)
    , m_texts(std::move(texts))
    , m_picture(std::move(picture))
    , m_seeThrough(seeThrough && m_picture.isNull()) {
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    if (m_seeThrough) {
        setAttribute(Qt::WA_TranslucentBackground);
    }
    setWindowTitle(m_texts.title);
}

QRect ScreenSelectionOverlay::closeButtonRect() const {
    const ScreenSelectionCardLayout layout = screenSelectionCardLayout(size());
    return layout.close.translated(layout.card.topLeft());
}

void ScreenSelectionOverlay::dismiss() {
    m_dismissed = true;
    close();
}

void ScreenSelectionOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_picture.isNull()) {
        painter.drawImage(QRectF(rect()), m_picture);
    } else if (!m_seeThrough) {
        painter.fillRect(rect(), Qt::black);
    }
    QPainterPath dimmed;
    dimmed.setFillRule(Qt::OddEvenFill);
    dimmed.addRect(QRectF(rect()));
    if (m_mode == Mode::region && m_selection) {
        dimmed.addRect(QRectF(*m_selection));
    }
    painter.fillPath(dimmed, dimming);
    if (m_mode == Mode::region && m_selection) {
        painter.setPen(QPen(selectionEdge, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(*m_selection).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    if (m_mode == Mode::point) {
        paintPointer(painter);
    }
    paintCard(painter);
}

void ScreenSelectionOverlay::paintPointer(QPainter& painter) {
    if (!m_pointer) {
        return;
    }
    const QPointF pointer = *m_pointer;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(crosshair, 1));
    painter.drawLine(QPointF(0, pointer.y()), QPointF(width(), pointer.y()));
    painter.drawLine(QPointF(pointer.x(), 0), QPointF(pointer.x(), height()));
    painter.restore();

    const QFont font = sizedFont(QFont(QStringLiteral("monospace")), 12, QFont::DemiBold);
    const QString text = screenPointLabelText(selectedScreenPoint(pointer, QSizeF(size())));
    const QFontMetricsF metrics(font);
    const QRectF box = screenPointLabelBox(pointer, QSizeF(metrics.horizontalAdvance(text), metrics.height()),
                                           QSizeF(size()));
    painter.setPen(QPen(labelBorder, 1));
    painter.setBrush(labelFill);
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.setFont(font);
    painter.setPen(labelText);
    painter.drawText(box.adjusted(8, 5, -8, -5), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void ScreenSelectionOverlay::paintCard(QPainter& painter) {
    const ScreenSelectionCardLayout layout = screenSelectionCardLayout(size());
    const QRectF card(layout.card);
    painter.setPen(Qt::NoPen);
    painter.setBrush(cardShadow);
    painter.drawRoundedRect(card.translated(0, 8).adjusted(-2, -2, 2, 2), 14, 14);
    painter.setBrush(cardFill);
    painter.setPen(QPen(cardBorder, 1));
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);

    painter.setPen(titleColour);
    painter.setFont(sizedFont(font(), 16, QFont::DemiBold));
    painter.drawText(layout.title.translated(layout.card.topLeft()), Qt::AlignCenter, m_texts.title);
    painter.setPen(subtitleColour);
    // Fonts wider than the card was drawn for shrink the line rather than cut it.
    QFont subtitleFont = sizedFont(font(), 13, QFont::Normal);
    while (subtitleFont.pixelSize() > 9 &&
           QFontMetricsF(subtitleFont).horizontalAdvance(m_texts.subtitle) > layout.subtitle.width()) {
        subtitleFont.setPixelSize(subtitleFont.pixelSize() - 1);
    }
    painter.setFont(subtitleFont);
    painter.drawText(layout.subtitle.translated(layout.card.topLeft()), Qt::AlignCenter, m_texts.subtitle);

    // The close button: a filled circle with the cross cut out in the card's colour.
    const QRectF close(closeButtonRect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(closeColour);
    painter.drawEllipse(close.adjusted(1, 1, -1, -1));
    painter.setPen(QPen(cardFill, 1.6, Qt::SolidLine, Qt::RoundCap));
    const QPointF centre = close.center();
    constexpr double arm = 3.2;
    painter.drawLine(centre + QPointF(-arm, -arm), centre + QPointF(arm, arm));
    painter.drawLine(centre + QPointF(-arm, arm), centre + QPointF(arm, -arm));
}

void ScreenSelectionOverlay::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (closeButtonRect().contains(event->position().toPoint())) {
        emit cancelRequested();
        return;
    }
    if (m_mode == Mode::point) {
        emit pointClicked(event->position());
        return;
    }
    m_dragStart = event->position();
    m_selection.reset();
    update();
}

void ScreenSelectionOverlay::mouseMoveEvent(QMouseEvent* event) {
    if (m_mode == Mode::point) {
        m_pointer = event->position();
        update();
        return;
    }
    if (m_dragStart && event->buttons().testFlag(Qt::LeftButton)) {
        m_selection = draggedSelectionRect(*m_dragStart, event->position());
        update();
    }
}

void ScreenSelectionOverlay::mouseReleaseEvent(QMouseEvent* event) {
    if (m_mode != Mode::region || event->button() != Qt::LeftButton || !m_dragStart) {
        return;
    }
    m_dragStart.reset();
    // A click without a drag leaves the overlay up for the next drag.
    if (m_selection) {
        emit regionSelected(*m_selection);
    }
}

void ScreenSelectionOverlay::leaveEvent(QEvent*) {
    if (m_pointer) {
        m_pointer.reset();
        update();
    }
}

void ScreenSelectionOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        emit cancelRequested();
    }
    // Every other key stops here: while the overlay holds the keyboard nothing else acts on it.
}

void ScreenSelectionOverlay::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (!m_dismissed) {
        m_dismissed = true;
        emit cancelRequested();
    }
}

} // namespace mivo
