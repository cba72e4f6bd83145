#pragma once

#include "model/presentation/rule_variable_scope.h"
#include "ui/controls/text/rule_inline_variable_picker.h"
#include "ui/value_editing/rule_component_value_projections.h"
#include "widgets/controls/floating_context_menu_item.h"

#include <QWidget>
#include <optional>

class QLabel;

namespace mivo {

class Clock;
class NativeMenuButton;
class RuleInlineControlShell;
class Settings;

/// A Boolean that may also come from a Boolean variable, read from and written to one stored
/// value: a plain `boolean`, {"source": "boolean", "boolean": b} (read only), or
/// {"source": "variable", "variable": reference}; clearing the variable stores
/// {"source": "variable"}. Anything else reads as neither a Boolean nor a variable.
namespace RuleBooleanValueEditing {

/// The variable of the value, written as the variable form (none: {"source": "variable"}).
RuleVariableSelection referenceBinding(const RuleValueBinding& value);
/// None while the value holds a variable, else its Boolean (none for any other form).
std::optional<bool> currentBoolean(const RuleComponentValue& value);
/// "True", "False", then "Variable" with the scope's Boolean variables as its submenu; the
/// check mark on the current Boolean or on "Variable".
QList<FloatingContextMenuItem> menuItems(Settings& settings, const RuleVariableScope& scope,
                                         const RuleValueBinding& value);
/// "True" for true, "False" otherwise (false, or neither), as interface texts.
QString labelText(const RuleComponentValue& value);

} // namespace RuleBooleanValueEditing

/// The compact control of such a value: closed, "True" or "False" with a chevron, or the chosen
/// variable; opened, the menu above.
class RuleBooleanValueEditor final : public QWidget {
    Q_OBJECT
public:
    RuleBooleanValueEditor(Clock& clock, Settings& settings, RuleValueBinding value, RuleVariableScope scope,
                           QWidget* parent = nullptr);

    void setValue(RuleValueBinding value);
    /// Shows the stored value again.
    void refresh();

    QList<FloatingContextMenuItem> menuItems() const;
    /// The text shown while no variable is chosen; nullptr while one is.
    QLabel* textLabel() const;
    RuleInlineVariableValueLabel* variableLabel() const { return m_variableLabel; }
    NativeMenuButton* menuButton() const { return m_button; }

protected:
    bool event(QEvent* event) override;

private:
    void applyPalette();

    Clock& m_clock;
    Settings& m_settings;
    RuleValueBinding m_value;
    RuleVariableScope m_scope;
    RuleInlineControlShell* m_shell;
    QWidget* m_booleanContent;
    QLabel* m_text;
    RuleInlineVariableValueLabel* m_variableLabel = nullptr;
    NativeMenuButton* m_button;
};

} // namespace mivo
