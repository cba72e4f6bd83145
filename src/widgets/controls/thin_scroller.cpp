#include "widgets/controls/thin_scroller.h"

#include "widgets/theme/app_theme_root.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace mivo {

std::optional<QRectF> ThinScrollerMetrics::knob(QSizeF area, qreal visibleHeight, qreal offset,
                                                qreal documentHeight, qreal trailingInset) {
    const qreal scrollable = documentHeight - visibleHeight;
    if (!(scrollable > 1)) {
        return std::nullopt;
    }
    const QRectF track(area.width() - trailingInset - knobWidth, trackInset, knobWidth,
                       std::max<qreal>(0, area.height() - 2 * trackInset));
    const qreal length = std::min(
        track.height(), std::max(minimumKnobLength, visibleHeight * track.height() / documentHeight));
    const qreal progress = std::clamp(offset / scrollable, 0.0, 1.0);
    return QRectF(track.left(), track.top() + std::max<qreal>(0, track.height() - length) * progress,
                  knobWidth, length);
}

ThinScrollerKnob::ThinScrollerKnob(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    m_color = appPaletteOf(parent).label();
    m_color.setAlphaF(0.28f);
}

void ThinScrollerKnob::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawRoundedRect(QRectF(rect()), 1, 1);
}

ThinScrollerInstaller::ThinScrollerInstaller(QAbstractScrollArea& area, qreal trailingInset)
    : QObject(&area)
    , m_area(area)
    , m_knob(new ThinScrollerKnob(&area))
    , m_trailingInset(trailingInset) {
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The knob's arithmetic is in points: item views scroll by pixel, not by row.
    if (auto* view = qobject_cast<QAbstractItemView*>(&area)) {
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    }
    m_knob->hide();
    area.installEventFilter(this);
    area.viewport()->installEventFilter(this);
    QScrollBar* bar = area.verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &ThinScrollerInstaller::refresh);
    connect(bar, &QScrollBar::rangeChanged, this, &ThinScrollerInstaller::refresh);
    connect(area.horizontalScrollBar(), &QScrollBar::valueChanged, this, &ThinScrollerInstaller::refresh);
    refresh();
}

bool ThinScrollerInstaller::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) {
        refresh();
    }
    return false;
}

void ThinScrollerInstaller::refresh() {
    // Scrolling back inside a refresh would start another through valueChanged.
    if (m_refreshing) {
        return;
    }
    m_refreshing = true;
    QScrollBar* vertical = m_area.verticalScrollBar();
    QScrollBar* horizontal = m_area.horizontalScrollBar();
    if (horizontal->value() != 0) {
        horizontal->setValue(0);
    }
    // Qt's range runs to the document height less the visible height.
    const qreal visible = m_area.viewport()->height();
    const qreal document = vertical->maximum() + visible;
    std::optional<QRectF> knob = ThinScrollerMetrics::knob(QSizeF(m_area.size()), visible, vertical->value(),
                                                           document, m_trailingInset);
    if (knob) {
        const QRect frame = knob->toAlignedRect();
        if (m_knob->geometry() != frame) {
            m_knob->setGeometry(frame);
        }
        m_knob->raise();
        m_knob->show();
    } else {
        if (vertical->value() != m_verticalResetOffset && vertical->maximum() >= m_verticalResetOffset) {
            vertical->setValue(m_verticalResetOffset);
        }
        m_knob->hide();
    }
    m_refreshing = false;
}

ThinVerticalScrollArea::ThinVerticalScrollArea(QWidget* parent)
    : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    m_scroller = new ThinScrollerInstaller(*this);
}

} // namespace mivo
