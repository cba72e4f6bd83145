#pragma once

#include "model/configurations/rule_hotkey.h"
#include "ui/controls/value_binding.h"

#include <QList>
#include <QWidget>

namespace mivo {

/// One chip of the modifier picker.
struct RuleInlineModifierChip {
    RuleHotkey::Modifiers::Member member;
    /// The key's name ("Super").
    QString text;
    /// Tooltip and accessibility label ("Control").
    QString help;
};

/// The chips in chord order, named as `KeyCodes::modifierNames`: Ctrl, Alt, Shift, Super.
const QList<RuleInlineModifierChip>& ruleInlineModifierChips();

/// The modifier keys held during a mouse click: four toggle chips over a stored text of names
/// joined by "," in the order command, option, control, shift. Reading tolerates case, spaces,
/// repeats and unknown names; the first toggle writes the canonical text.
class RuleInlineModifierPicker final : public QWidget {
    Q_OBJECT
public:
    explicit RuleInlineModifierPicker(ValueBinding<QString> value, QWidget* parent = nullptr);

    /// Re-reads the stored text.
    void refresh();
    /// Turns the chip of `member` on or off, as a click does.
    void toggle(RuleHotkey::Modifiers::Member member);
    bool isSelected(RuleHotkey::Modifiers::Member member) const;
    /// The chosen keys' names in chord order joined by ", ", or "None".
    QString accessibilityValue() const;

private:
    ValueBinding<QString> m_value;
    RuleHotkey::Modifiers m_shown;
    QList<QWidget*> m_chips;
};

} // namespace mivo
