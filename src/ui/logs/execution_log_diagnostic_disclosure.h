#pragma once

#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

namespace mivo {

class Clock;
class ClockAnimation;
class RevealClip;

/// A "Diagnostic" toggle over the raw text a step logged. Closed when made; while open, the
/// text shows in a read-only, selectable editor that wraps and grows with its text (it never
/// scrolls), with a thin line along its leading edge. Opening and closing unroll the text and
/// turn the chevron over 0.16 s on `clock`; the editor exists only while open or closing.
class ExecutionLogDiagnosticDisclosure final : public QWidget {
    Q_OBJECT
public:
    ExecutionLogDiagnosticDisclosure(QString diagnostic, Clock& clock, QWidget* parent = nullptr);

    const QString& diagnostic() const { return m_diagnostic; }
    bool isExpanded() const { return m_isExpanded; }
    void toggleExpanded();
    /// How far open it shows: 0 closed, 1 open, between while it moves.
    qreal openFraction() const;
    /// The toggle line (tests click it).
    QWidget* toggleButton() const { return m_toggle; }
    /// The shown text, none while closed.
    QPlainTextEdit* textView() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void fitTextHeight();
    void makeText();
    void applyFraction(qreal fraction);

    QString m_diagnostic;
    bool m_isExpanded = false;
    QWidget* m_toggle = nullptr;
    RevealClip* m_clip = nullptr;
    ClockAnimation* m_opening = nullptr;
    QPointer<QPlainTextEdit> m_text;
};

} // namespace mivo
