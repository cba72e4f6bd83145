#pragma once

#include "ui/controls/value_binding.h"

#include <QColor>
#include <QFont>
#include <QPlainTextEdit>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

namespace mivo {

class FocusDismissMonitor;
class RuleInlineControlShell;

/// How a typed string field is sized.
struct RuleInlineTypedStringSizing {
    QString placeholder;
    /// A lower bound of the width.
    std::optional<qreal> width;
    qreal minimumWidth = 58;
    /// None: the field grows without limit and never wraps.
    std::optional<qreal> maximumWidth;
    /// Without it, white space around the text does not count and Return trims it.
    bool preservesWhitespace = false;
};

/// The size of a typed string field for one text.
struct RuleInlineTypedStringMetrics {
    bool isTextPresent = false;
    qreal width = 0;
    bool wraps = false;
    /// The text view's height, at least 21.
    qreal height = 21;
    /// Centres one line in the 21-point row; 0 while wrapping.
    qreal verticalInset = 0;

    /// Measured with `font` (the control font): the text's (or the placeholder's) single-line
    /// width rounded up plus 6, within the sizing's bounds; wrapping once the text is wider than
    /// the maximum.
    static RuleInlineTypedStringMetrics measure(const QString& text,
                                                const RuleInlineTypedStringSizing& sizing, const QFont& font);
    bool operator==(const RuleInlineTypedStringMetrics&) const = default;
};

/// The text view of an inline text field, without chrome: plain text in the control font,
/// as wide as its text between the bounds, wrapping past the maximum, the placeholder painted
/// while it is empty and unfocused. Every edit goes through the binding at once; the bound text
/// is written back only when it differs, so typing never moves the caret. Return submits (trims
/// unless white space is kept, calls `onSubmit`) and ends editing; Escape ends editing keeping
/// the text; Tab and Shift-Tab move the focus.
class RuleInlineTypedStringContent : public QPlainTextEdit {
    Q_OBJECT
public:
    RuleInlineTypedStringContent(RuleInlineTypedStringSizing sizing, ValueBinding<QString> text,
                                 QWidget* parent = nullptr);

    void setOnSubmit(std::function<void()> onSubmit) { m_onSubmit = std::move(onSubmit); }
    void setTextAlignment(Qt::Alignment alignment);
    /// Replaces the computed text colour.
    void setForegroundColorOverride(std::optional<QColor> color);
    void setSizing(RuleInlineTypedStringSizing sizing);
    const RuleInlineTypedStringSizing& sizing() const { return m_sizing; }

    /// Takes the bound text when it differs from the shown one.
    void refresh();
    RuleInlineTypedStringMetrics metrics() const { return m_metrics; }
    bool isFocused() const { return m_focused; }
    /// Focuses on the next turn of the event loop.
    void requestFocus();
    bool showsPlaceholder() const;
    QColor textColor() const;
    void submit();

signals:
    void focusChanged(bool focused);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    /// The field is as tall as its lines: the wheel scrolls what holds it, never its text.
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    void textEdited();
    void relayout();
    void applyColors();

    RuleInlineTypedStringSizing m_sizing;
    ValueBinding<QString> m_text;
    std::function<void()> m_onSubmit;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    std::optional<QColor> m_foregroundOverride;
    RuleInlineTypedStringMetrics m_metrics;
    bool m_focused = false;
    bool m_writingBack = false;
};

/// What a typed string field does beyond its sizing.
struct RuleInlineTypedStringFieldOptions {
    Qt::Alignment textAlignment = Qt::AlignLeft;
    std::function<void()> onSubmit;
    /// Focus each time the field is shown.
    bool automaticallyFocuses = false;
    /// With it a clear button shows while the text is not empty.
    std::function<void()> onClear;
    bool reservesClearButtonSpace = false;
    QString clearAccessibilityLabel = QStringLiteral("Clear");
};

/// The inline control for free text: the content in a control shell that looks active while
/// editing, an optional clear button, and the analytics: a focus event when editing starts and
/// one "submit" change when it ends with another text than it began with. Every typed change
/// runs through the environment's undo grouping under this field's own key.
class RuleInlineTypedStringField final : public QWidget {
    Q_OBJECT
public:
    RuleInlineTypedStringField(RuleInlineTypedStringSizing sizing, ValueBinding<QString> text,
                               RuleInlineTypedStringFieldOptions options = {}, QWidget* parent = nullptr);
    ~RuleInlineTypedStringField() override;

    RuleInlineTypedStringContent* content() const { return m_content; }
    RuleInlineControlShell* shell() const { return m_shell; }
    QWidget* clearButton() const { return m_clearButton; }
    /// The key this field's edits are grouped under.
    QString undoGroupingKey() const;
    /// Takes the bound text (call after it changed elsewhere).
    void refresh();
    void clear();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void focusChanged(bool focused);
    void updateClearButton();

    ValueBinding<QString> m_text;
    RuleInlineTypedStringFieldOptions m_options;
    QUuid m_undoGroupingID = QUuid::createUuid();
    std::optional<QString> m_textBeforeEditing;
    RuleInlineControlShell* m_shell;
    RuleInlineTypedStringContent* m_content;
    QWidget* m_clearButton;
    QWidget* m_clearSpace;
    FocusDismissMonitor* m_dismissMonitor;
};

} // namespace mivo
