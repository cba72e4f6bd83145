#pragma once

#include "ui/controls/rule_inline_control_shell.h"

#include <optional>

namespace mivo {

class RuleInlineSymbolView;

/// The capsule of the date, time and set pickers: a symbol, the value's text and the drop-down
/// chevron, in the active colour while set or open and the inactive one otherwise.
class RuleInlinePickerButton final : public RuleInlineSelectableButton {
    Q_OBJECT
public:
    RuleInlinePickerButton(const QString& systemName, qreal symbolSize, std::function<void()> action,
                           QWidget* parent = nullptr);

    /// The text, its width (none: its own) and alignment, and whether it takes the active colour.
    void setLabel(const QString& text, bool isActive, std::optional<qreal> textWidth = std::nullopt,
                  Qt::Alignment alignment = Qt::AlignLeading);
    /// The popover is open: active chrome and an upward chevron.
    void setOpen(bool open);
    const RuleInlineTextLabel& textLabel() const { return *m_text; }
    bool labelIsActive() const { return m_labelActive; }

protected:
    bool event(QEvent* event) override;

private:
    void applyColors();

    RuleInlineSymbolView* m_symbol;
    RuleInlineTextLabel* m_text;
    RuleInlineDropdownAccessory* m_chevron;
    bool m_labelActive = false;
};

} // namespace mivo
