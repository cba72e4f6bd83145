#include "widgets/controls/automation_incomplete_indicator.h"

#include "widgets/controls/control_support.h"
#include "widgets/theme/app_theme_root.h"
#include "widgets/theme/symbols.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace mivo {

AutomationIncompleteIndicatorConfiguration
AutomationIncompleteIndicatorConfiguration::wontRunMark(qreal lineWidth) {
    AutomationIncompleteIndicatorConfiguration mark;
    mark.size = 8.5;
    mark.lineWidth = lineWidth;
    mark.progressOpacity = 0.9;
    // Not busy: a dashed ring, not an arc over a track that looks like it turns.
    mark.dashCount = 8;
    return mark;
}

qreal AutomationIncompleteIndicatorConfiguration::strokeWidth() const {
    return lineWidth.value_or(qMax(size * 0.12, 1.25));
}

qreal AutomationIncompleteIndicatorConfiguration::arcEnd() const {
    return qMin(startTrim + qBound(0.18, progress, 0.84), 0.98);
}

AutomationIncompleteIndicator::AutomationIncompleteIndicator(
    AutomationIncompleteIndicatorConfiguration configuration, QWidget* parent)
    : QWidget(parent)
    , m_configuration(configuration) {
    const int side = qCeil(configuration.size);
    setFixedSize(side, side);
}

QSize AutomationIncompleteIndicator::sizeHint() const {
    const int side = qCeil(m_configuration.size);
    return {side, side};
}

void paintAutomationIncompleteIndicator(QPainter& painter, QPointF origin,
                                        const AutomationIncompleteIndicatorConfiguration& configuration,
                                        const QColor& colour) {
    const qreal width = configuration.strokeWidth();
    const qreal size = configuration.size;
    const QRectF ring = QRectF(origin, QSizeF(size, size));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    if (configuration.dashCount && *configuration.dashCount > 0) {
        // Dash and gap of equal length, measured in pen widths, so the dashes close evenly.
        const qreal period = M_PI * size / *configuration.dashCount / width;
        QPen dashes(withOpacity(colour, configuration.progressOpacity), width, Qt::CustomDashLine,
                    Qt::FlatCap);
        dashes.setDashPattern({period / 2, period / 2});
        painter.setPen(dashes);
        painter.drawEllipse(ring);
        painter.restore();
        return;
    }
    painter.setPen(QPen(withOpacity(colour, configuration.trackOpacity), width, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(ring);

    // A trimmed circle runs clockwise from the leading point of its horizontal diameter; Qt's
    // angles run counter-clockwise from the same point, in sixteenths of a degree.
    painter.translate(ring.center());
    painter.rotate(configuration.rotationDegrees);
    painter.translate(-ring.center());
    painter.setPen(
        QPen(withOpacity(colour, configuration.progressOpacity), width, Qt::SolidLine, Qt::RoundCap));
    const qreal start = configuration.arcStart();
    const qreal span = qMax(0.0, configuration.arcEnd() - start);
    painter.drawArc(ring, qRound(-start * 360 * 16), qRound(-span * 360 * 16));
    painter.restore();
}

void AutomationIncompleteIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintAutomationIncompleteIndicator(painter, QPointF(0, 0), m_configuration,
                                       appPaletteOf(this).incompleteForeground);
}

} // namespace mivo
