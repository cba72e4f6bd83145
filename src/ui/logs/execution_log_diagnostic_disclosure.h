#pragma once

#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

namespace mivo {

/// A "Diagnostic" toggle over the raw text a step logged. Closed when made; while open, the
/// text shows in a read-only, selectable editor that wraps and grows with its text (it never
/// scrolls), with a thin line along its leading edge. The editor exists only while open.
class ExecutionLogDiagnosticDisclosure final : public QWidget {
    Q_OBJECT
public:
    explicit ExecutionLogDiagnosticDisclosure(QString diagnostic, QWidget* parent = nullptr);

    const QString& diagnostic() const { return m_diagnostic; }
    bool isExpanded() const { return m_isExpanded; }
    void toggleExpanded();
    /// The toggle line (tests click it).
    QWidget* toggleButton() const { return m_toggle; }
    /// The shown text, none while closed.
    QPlainTextEdit* textView() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void fitTextHeight();

    QString m_diagnostic;
    bool m_isExpanded = false;
    QWidget* m_toggle = nullptr;
    QPointer<QPlainTextEdit> m_text;
};

} // namespace mivo
