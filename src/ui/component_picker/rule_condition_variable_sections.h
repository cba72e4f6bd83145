#pragma once

#include "model/presentation/rule_available_variable.h"
#include "model/presentation/rule_variable_scope.h"
#include "ui/component_picker/rule_component_picker_groups.h"

#include <QList>
#include <QString>
#include <optional>

namespace mivo {

class RuleComponentCatalog;

/// The tabs of the condition variable picker.
enum class RuleConditionVariableTab { common, trigger, action };

/// "common", "trigger", "action".
QString rawValue(RuleConditionVariableTab tab);
/// The tab of a raw value; none for any other text.
std::optional<RuleConditionVariableTab> conditionVariableTabFromRawValue(const QString& raw);
/// "Common", "Trigger", "Action".
QString conditionVariableTabTitle(RuleConditionVariableTab tab);

/// One section of the variable picker's list; never empty.
struct RuleConditionVariableGroup {
    /// "common:" + category, "trigger:"/"action:" + the producer instance's upper-case UUID.
    QString id;
    QString title;
    QList<RuleAvailableVariable> variables;

    bool operator==(const RuleConditionVariableGroup&) const = default;
};

/// What the variable picker lists for a scope and a search: pure functions, rebuilt on demand.
namespace conditionVariableSections {

/// Common and Trigger, then Action when the scope has action groups.
QList<RuleConditionVariableTab> availableTabs(const RuleVariableScope& scope);
/// The variables that support an operator and, for a search that folds to something, whose
/// title, producer, category or value type name holds it; order kept.
QList<RuleAvailableVariable> filteredVariables(const QList<RuleAvailableVariable>& variables,
                                               const QString& searchText);
/// The sections of a tab: common variables by runs of equal category ("Other" without one),
/// trigger and action groups one each, left out when nothing of them is shown.
QList<RuleConditionVariableGroup> variableGroups(RuleConditionVariableTab tab, const RuleVariableScope& scope,
                                                 const QString& searchText);
/// The symbol of a section by its exact title ("square.stack.3d.up" for unknown titles).
QString sectionSymbol(const QString& title);
/// The title a row reports as its analytics target: the set-custom-variable action's for a
/// custom variable (none when the catalogue lacks it), else the variable's own.
std::optional<QString> analyticsTargetTitle(const RuleAvailableVariable& variable,
                                            const RuleComponentCatalog* catalog);
/// The line above the list; none for the Action tab.
std::optional<QString> descriptionText(RuleConditionVariableTab tab);
/// The identity of a variable's row (its reference).
QString rowID(const RuleVariableReference& reference);

} // namespace conditionVariableSections

/// A section header of the variable picker: a divider, then symbol, title, count and chevron,
/// 10 above and below, clickable over its whole area, on `inspectorBackground`.
class RuleConditionVariableSectionHeader final : public RulePickerHeaderRow {
    Q_OBJECT
public:
    RuleConditionVariableSectionHeader(Configuration configuration, QWidget* parent = nullptr);

    static int fixedHeightValue();
    QRectF labelRowRect() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    int fixedHeight() const override { return fixedHeightValue(); }
    QRectF hoverRect() const override { return rect(); }
    QRectF clickRect() const override { return rect(); }

private:
    QString m_symbol;
};

} // namespace mivo
