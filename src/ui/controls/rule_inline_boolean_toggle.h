#pragma once

#include "ui/controls/rule_inline_control_shell.h"
#include "ui/controls/value_binding.h"

namespace mivo {

/// A symbol drawn in an inline control's row, clicks passing through.
class RuleInlineSymbolView final : public QWidget {
    Q_OBJECT
public:
    RuleInlineSymbolView(QString systemName, qreal size, QWidget* parent = nullptr);
    void setSystemName(QString systemName);
    void setColor(const QColor& color);
    const QString& systemName() const { return m_systemName; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_systemName;
    qreal m_size;
    QColor m_color;
};

/// The inline checkbox of a yes-or-no parameter: a check-box symbol and the title, both in the
/// active colour. A click flips the bound value and reports a "checkbox" "toggle" change.
class RuleInlineBooleanToggle final : public RuleInlineSelectableButton {
    Q_OBJECT
public:
    RuleInlineBooleanToggle(QString title, ValueBinding<bool> isOn, QWidget* parent = nullptr);

    /// Redraws from the bound value.
    void refresh();
    void toggle();
    RuleInlineSymbolView* symbol() const { return m_symbol; }
    RuleInlineTextLabel* titleLabel() const { return m_title; }

protected:
    bool event(QEvent* event) override;

private:
    ValueBinding<bool> m_isOn;
    RuleInlineSymbolView* m_symbol;
    RuleInlineTextLabel* m_title;
};

} // namespace mivo
