#include "ui/component_views/rule_boolean_value_editor.h"

#include "model/conditions/rule_content_payload.h"
#include "model/configurations/rule_sourced_value.h"
#include "ui/controls/rule_inline_control_shell.h"
#include "widgets/controls/native_menu_button.h"
#include "widgets/controls/retire_later.h"
#include "widgets/environment/app_ui_text.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/system_font.h"

#include <QBoxLayout>
#include <QLabel>

namespace mivo {

namespace RuleBooleanValueEditing {

RuleVariableSelection referenceBinding(const RuleValueBinding& value) {
    return {
        [value] { return sourcedVariableReference(value.get()); },
        [value](const std::optional<RuleVariableReference>& reference) {
            if (reference) {
                value.set(sourcedComponentValueForEditor(*reference));
            } else {
                value.set(RuleComponentValue::dictionary(
                    {{QStringLiteral("source"), RuleComponentValue::string(QStringLiteral("variable"))}}));
            }
        }};
}

std::optional<bool> currentBoolean(const RuleComponentValue& value) {
    if (sourcedVariableReference(value)) {
        return std::nullopt;
    }
    return sourcedBoolean(value);
}

QList<FloatingContextMenuItem> menuItems(Settings& settings, const RuleVariableScope& scope,
                                         const RuleValueBinding& value) {
    const RuleComponentValue stored = value.get();
    const std::optional<bool> current = currentBoolean(stored);
    const auto check = [](bool on) {
        return on ? std::optional<QString>(QStringLiteral("checkmark")) : std::nullopt;
    };
    FloatingContextMenuItem yes;
    yes.title = QStringLiteral("True");
    yes.systemImage = check(current == true);
    yes.action = [value] {
        value.set(RuleComponentValue::boolean(true));
    };
    FloatingContextMenuItem no;
    no.title = QStringLiteral("False");
    no.systemImage = check(current == false);
    no.action = [value] {
        value.set(RuleComponentValue::boolean(false));
    };
    FloatingContextMenuItem variable;
    variable.title = QStringLiteral("Variable");
    variable.systemImage = check(sourcedVariableReference(stored).has_value());
    variable.submenuItems =
        RuleInlineVariableMenu::booleanVariableMenuItems(settings, scope, referenceBinding(value));
    return {yes, no, variable};
}

QString labelText(const RuleComponentValue& value) {
    return currentBoolean(value) == true ? appUIText(QStringLiteral("True"))
                                         : appUIText(QStringLiteral("False"));
}

} // namespace RuleBooleanValueEditing

RuleBooleanValueEditor::RuleBooleanValueEditor(Clock& clock, Settings& settings, RuleValueBinding value,
                                               RuleVariableScope scope, QWidget* parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_settings(settings)
    , m_value(std::move(value))
    , m_scope(std::move(scope)) {
    m_shell = new RuleInlineControlShell(true);
    m_shell->setFixedHeight(21);
    m_booleanContent = new QWidget;
    auto* row = new QHBoxLayout(m_booleanContent);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_text = new QLabel;
    m_text->setTextFormat(Qt::PlainText);
    m_text->setFont(systemFont(12.5, QFont::DemiBold));
    m_text->setContentsMargins(0, 0, 7, 0);
    row->addWidget(m_text);
    row->addWidget(new RuleInlineDropdownAccessory(false));
    m_shell->contentLayout()->addWidget(m_booleanContent);
    m_button = makeRuleInlineMenuButton({}, NativeMenuPresentationAnchor::controlLeading, m_shell);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refresh();
}

void RuleBooleanValueEditor::setValue(RuleValueBinding value) {
    m_value = std::move(value);
    refresh();
}

QList<FloatingContextMenuItem> RuleBooleanValueEditor::menuItems() const {
    // A choice redraws the control once the menu is gone.
    QPointer<RuleBooleanValueEditor> self(const_cast<RuleBooleanValueEditor*>(this));
    const RuleValueBinding value{m_value.get, [self, set = m_value.set](const RuleComponentValue& next) {
                                     set(next);
                                     if (self) {
                                         QMetaObject::invokeMethod(self, &RuleBooleanValueEditor::refresh,
                                                                   Qt::QueuedConnection);
                                     }
                                 }};
    return RuleBooleanValueEditing::menuItems(m_settings, m_scope, value);
}

QLabel* RuleBooleanValueEditor::textLabel() const { return m_variableLabel ? nullptr : m_text; }

void RuleBooleanValueEditor::refresh() {
    const RuleComponentValue stored = m_value.get();
    const bool holdsVariable = sourcedVariableReference(stored).has_value();
    if (holdsVariable && !m_variableLabel) {
        RuleInlineVariableLabelConfiguration configuration;
        configuration.placeholder = QStringLiteral("Boolean");
        configuration.scope = m_scope;
        configuration.supportsVariable = [](const RuleAvailableVariable& variable) {
            return variable.schema.valueType == RuleValueType::boolean;
        };
        m_variableLabel = new RuleInlineVariableValueLabel(
            m_clock, configuration, RuleBooleanValueEditing::referenceBinding(m_value), true);
        m_shell->contentLayout()->addWidget(m_variableLabel);
    } else if (!holdsVariable && m_variableLabel) {
        retireLater(std::exchange(m_variableLabel, nullptr));
    }
    if (m_variableLabel) {
        m_variableLabel->refresh();
    }
    m_booleanContent->setVisible(!holdsVariable);
    m_text->setText(RuleBooleanValueEditing::labelText(stored));
    m_button->setItems(menuItems());
    applyPalette();
    updateGeometry();
}

bool RuleBooleanValueEditor::event(QEvent* event) {
    if (event->type() == UiEnvironment::changeEventType()) {
        applyPalette();
    }
    return QWidget::event(event);
}

void RuleBooleanValueEditor::applyPalette() {
    QPalette colors = m_text->palette();
    colors.setColor(QPalette::WindowText, appPaletteOf(this).activeForeground);
    m_text->setPalette(colors);
}

} // namespace mivo
