#include "model/catalog/rule_component_catalog.h"
#include "platform/sim/simulated_clock.h"
#include "ui/component_picker/rule_condition_variable_sections.h"
#include "variable_picker_test_support.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

namespace sections = conditionVariableSections;
using test::pickerVariable;
using Source = RuleVariableReference::Source;
using Tab = RuleConditionVariableTab;

QStringList titles(const QList<RuleAvailableVariable>& variables) {
    QStringList result;
    for (const RuleAvailableVariable& variable : variables) {
        result.append(variable.title);
    }
    return result;
}

RuleAvailableVariable uncomparable(const QString& title) {
    RuleAvailableVariable variable = pickerVariable(QStringLiteral("common.x"), title, RuleValueType::string);
    RuleValueSchema::Init init{RuleValueType::string};
    init.operators = QList<RuleValueOperator>{};
    variable.schema = RuleValueSchema(init);
    return variable;
}

TEST(ConditionVariableSectionsTest, FilterMatchesTitlesProducersCategoriesAndTypeNames) {
    const QList<RuleAvailableVariable> variables{
        pickerVariable(QStringLiteral("common.flag"), QStringLiteral("Is Charging"), RuleValueType::boolean),
        pickerVariable(QStringLiteral("common.text"), QStringLiteral("Clipboard"), RuleValueType::string),
        pickerVariable(QStringLiteral("common.list"), QStringLiteral("Tabs"), RuleValueType::stringList),
        pickerVariable(QStringLiteral("common.date"), QStringLiteral("Today"), RuleValueType::date,
                       QStringLiteral("Date & Time")),
        uncomparable(QStringLiteral("Charging Text")),
    };
    struct Case {
        QString query;
        QStringList expected;
    };
    const QList<Case> cases{
        {QString(),
         {QStringLiteral("Is Charging"), QStringLiteral("Clipboard"), QStringLiteral("Tabs"),
          QStringLiteral("Today")}},
        {QStringLiteral(" ,. "),
         {QStringLiteral("Is Charging"), QStringLiteral("Clipboard"), QStringLiteral("Tabs"),
          QStringLiteral("Today")}},
        {QStringLiteral("bool"), {QStringLiteral("Is Charging")}},
        {QStringLiteral("string"), {QStringLiteral("Clipboard"), QStringLiteral("Tabs")}},
        {QStringLiteral("list"), {QStringLiteral("Tabs")}},
        {QStringLiteral("Date & Time"), {QStringLiteral("Today")}},
        {QStringLiteral("charging"), {QStringLiteral("Is Charging")}}, // never the uncomparable one
        {QStringLiteral("common"),
         {QStringLiteral("Is Charging"), QStringLiteral("Clipboard"), QStringLiteral("Tabs"),
          QStringLiteral("Today")}},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(titles(sections::filteredVariables(variables, testCase.query)), testCase.expected)
            << testCase.query.toStdString();
    }
}

TEST(ConditionVariableSectionsTest, SectionsByTab) {
    const QUuid audio = QUuid::fromString(QStringLiteral("aaaaaaaa-0000-0000-0000-000000000001"));
    const QUuid empty = QUuid::fromString(QStringLiteral("aaaaaaaa-0000-0000-0000-000000000002"));
    RuleVariableScope scope;
    scope.commonVariables = {
        pickerVariable(QStringLiteral("common.a1"), QStringLiteral("A1"), RuleValueType::string,
                       QStringLiteral("A")),
        pickerVariable(QStringLiteral("common.a2"), QStringLiteral("A2"), RuleValueType::string,
                       QStringLiteral("A")),
        pickerVariable(QStringLiteral("common.b"), QStringLiteral("B1"), RuleValueType::string,
                       QStringLiteral("B")),
        pickerVariable(QStringLiteral("common.a3"), QStringLiteral("A3"), RuleValueType::string,
                       QStringLiteral("A")),
        pickerVariable(QStringLiteral("common.none"), QStringLiteral("Loose"), RuleValueType::string),
    };
    RuleTriggerVariableGroup triggerGroup;
    triggerGroup.producerInstanceID = audio;
    triggerGroup.title = QStringLiteral("Audio");
    triggerGroup.variables = {pickerVariable(QStringLiteral("trigger.device"), QStringLiteral("Device"),
                                             RuleValueType::string, std::nullopt, Source::trigger, audio)};
    RuleTriggerVariableGroup filteredOut;
    filteredOut.producerInstanceID = empty;
    filteredOut.title = QStringLiteral("Nothing comparable");
    filteredOut.variables = {uncomparable(QStringLiteral("Blob"))};
    scope.triggerVariableGroups = {triggerGroup, filteredOut};

    const QList<RuleConditionVariableGroup> common = sections::variableGroups(Tab::common, scope, QString());
    QStringList ids;
    QStringList sectionTitles;
    for (const RuleConditionVariableGroup& group : common) {
        ids.append(group.id);
        sectionTitles.append(group.title);
    }
    EXPECT_EQ(sectionTitles, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A"),
                                          QStringLiteral("Other")}));
    EXPECT_EQ(ids, (QStringList{QStringLiteral("common:A"), QStringLiteral("common:B"),
                                QStringLiteral("common:A"), QStringLiteral("common:Other")}));
    EXPECT_EQ(sections::sectionSymbol(QStringLiteral("Other")), QStringLiteral("square.stack.3d.up"));

    const QList<RuleConditionVariableGroup> triggers =
        sections::variableGroups(Tab::trigger, scope, QString());
    ASSERT_EQ(triggers.size(), 1); // a group with nothing to show has no section
    EXPECT_EQ(triggers[0].id, QStringLiteral("trigger:AAAAAAAA-0000-0000-0000-000000000001"));
    EXPECT_EQ(sections::sectionSymbol(triggers[0].title), QStringLiteral("speaker.wave.2"));

    EXPECT_EQ(sections::availableTabs(scope), (QList<Tab>{Tab::common, Tab::trigger}));
    scope.actionVariableGroups.append(RuleActionVariableGroup{});
    EXPECT_EQ(sections::availableTabs(scope), (QList<Tab>{Tab::common, Tab::trigger, Tab::action}));
}

TEST(ConditionVariableSectionsTest, TabsAndAnalyticsTitles) {
    EXPECT_EQ(conditionVariableTabFromRawValue(QStringLiteral("action")), Tab::action);
    EXPECT_EQ(conditionVariableTabFromRawValue(QStringLiteral("Action")), std::nullopt);
    EXPECT_EQ(sections::descriptionText(Tab::common),
              QStringLiteral("Variables available throughout the rule."));
    EXPECT_EQ(sections::descriptionText(Tab::action), std::nullopt);

    SimulatedClock clock;
    RuleComponentDefinition setCustom;
    setCustom.key = RuleComponentKey(QStringLiteral("action.variable.set-custom"));
    setCustom.kind = RuleComponentKind::action;
    setCustom.title = QStringLiteral("Set Custom Variable");
    setCustom.category.rawValue = QStringLiteral("Control");
    const RuleComponentCatalog catalog({setCustom}, clock);
    const RuleComponentCatalog none({}, clock);
    const RuleAvailableVariable custom =
        pickerVariable(QStringLiteral("action.set-custom-variable.1234.value"), QStringLiteral("My Name"),
                       RuleValueType::string, std::nullopt, Source::action, QUuid::createUuid());
    EXPECT_EQ(sections::analyticsTargetTitle(custom, &catalog), QStringLiteral("Set Custom Variable"));
    EXPECT_EQ(sections::analyticsTargetTitle(custom, &none), std::nullopt);
    EXPECT_EQ(
        sections::analyticsTargetTitle(
            pickerVariable(QStringLiteral("common.x"), QStringLiteral("Own"), RuleValueType::string), &none),
        QStringLiteral("Own"));
}

} // namespace
} // namespace mivo
