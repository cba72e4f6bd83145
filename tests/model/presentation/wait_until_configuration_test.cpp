#include "model/catalog/common_variable_definitions.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/presentation/rule_available_variable.h"
#include "model/presentation/wait_until_configuration.h"
#include "model/qt_printers.h"
#include "model/test_values.h"
#include "platform/sim/simulated_clock.h"

#include <gtest/gtest.h>

using namespace mivo;
using namespace mivo::test;
using namespace Qt::StringLiterals;

namespace {

RuleComponentValue::Dictionary dictionaryOf(const char* json) { return *value(json).asDictionary(); }

RuleAvailableVariable commonVariable(const QString& key, RuleValueSchema schema) {
    RuleAvailableVariable variable;
    variable.reference.source = RuleVariableReference::Source::common;
    variable.reference.key = key;
    variable.title = key;
    variable.schema = std::move(schema);
    return variable;
}

} // namespace

TEST(WaitUntilConfigurationTest, DecodesACommonConditionWithATimeout) {
    struct Case {
        const char* values;
        std::optional<qint64> duration; ///< none: no configuration
        const char* unit;
    };
    const std::vector<Case> cases{
        {R"({"variableSource": "common", "variableKey": "common.is-weekend", "operator": "isTrue",
             "timeoutDuration": 30, "timeoutUnit": "seconds"})",
         30, "seconds"},
        {R"({"variableSource": "common", "variableKey": "common.is-weekend", "operator": "isTrue",
             "timeoutDuration": 2.5, "timeoutUnit": "minutes"})",
         0, "minutes"},
        {R"({"variableSource": "common", "variableKey": "common.is-weekend", "operator": "isTrue",
             "timeoutDuration": "30", "timeoutUnit": "minutes"})",
         0, "minutes"},
        {R"({"variableSource": "common", "variableKey": "common.is-weekend", "operator": "isTrue",
             "timeoutDuration": null, "timeoutUnit": "minutes"})",
         0, "minutes"},
        {R"({"variableSource": "common", "variableKey": "common.is-weekend", "operator": "isTrue",
             "timeoutUnit": "minutes"})",
         std::nullopt, ""},
        {R"({"variableSource": "common", "variableKey": "common.is-weekend", "operator": "isTrue",
             "timeoutDuration": 5, "timeoutUnit": "hours"})",
         std::nullopt, ""},
        {R"({"variableSource": "common", "variableKey": "common.is-weekend", "operator": "isTrue",
             "timeoutDuration": 5, "timeoutUnit": "Minutes"})",
         std::nullopt, ""},
        {R"({"variableSource": "common", "variableKey": "common.is-weekend", "operator": "equal",
             "timeoutDuration": 5, "timeoutUnit": "minutes"})",
         std::nullopt, ""},
        {R"({"variableSource": "trigger", "variableKey": "trigger.system.wake.time", "operator": "exists",
             "producerNodeID": "00000000-0000-0000-0000-000000000001",
             "producerInstanceID": "00000000-0000-0000-0000-000000000002",
             "timeoutDuration": 5, "timeoutUnit": "minutes"})",
         std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        const auto values = dictionaryOf(c.values);
        const auto decoded = RuleWaitUntilConfiguration::decode(values);
        ASSERT_EQ(decoded.has_value(), c.duration.has_value());
        EXPECT_EQ(RuleWaitUntilConfiguration::fromConfigurationValues(values), decoded);
        if (decoded) {
            EXPECT_EQ(decoded->timeoutDuration, *c.duration);
            EXPECT_EQ(decoded->timeoutValue, values.at(u"timeoutDuration"_s));
            EXPECT_EQ(timeoutUnitRawValue(decoded->timeoutUnit), QString::fromLatin1(c.unit));
            EXPECT_EQ(decoded->expression.variable.key, u"common.is-weekend"_s);
        }
    }
}

TEST(WaitUntilConfigurationTest, SelectingAVariableRewritesTheConditionAndKeepsTheTimeout) {
    SimulatedClock clock;
    RuleComponentValue::Dictionary values = dictionaryOf(
        R"({"variableSource": "trigger", "variableKey": "old", "operator": "equals", "operand": "x",
            "producerNodeID": "00000000-0000-0000-0000-000000000001", "extra": 1,
            "timeoutDuration": 5, "timeoutUnit": "seconds"})");

    const RuleValueSchema flag(
        RuleValueSchema::Init{.valueType = RuleValueType::boolean,
                              .operators = QList{RuleValueOperator::isTrue, RuleValueOperator::isFalse}});
    RuleWaitUntilConfiguration::selectVariable(commonVariable(u"common.flag"_s, flag), values, clock);
    EXPECT_EQ(values, dictionaryOf(R"({"variableSource": "common", "variableKey": "common.flag",
                                       "operator": "isTrue", "timeoutDuration": 5, "timeoutUnit": "seconds"})"));

    const RuleValueSchema bare(
        RuleValueSchema::Init{.valueType = RuleValueType::number, .operators = QList<RuleValueOperator>{}});
    values.erase(u"timeoutUnit"_s);
    RuleWaitUntilConfiguration::selectVariable(commonVariable(u"common.count"_s, bare), values, clock);
    EXPECT_EQ(values, dictionaryOf(R"({"variableSource": "common", "variableKey": "common.count",
                                       "operator": "equals", "operand": {"$number": 0}, "timeoutDuration": 5})"));
}

TEST(WaitUntilConfigurationTest, TheVariableParameterOffersTheWaitableCommonVariables) {
    const RuleParameterDefinition parameter = RuleWaitUntilConfiguration::variableParameter();
    EXPECT_EQ(parameter.id, u"variableKey"_s);
    EXPECT_EQ(parameter.title, u"Variable"_s);
    EXPECT_TRUE(parameter.isRequired);
    EXPECT_EQ(parameter.schema.display, RuleValueDisplay::menu);
    EXPECT_TRUE(parameter.schema.operators.isEmpty());
    QStringList keys;
    for (const RuleValueOption& option : parameter.schema.options) {
        keys.append(option.key);
        EXPECT_FALSE(option.title.isEmpty());
        EXPECT_EQ(option.sentenceTitle, std::nullopt);
    }
    QStringList expected;
    for (const RuleVariableDefinition& definition : waitUntilCommonVariableDefinitions()) {
        expected.append(definition.key);
    }
    EXPECT_EQ(keys, expected);
    EXPECT_FALSE(keys.contains(u"common.trigger-name"_s));
    EXPECT_FALSE(keys.isEmpty());
}

namespace {

RuleComponentCatalog waitUntilCatalog(const Clock& clock) {
    RuleComponentDefinition definition;
    definition.key = RuleComponentKey(u"action.control.wait-until"_s);
    definition.kind = RuleComponentKind::action;
    definition.category = RuleComponentCategory{u"control"_s};
    definition.title = u"Wait Until"_s;
    for (const char* id : {"operator", "timeoutDuration", "other", "timeoutUnit"}) {
        RuleParameterDefinition parameter;
        parameter.id = QString::fromLatin1(id);
        definition.parameters.append(parameter);
    }
    return RuleComponentCatalog({definition}, clock);
}

QStringList shape(const RuleComponentPresentationDescriptor& descriptor) {
    QStringList result;
    for (const RuleComponentDescriptionSegment& segment : descriptor.segments) {
        result.append(segment.asText() ? u"text:"_s + *segment.asText()
                                       : u"parameter:"_s + segment.asParameter()->id);
    }
    return result;
}

QStringList ids(const QList<RuleParameterDefinition>& parameters) {
    QStringList result;
    for (const RuleParameterDefinition& parameter : parameters) {
        result.append(parameter.id);
    }
    return result;
}

} // namespace

TEST(WaitUntilConfigurationTest, WithoutAConditionTheSentenceOffersTheVariable) {
    SimulatedClock clock;
    const RuleComponentCatalog catalog = waitUntilCatalog(clock);
    RuleComponentInstance instance;
    instance.id = QUuid::createUuid();
    instance.key = RuleComponentKey(u"action.control.wait-until"_s);

    const auto descriptor = RuleWaitUntilConfiguration::descriptionSegments(instance, catalog, clock.now());

    EXPECT_EQ(shape(descriptor),
              (QStringList{u"text:Wait until"_s, u"parameter:variableKey"_s, u"text:for up to"_s,
                           u"parameter:timeoutDuration"_s, u"parameter:timeoutUnit"_s}));
    EXPECT_EQ(ids(descriptor.parameters),
              (QStringList{u"timeoutDuration"_s, u"timeoutUnit"_s, u"variableKey"_s}));
    EXPECT_TRUE(descriptor.requiredPermissions.isEmpty());
    EXPECT_EQ(descriptor.kind, RuleComponentKind::action);
    EXPECT_EQ(descriptor.title, u"Wait Until"_s);
}

TEST(WaitUntilConfigurationTest, WithoutTheActionDefinitionTheSentenceHasNoTimeoutSlots) {
    SimulatedClock clock;
    RuleComponentDefinition trigger;
    trigger.key = RuleComponentKey(u"action.control.wait-until"_s);
    trigger.kind = RuleComponentKind::trigger;
    trigger.category = RuleComponentCategory{u"control"_s};
    trigger.title = u"Wait Until"_s;
    RuleParameterDefinition duration;
    duration.id = u"timeoutDuration"_s;
    trigger.parameters = {duration};
    RuleComponentInstance instance;
    instance.id = QUuid::createUuid();
    instance.key = RuleComponentKey(u"action.control.wait-until"_s);

    // Neither a missing definition nor one of another kind under the key gives the slots.
    for (const RuleComponentCatalog& catalog :
         {RuleComponentCatalog({}, clock), RuleComponentCatalog({trigger}, clock)}) {
        const auto descriptor =
            RuleWaitUntilConfiguration::descriptionSegments(instance, catalog, clock.now());
        EXPECT_EQ(shape(descriptor),
                  (QStringList{u"text:Wait until"_s, u"parameter:variableKey"_s, u"text:for up to"_s}));
        EXPECT_EQ(ids(descriptor.parameters), QStringList{u"variableKey"_s});
    }
}

TEST(WaitUntilConfigurationTest, AConditionStandsBetweenWaitUntilAndTheTimeout) {
    SimulatedClock clock;
    const RuleComponentCatalog catalog = waitUntilCatalog(clock);
    const RuleVariableDefinition& waitable = waitUntilCommonVariableDefinitions().first();
    RuleComponentInstance instance;
    instance.id = QUuid::createUuid();
    instance.key = RuleComponentKey(u"action.control.wait-until"_s);
    RuleWaitUntilConfiguration::selectVariable(
        RuleAvailableVariable::fromDefinition(waitable, RuleVariableReference::Source::common),
        instance.configuration.values, clock);

    const auto descriptor = RuleWaitUntilConfiguration::descriptionSegments(instance, catalog, clock.now());

    const QStringList segments = shape(descriptor);
    ASSERT_GE(segments.size(), 6);
    EXPECT_EQ(segments.first(), u"text:Wait until"_s);
    EXPECT_TRUE(segments.contains(u"parameter:variableKey"_s));
    EXPECT_TRUE(segments.contains(u"parameter:operator"_s));
    EXPECT_EQ(segments.mid(segments.size() - 3),
              (QStringList{u"text:for up to"_s, u"parameter:timeoutDuration"_s, u"parameter:timeoutUnit"_s}));
    EXPECT_EQ(ids(descriptor.parameters), (QStringList{u"variableKey"_s, u"operator"_s, u"operand"_s,
                                                       u"timeoutDuration"_s, u"timeoutUnit"_s}));
    EXPECT_EQ(descriptor.requiredPermissions, waitable.requiredPermissions);
}

TEST(WaitUntilConfigurationTest, TheConditionStandsBetweenWaitUntilAndTheTimeoutWithTheVariableAsSubject) {
    SimulatedClock clock;
    const RuleComponentCatalog catalog = waitUntilCatalog(clock);
    const QStringList timeout{u"text:for up to"_s, u"parameter:timeoutDuration"_s,
                              u"parameter:timeoutUnit"_s};
    const QList accessibility{RuleSystemPermissionRequirement::accessibility};
    struct Case {
        const char* values;
        QStringList segments; ///< before "for up to"
        QStringList parameters;
        QList<RuleSystemPermissionRequirement> permissions;
    };
    const std::vector<Case> cases{
        {R"({"variableSource": "common", "variableKey": "common.focused-window-title", "operator": "contains",
             "operand": "Report", "timeoutDuration": 5, "timeoutUnit": "seconds"})",
         {u"text:Wait until"_s, u"parameter:variableKey"_s, u"parameter:operator"_s, u"parameter:operand"_s},
         {u"variableKey"_s, u"operator"_s, u"operand"_s, u"timeoutDuration"_s, u"timeoutUnit"_s},
         accessibility},
        // An ordering operator reads "is less than"; no source words for a common variable.
        {R"({"variableSource": "common", "variableKey": "common.battery-level", "operator": "lessThan",
             "operand": 20})",
         {u"text:Wait until"_s, u"parameter:variableKey"_s, u"text:is"_s, u"parameter:operator"_s,
          u"parameter:operand"_s},
         {u"variableKey"_s, u"operator"_s, u"operand"_s, u"timeoutDuration"_s, u"timeoutUnit"_s},
         {}},
        // A variable without a readable operator: the variable, then the word "Condition".
        {R"({"variableSource": "common", "variableKey": "common.focused-window-title", "operator": "bogus"})",
         {u"text:Wait until"_s, u"parameter:variableKey"_s, u"text:Condition"_s},
         {u"timeoutDuration"_s, u"timeoutUnit"_s, u"variableKey"_s},
         accessibility},
        // A variable the catalogue does not hold can only be replaced.
        {R"({"variableSource": "common", "variableKey": "common.gone", "operator": "equals", "operand": 1})",
         {u"text:Wait until"_s, u"parameter:variableKey"_s},
         {u"timeoutDuration"_s, u"timeoutUnit"_s, u"variableKey"_s},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        RuleComponentInstance instance;
        instance.id = QUuid::createUuid();
        instance.key = RuleComponentKey(u"action.control.wait-until"_s);
        instance.configuration.values = dictionaryOf(c.values);

        const auto descriptor =
            RuleWaitUntilConfiguration::descriptionSegments(instance, catalog, clock.now());

        EXPECT_EQ(shape(descriptor), c.segments + timeout);
        EXPECT_EQ(ids(descriptor.parameters), c.parameters);
        EXPECT_EQ(descriptor.requiredPermissions, c.permissions);
        EXPECT_EQ(descriptor.kind, RuleComponentKind::action);
        EXPECT_EQ(descriptor.title, u"Wait Until"_s);
    }
}
