#pragma once

#include <QColor>
#include <QLineEdit>
#include <functional>
#include <optional>

namespace mivo {

/// A bare one-line text field inside an inline capsule: no frame or background, the capsule's
/// font, as wide as its text between a minimum and a maximum, plain text. Return calls `submit`
/// and ends editing. Reports focus changes.
class RuleInlineLineField final : public QLineEdit {
    Q_OBJECT
public:
    RuleInlineLineField(qreal minimumWidth, qreal maximumWidth, Qt::Alignment alignment,
                        QWidget* parent = nullptr);

    void setSubmit(std::function<void()> submit) { m_submit = std::move(submit); }
    /// The text colour.
    void setTextColor(const QColor& color);
    /// Replaces the text without announcing an edit; the cursor goes to the end while the field
    /// is being edited, else to the start.
    void showText(const QString& text);
    /// The text as drawn while the field is not being edited.
    QString shownText() const;

    QSize sizeHint() const override;
    /// As narrow as its minimum: given less than its text needs it shows the text cut with "…",
    /// rather than reaching past what holds it.
    QSize minimumSizeHint() const override;

signals:
    void focusChanged(bool focused);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    /// While not being edited a text wider than the field shows its start, cut short at its end.
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_minimumWidth;
    qreal m_maximumWidth;
    std::function<void()> m_submit;
};

} // namespace mivo
