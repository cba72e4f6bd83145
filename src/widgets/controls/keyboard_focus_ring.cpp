#include "widgets/controls/keyboard_focus_ring.h"

#include "widgets/environment/ui_environment.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <algorithm>

namespace mivo {

namespace {

const char* const kRadiusProperty = "mivoFocusRingRadius";

/// The control a focused widget stands for: the outermost widget whose focus it takes.
QWidget* framedControl(QWidget* focus) {
    QWidget* control = focus;
    while (QWidget* parent = control->parentWidget()) {
        if (control->isWindow() || parent->focusProxy() != control) {
            break;
        }
        control = parent;
    }
    return control;
}

QRect ringAround(const QRect& control) {
    const int outset = KeyboardFocusRingView::kOutset;
    return control.adjusted(-outset, -outset, outset, outset);
}

QRect rectIn(const QWidget& control, const QWidget& host) {
    return {control.mapTo(&host, QPoint(0, 0)), control.size()};
}

/// Where the ring around `control` is drawn: the nearest widget above it with room for the
/// whole ring, short of its window and of the viewport of a scroll area it sits in.
QWidget* ringHost(QWidget* control) {
    QWidget* host = control->parentWidget();
    while (!host->isWindow() && host->objectName() != QLatin1String("qt_scrollarea_viewport") &&
           !host->rect().contains(ringAround(rectIn(*control, *host)))) {
        host = host->parentWidget();
    }
    return host;
}

bool movesFromKeyboard(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason;
}

} // namespace

KeyboardFocusRingView::KeyboardFocusRingView(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("keyboardFocusRing"));
}

void KeyboardFocusRingView::setRadius(qreal radius) {
    if (m_radius != radius) {
        m_radius = radius;
        update();
    }
}

void KeyboardFocusRingView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withOpacity(appPaletteOf(this).activeForeground, 0.6), 2));
    // The pen's middle one point inside the view's edge: the ring lies wholly on the view.
    const QRectF ring = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = m_radius + kOutset - 1;
    painter.drawRoundedRect(ring, radius, radius);
}

KeyboardFocusRing::KeyboardFocusRing(QObject* parent)
    : QObject(parent) {
    qApp->installEventFilter(this);
}

KeyboardFocusRing::~KeyboardFocusRing() {
    qApp->removeEventFilter(this);
    delete m_ring.data();
}

void KeyboardFocusRing::setRadius(QWidget& control, qreal radius) {
    control.setProperty(kRadiusProperty, radius);
}

bool KeyboardFocusRing::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (watched->isWidgetType()) {
            m_fromKeyboard = false;
            hideRing();
        }
        break;
    case QEvent::FocusIn:
        if (auto* widget = qobject_cast<QWidget*>(watched)) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (movesFromKeyboard(reason)) {
                m_fromKeyboard = true;
            } else if (reason == Qt::MouseFocusReason) {
                m_fromKeyboard = false;
            }
            if (m_fromKeyboard) {
                follow(widget);
            } else {
                hideRing();
            }
        }
        break;
    case QEvent::FocusOut:
        if (auto* widget = qobject_cast<QWidget*>(watched);
            widget && m_target && framedControl(widget) == m_target) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Another window or a popup taking the keys leaves the control its window's focus.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                hideRing();
            }
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // The control moved, or a widget between it and the ring did.
        if (auto* widget = qobject_cast<QWidget*>(watched);
            widget && m_target && m_ring &&
            (widget == m_target ||
             (widget->isAncestorOf(m_target) && m_ring->parentWidget()->isAncestorOf(widget)))) {
            place();
        }
        break;
    case QEvent::ZOrderChange:
    case QEvent::Show:
        if (watched == m_target) {
            place();
        }
        break;
    case QEvent::Hide:
    case QEvent::ParentChange:
        if (watched == m_target) {
            hideRing();
        }
        break;
    default:
        break;
    }
    return false;
}

void KeyboardFocusRing::follow(QWidget* focus) {
    QWidget* control = framedControl(focus);
    if (control->isWindow()) {
        hideRing();
        return;
    }
    if (control != m_target) {
        QObject::disconnect(m_targetGone);
        m_target = control;
        // A control destroyed without losing the focus first leaves no ring behind.
        m_targetGone = connect(control, &QObject::destroyed, this, [this] { hideRing(); });
    }
    QWidget* host = ringHost(control);
    if (!m_ring || m_ring->parentWidget() != host) {
        delete m_ring.data();
        m_ring = new KeyboardFocusRingView(host);
    }
    place();
}

void KeyboardFocusRing::place() {
    if (!m_target || !m_ring || !m_target->isVisible()) {
        hideRing();
        return;
    }
    const QVariant radius = m_target->property(kRadiusProperty);
    m_ring->setRadius(radius.isValid() ? radius.toReal() : std::min(6.0, m_target->height() / 2.0));
    // Where the control meets its window's edge (or a viewport's), the ring runs along it inside.
    QWidget* host = m_ring->parentWidget();
    m_ring->setGeometry(ringAround(rectIn(*m_target, *host)) & host->rect());
    m_ring->show();
    m_ring->raise();
}

void KeyboardFocusRing::hideRing() {
    if (m_ring) {
        m_ring->hide();
    }
    QObject::disconnect(m_targetGone);
    m_target = nullptr;
}

} // namespace mivo
