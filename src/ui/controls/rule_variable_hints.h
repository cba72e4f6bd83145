#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

namespace mivo {

class Clock;
class InstantTooltipAnchor;
struct AppPalette;

/// The three marks placed next to a value or title to explain the variable behind it.
enum class RuleVariableHintKind {
    /// "questionmark.circle": the variable's availability depends on something.
    availability,
    /// "exclamationmark.triangle": the variable is unavailable.
    unavailable,
    /// "info.circle": extra information.
    info,
};

QString ruleVariableHintSymbol(RuleVariableHintKind kind);
QColor ruleVariableHintColor(RuleVariableHintKind kind, const AppPalette& palette);
/// `help` without its "**" marks, for screen readers.
QString ruleVariableHintAccessibleText(const QString& help);

/// A hint mark: its symbol at `fontSize`, with `help` (bold "**" runs kept) in an instant
/// tooltip above it. Named after the types the controls place: RuleVariableAvailabilityHint,
/// RuleVariableUnavailableHint and RuleVariableInfoHint are this widget with each kind.
class RuleVariableHint final : public QWidget {
    Q_OBJECT
public:
    RuleVariableHint(Clock& clock, RuleVariableHintKind kind, QString help, qreal fontSize = 11,
                     QWidget* parent = nullptr);

    RuleVariableHintKind kind() const { return m_kind; }
    const QString& help() const { return m_help; }
    void setHint(RuleVariableHintKind kind, QString help);
    const InstantTooltipAnchor& tooltip() const { return *m_tooltip; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void apply();

    RuleVariableHintKind m_kind;
    QString m_help;
    qreal m_fontSize;
    InstantTooltipAnchor* m_tooltip;
};

/// One stroke of the inspection underline.
struct RuleInspectionUnderlineSegment {
    qreal y = 0;
    qreal left = 0;
    qreal right = 0;
    bool operator==(const RuleInspectionUnderlineSegment&) const = default;
};

/// The strokes that underline the texts of `frames`: frames whose bottoms lie less than 2 points
/// apart share a line, each line's y snapped so the stroke's edges fall on device pixels, lines
/// on the same pixel row merged. Empty for a `lineWidth` of 0 or less.
QList<RuleInspectionUnderlineSegment> ruleInspectionUnderlineSegments(QList<QRectF> frames, qreal lineWidth,
                                                                      qreal textSpacing, qreal displayScale);
/// Strokes the segments in `color` at `lineWidth`.
void paintRuleInspectionUnderline(QPainter& painter, const QList<QRectF>& frames, const QColor& color,
                                  qreal lineWidth, qreal textSpacing, qreal displayScale);
/// One rectangle per text line: non-empty rectangles grouped as the underline groups them, each
/// group's union in order of creation.
QList<QRectF> mergeRectsIntoLines(QList<QRectF> rects);

} // namespace mivo
