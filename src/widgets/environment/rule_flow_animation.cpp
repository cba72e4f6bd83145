#include "widgets/environment/rule_flow_animation.h"

#include <QPointF>

namespace mivo {

const QEasingCurve& ruleFlowEaseOut() {
    static const QEasingCurve curve = [] {
        QEasingCurve made(QEasingCurve::BezierSpline);
        made.addCubicBezierSegment(QPointF(0.22, 1), QPointF(0.36, 1), QPointF(1, 1));
        return made;
    }();
    return curve;
}

const QEasingCurve& logToggleEaseInOut() {
    static const QEasingCurve curve = [] {
        QEasingCurve made(QEasingCurve::BezierSpline);
        made.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return made;
    }();
    return curve;
}

} // namespace mivo
