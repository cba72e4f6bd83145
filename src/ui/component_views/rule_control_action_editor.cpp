#include "ui/component_views/rule_control_action_editor.h"

#include "model/document/rule_navigation_ordering.h"
#include "model/json/json_coding.h"
#include "widgets/theme/system_font.h"

#include <QBoxLayout>
#include <QLabel>

namespace mivo {

namespace {

const QString kTarget = QStringLiteral("targetRuleID");

} // namespace

namespace RuleControlActionEditing {

ValueBinding<QString> targetRuleBinding(const RuleInstanceBinding& instance) {
    return {[instance] {
                const RuleComponentInstance current = instance.get();
                const auto found = current.configuration.values.find(kTarget);
                if (found != current.configuration.values.end() && found->second.asString()) {
                    return *found->second.asString();
                }
                return QString();
            },
            [instance](const QString& target) {
                RuleComponentInstance next = instance.get();
                if (target.isEmpty()) {
                    next.configuration.values.erase(kTarget);
                } else {
                    next.configuration.values[kTarget] = RuleComponentValue::string(target);
                }
                instance.set(std::move(next));
            }};
}

QString verbText(const RuleComponentDefinition& definition) {
    for (const RuleComponentDescriptionSegment& segment : summarySegments(definition)) {
        if (const QString* text = segment.asText(); text && !text->trimmed().isEmpty()) {
            return text->trimmed();
        }
    }
    return localizedComponentTitle(definition);
}

QString ruleOptionTitle(const AutomationRule& rule, const std::optional<QUuid>& currentRuleID) {
    return currentRuleID && rule.id == *currentRuleID ? rule.title + QStringLiteral(" (Current)")
                                                      : rule.title;
}

QList<RuleValueMenuOption> ruleOptions(const RuleListSource& rules,
                                       const std::optional<QUuid>& currentRuleID) {
    QList<RuleValueMenuOption> options;
    if (!rules.rules || !rules.groups) {
        return options;
    }
    for (const AutomationRule& rule : RuleNavigationOrdering::orderedRules(rules.rules(), rules.groups())) {
        options.append({uuidText(rule.id), ruleOptionTitle(rule, currentRuleID)});
    }
    return options;
}

QString selectionTitle(const RuleListSource& rules, const std::optional<QUuid>& currentRuleID,
                       const QString& target) {
    const QUuid id = QUuid::fromString(target);
    if (!id.isNull()) {
        if (const std::optional<AutomationRule> rule = rules.rule(id)) {
            return ruleOptionTitle(*rule, currentRuleID);
        }
    }
    return target.isEmpty() ? QStringLiteral("Rule") : QStringLiteral("Unavailable Rule");
}

} // namespace RuleControlActionEditing

RuleControlActionEditor::RuleControlActionEditor(RuleSpecialActionEditorInputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs)) {
    m_card = addSpecialEditorCard(*this, m_inputs);

    auto* description = new QWidget;
    auto* column = new QVBoxLayout(description);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_verb = new QLabel(RuleControlActionEditing::verbText(m_inputs.definition));
    m_verb->setTextFormat(Qt::PlainText);
    m_verb->setFont(systemFont(13));
    column->addWidget(m_verb);
    m_picker = new RuleInlineEnumPicker(pickerConfiguration(),
                                        RuleControlActionEditing::targetRuleBinding(m_inputs.instance));
    column->addWidget(m_picker, 0, Qt::AlignLeading);
    m_card->setDescription(description);

    if (m_inputs.services.rules.subscribe) {
        m_inputs.services.rules.subscribe(this, [this] { refresh(); });
    }
}

RuleInlineEnumPickerConfiguration RuleControlActionEditor::pickerConfiguration() const {
    RuleInlineEnumPickerConfiguration configuration;
    configuration.title = RuleControlActionEditing::selectionTitle(
        m_inputs.services.rules, m_inputs.ruleID,
        RuleControlActionEditing::targetRuleBinding(m_inputs.instance).get());
    configuration.options = RuleControlActionEditing::ruleOptions(m_inputs.services.rules, m_inputs.ruleID);
    configuration.sizesControlToWidestOption = true;
    return configuration;
}

void RuleControlActionEditor::refresh() {
    m_card->refresh();
    m_picker->setConfiguration(pickerConfiguration());
    m_picker->refresh();
}

} // namespace mivo
