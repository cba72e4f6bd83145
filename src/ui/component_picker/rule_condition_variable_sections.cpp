#include "ui/component_picker/rule_condition_variable_sections.h"

#include "model/catalog/action_keys.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/definitions/rule_component_support_state.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace mivo {

QString rawValue(RuleConditionVariableTab tab) {
    switch (tab) {
    case RuleConditionVariableTab::common:
        return QStringLiteral("common");
    case RuleConditionVariableTab::trigger:
        return QStringLiteral("trigger");
    case RuleConditionVariableTab::action:
        return QStringLiteral("action");
    }
    return QStringLiteral("common");
}

std::optional<RuleConditionVariableTab> conditionVariableTabFromRawValue(const QString& raw) {
    for (RuleConditionVariableTab tab : {RuleConditionVariableTab::common, RuleConditionVariableTab::trigger,
                                         RuleConditionVariableTab::action}) {
        if (rawValue(tab) == raw) {
            return tab;
        }
    }
    return std::nullopt;
}

QString conditionVariableTabTitle(RuleConditionVariableTab tab) {
    switch (tab) {
    case RuleConditionVariableTab::common:
        return QStringLiteral("Common");
    case RuleConditionVariableTab::trigger:
        return QStringLiteral("Trigger");
    case RuleConditionVariableTab::action:
        return QStringLiteral("Action");
    }
    return QStringLiteral("Common");
}

namespace conditionVariableSections {

namespace {

const QString kCustomVariablePrefix = ActionKeys::customVariablePrefix;
const QString kSetCustomVariableKey = ActionKeys::variableSetCustom;

bool matches(const RuleAvailableVariable& variable, const QString& query) {
    const auto holds = [&](const QString& text) {
        return RuleComponentCatalog::foldedSearchText(text).contains(query);
    };
    return holds(variable.title) || holds(variable.producerTitle) ||
           (variable.categoryTitle && holds(*variable.categoryTitle)) ||
           holds(rawName(variable.schema.valueType));
}

QString uuidText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

template <typename Group>
void appendProducerGroups(QList<RuleConditionVariableGroup>& sections, const QList<Group>& groups,
                          const QString& prefix, const QString& searchText) {
    for (const Group& group : groups) {
        QList<RuleAvailableVariable> variables = filteredVariables(group.variables, searchText);
        if (!variables.isEmpty()) {
            sections.append({prefix + uuidText(group.producerInstanceID), group.title, std::move(variables)});
        }
    }
}

} // namespace

QList<RuleConditionVariableTab> availableTabs(const RuleVariableScope& scope) {
    QList<RuleConditionVariableTab> tabs{RuleConditionVariableTab::common, RuleConditionVariableTab::trigger};
    if (!scope.actionVariableGroups.isEmpty()) {
        tabs.append(RuleConditionVariableTab::action);
    }
    return tabs;
}

QList<RuleAvailableVariable> filteredVariables(const QList<RuleAvailableVariable>& variables,
                                               const QString& searchText) {
    const QString query = RuleComponentCatalog::foldedSearchText(searchText);
    QList<RuleAvailableVariable> result;
    for (const RuleAvailableVariable& variable : variables) {
        if (variable.schema.operators.isEmpty()) {
            continue; // a value that cannot be compared is no condition's subject
        }
        if (query.isEmpty() || matches(variable, query)) {
            result.append(variable);
        }
    }
    return result;
}

QList<RuleConditionVariableGroup> variableGroups(RuleConditionVariableTab tab, const RuleVariableScope& scope,
                                                 const QString& searchText) {
    QList<RuleConditionVariableGroup> sections;
    switch (tab) {
    case RuleConditionVariableTab::common:
        for (const RuleAvailableVariable& variable : filteredVariables(scope.commonVariables, searchText)) {
            const QString category = variable.categoryTitle.value_or(QStringLiteral("Other"));
            if (!sections.isEmpty() && sections.last().title == category) {
                sections.last().variables.append(variable);
            } else {
                sections.append({QStringLiteral("common:") + category, category, {variable}});
            }
        }
        break;
    case RuleConditionVariableTab::trigger:
        appendProducerGroups(sections, scope.triggerVariableGroups, QStringLiteral("trigger:"), searchText);
        break;
    case RuleConditionVariableTab::action:
        appendProducerGroups(sections, scope.actionVariableGroups, QStringLiteral("action:"), searchText);
        break;
    }
    return sections;
}

QString sectionSymbol(const QString& title) {
    static const QList<std::pair<QString, QString>> symbols{
        {QStringLiteral("Input"), QStringLiteral("keyboard")},
        {QStringLiteral("Date & Time"), QStringLiteral("clock")},
        {QStringLiteral("Application & Window"), QStringLiteral("macwindow")},
        {QStringLiteral("Network"), QStringLiteral("network")},
        {QStringLiteral("Audio"), QStringLiteral("speaker.wave.2")},
        {QStringLiteral("System"), QStringLiteral("gearshape")},
    };
    for (const auto& [name, symbol] : symbols) {
        if (name == title) {
            return symbol;
        }
    }
    return QStringLiteral("square.stack.3d.up");
}

std::optional<QString> analyticsTargetTitle(const RuleAvailableVariable& variable,
                                            const RuleComponentCatalog* catalog) {
    if (!variable.reference.key.startsWith(kCustomVariablePrefix)) {
        return variable.title;
    }
    const RuleComponentDefinition* definition =
        catalog ? catalog->definition(RuleComponentKey(kSetCustomVariableKey)) : nullptr;
    if (!definition) {
        return std::nullopt;
    }
    return localizedComponentTitle(*definition);
}

std::optional<QString> descriptionText(RuleConditionVariableTab tab) {
    switch (tab) {
    case RuleConditionVariableTab::common:
        return QStringLiteral("Variables available throughout the rule.");
    case RuleConditionVariableTab::trigger:
        return QStringLiteral("Variables provided by Triggers.");
    case RuleConditionVariableTab::action:
        break;
    }
    return std::nullopt;
}

QString rowID(const RuleVariableReference& reference) {
    const auto id = [](const std::optional<QUuid>& value) {
        return value ? uuidText(*value) : QString();
    };
    return variableSourceRawValue(reference.source) + QLatin1Char('|') + id(reference.producerNodeID) +
           QLatin1Char('|') + id(reference.producerInstanceID) + QLatin1Char('|') + reference.key;
}

} // namespace conditionVariableSections

RuleConditionVariableSectionHeader::RuleConditionVariableSectionHeader(Configuration configuration,
                                                                       QWidget* parent)
    : RulePickerHeaderRow(std::move(configuration), parent)
    , m_symbol(conditionVariableSections::sectionSymbol(this->configuration().title)) {
    setFixedHeight(fixedHeightValue());
}

int RuleConditionVariableSectionHeader::fixedHeightValue() {
    const qreal line = QFontMetricsF(systemFont(12, QFont::DemiBold)).height();
    return int(std::ceil(1 + 10 + std::max<qreal>(12, line) + 10));
}

QRectF RuleConditionVariableSectionHeader::labelRowRect() const {
    return QRectF(12, 11, std::max(0, width() - 24), height() - 21);
}

void RuleConditionVariableSectionHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette palette = appPaletteOf(this);
    painter.fillRect(rect(), palette.inspectorBackground);
    painter.fillRect(QRectF(0, 0, width(), 1), withOpacity(palette.secondaryText, 0.1));
    const QRectF row = labelRowRect();
    paintSymbol(painter, QRectF(row.left() + 4, row.center().y() - 6, 12, 12), m_symbol,
                withOpacity(palette.secondaryText, 0.74));
    Look look;
    look.titleOpacity = {0.74, 0.74};
    look.countOpacity = {0.48, 0.48};
    look.chevronOpacity = {0.5, 0.5};
    paintRow(painter, look);
}

} // namespace mivo
