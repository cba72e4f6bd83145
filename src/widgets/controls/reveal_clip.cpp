#include "widgets/controls/reveal_clip.h"

#include <QEvent>
#include <algorithm>
#include <cmath>

namespace mivo {

RevealClip::RevealClip(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void RevealClip::setContent(QWidget* content) {
    m_content = content;
    if (content) {
        content->setParent(this);
        content->show();
    }
    placeContent();
    updateGeometry();
}

void RevealClip::setFraction(qreal fraction) {
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (fraction == m_fraction) {
        return;
    }
    m_fraction = fraction;
    updateGeometry();
}

int RevealClip::contentHeight(int width) const {
    if (!m_content) {
        return 0;
    }
    const int wanted = width > 0 && m_content->hasHeightForWidth() ? m_content->heightForWidth(width)
                                                                   : m_content->sizeHint().height();
    // As a layout would size it: within its own bounds.
    return std::clamp(wanted, m_content->minimumHeight(), m_content->maximumHeight());
}

QSize RevealClip::sizeHint() const {
    if (!m_content) {
        return QSize(0, 0);
    }
    const QSize full = m_content->sizeHint();
    return QSize(full.width(), int(std::ceil(m_fraction * contentHeight(width()))));
}

QSize RevealClip::minimumSizeHint() const {
    const QSize hint = sizeHint();
    return QSize(m_content ? m_content->minimumSizeHint().width() : 0, hint.height());
}

bool RevealClip::hasHeightForWidth() const { return m_content && m_content->hasHeightForWidth(); }

int RevealClip::heightForWidth(int width) const { return int(std::ceil(m_fraction * contentHeight(width))); }

void RevealClip::placeContent() {
    if (m_content) {
        m_content->setGeometry(0, 0, width(), contentHeight(width()));
    }
}

bool RevealClip::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Resize:
        placeContent();
        break;
    case QEvent::LayoutRequest:
        // The content's measure changed: take its new height.
        placeContent();
        updateGeometry();
        break;
    default:
        break;
    }
    return handled;
}

} // namespace mivo
