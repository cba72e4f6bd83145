#pragma once

#include <QWidget>
#include <optional>

class QPainter;

namespace mivo {

/// A static ring that marks something as incomplete: a faint full track and a brighter arc, or
/// (with `dashCount`) a closed ring of even dashes.
struct AutomationIncompleteIndicatorConfiguration {
    /// Side of the square frame and diameter of the ring.
    qreal size = 12;
    /// Stroke width; none is the larger of `size` × 0.12 and 1.25.
    std::optional<qreal> lineWidth;
    /// Length of the arc as a fraction of the circle, limited to 0.18 … 0.84.
    qreal progress = 0.5;
    /// Start of the arc as a fraction of the circle.
    qreal startTrim = 0;
    qreal rotationDegrees = 0;
    qreal progressOpacity = 1;
    qreal trackOpacity = 0.25;
    /// When set, the whole ring is drawn in this many even dashes at `progressOpacity`, with no
    /// track and no arc: a bright arc over a faint track reads as a spinner, work under way,
    /// where a dashed outline reads as something not finished.
    std::optional<int> dashCount;

    /// The mark of something that won't run as it stands (a rule, a node, an action): an 8.5
    /// ring of eight even dashes, the same wherever it is shown.
    static AutomationIncompleteIndicatorConfiguration wontRunMark(qreal lineWidth = 1.15);

    qreal strokeWidth() const;
    /// Where the arc starts and ends, as fractions of the circle (the end never past 0.98).
    qreal arcStart() const { return startTrim; }
    qreal arcEnd() const;
};

/// Draws the ring of `configuration` into the `size` square at `origin` in `colour` (the
/// palette's incomplete foreground); for painted lists that have no widget per mark.
void paintAutomationIncompleteIndicator(QPainter& painter, QPointF origin,
                                        const AutomationIncompleteIndicatorConfiguration& configuration,
                                        const QColor& colour);

class AutomationIncompleteIndicator : public QWidget {
    Q_OBJECT
public:
    explicit AutomationIncompleteIndicator(AutomationIncompleteIndicatorConfiguration configuration,
                                           QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AutomationIncompleteIndicatorConfiguration m_configuration;
};

} // namespace mivo
