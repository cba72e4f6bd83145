#include "ui/controls/rule_variable_hints.h"

#include "widgets/controls/instant_tooltip.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/app_palette.h"
#include "widgets/theme/symbols.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace mivo {

QString ruleVariableHintSymbol(RuleVariableHintKind kind) {
    switch (kind) {
    case RuleVariableHintKind::availability:
        return QStringLiteral("questionmark.circle");
    case RuleVariableHintKind::unavailable:
        return QStringLiteral("exclamationmark.triangle");
    case RuleVariableHintKind::info:
        return QStringLiteral("info.circle");
    }
    return {};
}

QColor ruleVariableHintColor(RuleVariableHintKind kind, const AppPalette& palette) {
    return kind == RuleVariableHintKind::unavailable ? withOpacity(palette.dangerForeground, 0.68)
                                                     : withOpacity(palette.secondaryText, 0.8);
}

QString ruleVariableHintAccessibleText(const QString& help) {
    return QString(help).remove(QStringLiteral("**"));
}

RuleVariableHint::RuleVariableHint(Clock& clock, RuleVariableHintKind kind, QString help, qreal fontSize,
                                   QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_help(std::move(help))
    , m_fontSize(fontSize)
    , m_tooltip(new InstantTooltipAnchor(*this, clock, {})) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    apply();
}

void RuleVariableHint::setHint(RuleVariableHintKind kind, QString help) {
    m_kind = kind;
    m_help = std::move(help);
    apply();
    update();
}

void RuleVariableHint::apply() {
    setAccessibleName(ruleVariableHintAccessibleText(m_help));
    InstantTooltipConfiguration configuration;
    configuration.content.text = m_help;
    configuration.placement = InstantTooltipPlacement::Top;
    m_tooltip->setConfiguration(std::move(configuration));
}

QSize RuleVariableHint::sizeHint() const {
    const int side = int(std::ceil(m_fontSize * 1.2));
    return {side, side};
}

void RuleVariableHint::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = m_fontSize;
    const QRectF rect((width() - side) / 2, (height() - side) / 2, side, side);
    paintSymbol(painter, rect, ruleVariableHintSymbol(m_kind),
                ruleVariableHintColor(m_kind, appPaletteOf(this)));
}

bool RuleVariableHint::event(QEvent* event) {
    if (event->type() == UiEnvironment::changeEventType()) {
        update();
    }
    return QWidget::event(event);
}

namespace {

/// Frames sorted by bottom, grouped into lines: a frame joins the newest group whose first
/// frame's bottom lies less than 2 points from its own.
QList<QList<QRectF>> groupIntoLines(const QList<QRectF>& sorted) {
    QList<QList<QRectF>> groups;
    for (const QRectF& frame : sorted) {
        bool placed = false;
        for (qsizetype i = groups.size() - 1; i >= 0; --i) {
            if (!groups[i].isEmpty() && std::abs(groups[i].first().bottom() - frame.bottom()) < 2) {
                groups[i].append(frame);
                placed = true;
                break;
            }
        }
        if (!placed) {
            groups.append({frame});
        }
    }
    return groups;
}

/// Rounds halves away from zero.
qreal roundHalfAway(qreal value) { return std::round(value); }

} // namespace

QList<RuleInspectionUnderlineSegment> ruleInspectionUnderlineSegments(QList<QRectF> frames, qreal lineWidth,
                                                                      qreal textSpacing, qreal displayScale) {
    QList<RuleInspectionUnderlineSegment> segments;
    if (lineWidth <= 0) {
        return segments;
    }
    std::stable_sort(frames.begin(), frames.end(),
                     [](const QRectF& a, const QRectF& b) { return a.bottom() < b.bottom(); });
    const qreal s = displayScale > 0 ? displayScale : 1;
    const qreal w = lineWidth;
    for (const QList<QRectF>& group : groupIntoLines(frames)) {
        qreal left = group.first().left();
        qreal right = group.first().right();
        qreal bottom = group.first().bottom();
        for (const QRectF& frame : group) {
            left = std::min(left, frame.left());
            right = std::max(right, frame.right());
            bottom = std::max(bottom, frame.bottom());
        }
        const qreal y = (roundHalfAway(s * (bottom + textSpacing) - s * w) + s * w / 2) / s;
        bool merged = false;
        for (qsizetype i = segments.size() - 1; i >= 0; --i) {
            if (std::abs(segments[i].y - y) < 1 / s) {
                segments[i].left = std::min(segments[i].left, left);
                segments[i].right = std::max(segments[i].right, right);
                merged = true;
                break;
            }
        }
        if (!merged) {
            segments.append({y, left, right});
        }
    }
    return segments;
}

void paintRuleInspectionUnderline(QPainter& painter, const QList<QRectF>& frames, const QColor& color,
                                  qreal lineWidth, qreal textSpacing, qreal displayScale) {
    const QList<RuleInspectionUnderlineSegment> segments =
        ruleInspectionUnderlineSegments(frames, lineWidth, textSpacing, displayScale);
    if (segments.isEmpty()) {
        return;
    }
    QPainterPath path;
    for (const RuleInspectionUnderlineSegment& segment : segments) {
        path.moveTo(segment.left, segment.y);
        path.lineTo(segment.right, segment.y);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(path, QPen(color, lineWidth));
    painter.restore();
}

QList<QRectF> mergeRectsIntoLines(QList<QRectF> rects) {
    rects.removeIf([](const QRectF& rect) { return !(rect.width() > 0 && rect.height() > 0); });
    std::stable_sort(rects.begin(), rects.end(), [](const QRectF& a, const QRectF& b) {
        return a.bottom() != b.bottom() ? a.bottom() < b.bottom() : a.left() < b.left();
    });
    QList<QRectF> lines;
    for (const QList<QRectF>& group : groupIntoLines(rects)) {
        QRectF united = group.first();
        for (const QRectF& rect : group) {
            united = united.united(rect);
        }
        lines.append(united);
    }
    return lines;
}

} // namespace mivo
