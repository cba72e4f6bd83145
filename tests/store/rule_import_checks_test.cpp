#include "model/catalog/rule_component_catalog.h"
#include "model/catalog/trigger_keys.h"
#include "model/rule_document_fixtures.h"
#include "platform/sim/simulated_input_sources.h"
#include "shared/simulated_platform_fixture.h"
#include "store/rule_import_checks.h"
#include "store/rule_import_error.h"

#include <gtest/gtest.h>

using namespace mivo;
using namespace Qt::StringLiterals;
using test::uuid;

namespace {

using Values = RuleComponentValue::Dictionary;
using Kind = RuleImportError::Kind;

RuleComponentValue text(const char* value) { return RuleComponentValue::string(QString::fromUtf8(value)); }

RuleComponentInstance instance(const char* key, int id, Values values = {}) {
    return {uuid(id), RuleComponentKey(QString::fromUtf8(key)), {std::move(values)}};
}

RuleNode node(int id, RuleNodeKind kind, std::vector<RuleComponentInstance> instances,
              std::vector<RuleNode> children = {}) {
    RuleNode made;
    made.id = uuid(id);
    made.kind = kind;
    made.instances = std::move(instances);
    made.children = std::move(children);
    return made;
}

/// A condition on a variable, stored flat as the editor stores it.
RuleComponentInstance condition(const char* source, const char* key, const char* op,
                                std::optional<RuleComponentValue> operand, int producerNode = 0,
                                int producerInstance = 0) {
    Values values{{QStringLiteral("variableSource"), text(source)},
                  {QStringLiteral("variableKey"), text(key)},
                  {QStringLiteral("operator"), text(op)}};
    if (operand) {
        values.emplace(QStringLiteral("operand"), *operand);
    }
    if (producerNode) {
        values.emplace(QStringLiteral("producerNodeID"),
                       RuleComponentValue::string(uuid(producerNode).toString(QUuid::WithoutBraces)));
        values.emplace(QStringLiteral("producerInstanceID"),
                       RuleComponentValue::string(uuid(producerInstance).toString(QUuid::WithoutBraces)));
    }
    return instance(key, 50, std::move(values));
}

RuleComponentInstance delay(RuleComponentValue duration, RuleComponentValue unit = text("seconds")) {
    return instance("action.control.delay", 40,
                    {{QStringLiteral("duration"), duration}, {QStringLiteral("unit"), unit}});
}

RuleComponentInstance shellScript(int id) { return instance("action.run-shell-script", id); }

/// When woken: the given conditions, then the actions.
RuleNode tree(std::vector<RuleComponentInstance> conditions,
              std::vector<RuleComponentInstance> actions = {delay(RuleComponentValue::integer(1))}) {
    RuleNode actionNode = node(3, RuleNodeKind::action, std::move(actions));
    std::vector<RuleNode> children;
    if (conditions.empty()) {
        children.push_back(std::move(actionNode));
    } else {
        children.push_back(node(2, RuleNodeKind::condition, std::move(conditions), {std::move(actionNode)}));
    }
    return node(1, RuleNodeKind::trigger, {instance(TriggerKeys::systemWake.data(), 10)},
                std::move(children));
}

class ImportChecks : public ::testing::Test {
protected:
    std::optional<Kind> failure(const RuleNode& root) {
        try {
            validateImportedNode(root, root, catalog);
            return std::nullopt;
        } catch (const RuleImportError& error) {
            return error.kind();
        }
    }

    test::SimulatedPlatform sim;
    RuleComponentCatalog catalog = RuleComponentCatalog::forPlatform(sim.platform);
};

} // namespace

TEST_F(ImportChecks, ComponentsMustBeAvailableAndOfTheirNodesKind) {
    EXPECT_EQ(failure(tree({})), std::nullopt);
    RuleNode unknown = tree({});
    unknown.children[0].instances.push_back(instance("action.from-the-future", 41));
    EXPECT_EQ(failure(unknown), Kind::unsupportedComponent);
    RuleNode unselected = tree({});
    unselected.instances.push_back(instance("component.unselected", 11));
    EXPECT_EQ(failure(unselected), Kind::unsupportedComponent);
    // A trigger's key in an action node.
    EXPECT_EQ(failure(tree({}, {instance(TriggerKeys::systemWake.data(), 41)})), Kind::unsupportedComponent);
    // Deep trees are walked too: the failure sits below the first action.
    RuleNode deep = tree({});
    deep.children[0].children.push_back(
        node(4, RuleNodeKind::action, {instance("action.from-the-future", 42)}));
    EXPECT_EQ(failure(deep), Kind::unsupportedComponent);
}

TEST_F(ImportChecks, ConfigurationsMustHoldTheirParametersTypes) {
    // A number parameter takes integers and numbers; a string parameter with options only an
    // option's key.
    EXPECT_EQ(failure(tree({}, {delay(RuleComponentValue::integer(2))})), std::nullopt);
    EXPECT_EQ(failure(tree({}, {delay(RuleComponentValue::number(2.5))})), std::nullopt);
    EXPECT_EQ(failure(tree({}, {delay(text("2"))})), Kind::malformedConfiguration);
    EXPECT_EQ(failure(tree({}, {delay(RuleComponentValue::integer(2), RuleComponentValue::integer(1))})),
              Kind::malformedConfiguration);
    EXPECT_EQ(failure(tree({}, {delay(RuleComponentValue::integer(2), text("fortnights"))})),
              Kind::malformedConfiguration);
    // Null and missing values are not looked at.
    EXPECT_EQ(failure(tree({}, {delay(RuleComponentValue::null(), RuleComponentValue::null())})),
              std::nullopt);
}

TEST_F(ImportChecks, AnInputSourceThisDesktopDoesNotListIsStillAValue) {
    SimulatedInputSources sources({{u"xkb:us"_s, u"English (US)"_s}});
    catalog = RuleComponentCatalog::builtIn(*sim.platform.clock, RuleCatalogContext{&sources},
                                            RulePlatformFeatures::all());
    const auto switchTo = [](RuleComponentValue source) {
        return instance("action.system.switch-input-method", 41, {{u"inputSource"_s, std::move(source)}});
    };
    // Made where another input method framework runs; running it says whether this one has it.
    EXPECT_EQ(failure(tree({}, {switchTo(text("pinyin"))})), std::nullopt);
    EXPECT_EQ(failure(tree({}, {switchTo(text("xkb:us"))})), std::nullopt);
    EXPECT_EQ(failure(tree({}, {switchTo(RuleComponentValue::integer(3))})), Kind::malformedConfiguration);
}

TEST_F(ImportChecks, ParameterTypesAcceptTheirOwnValues) {
    const auto parameter = [](RuleValueType type) {
        RuleParameterDefinition definition;
        definition.id = QStringLiteral("p");
        definition.valueType = type;
        definition.schema = RuleValueSchema(type);
        return definition;
    };
    const auto check = [](const RuleParameterDefinition& definition, RuleComponentValue value) {
        try {
            validateImportedConfiguration({{QStringLiteral("p"), std::move(value)}}, {definition});
            return true;
        } catch (const RuleImportError& error) {
            EXPECT_EQ(error.kind(), Kind::malformedConfiguration);
            return false;
        }
    };
    const RuleComponentValue variable = RuleComponentValue::dictionary(
        {{QStringLiteral("source"), text("variable")},
         {QStringLiteral("variable"),
          RuleComponentValue::dictionary({{QStringLiteral("variableSource"), text("common")},
                                          {QStringLiteral("variableKey"), text("common.clipboard-text")}})}});
    EXPECT_TRUE(check(parameter(RuleValueType::string), text("x")));
    EXPECT_FALSE(check(parameter(RuleValueType::string), RuleComponentValue::integer(1)));
    EXPECT_TRUE(check(parameter(RuleValueType::number), RuleComponentValue::integer(1)));
    EXPECT_TRUE(check(parameter(RuleValueType::number), variable));
    EXPECT_FALSE(check(parameter(RuleValueType::string), variable));
    EXPECT_TRUE(check(parameter(RuleValueType::integer), RuleComponentValue::integer(1)));
    EXPECT_FALSE(check(parameter(RuleValueType::integer), RuleComponentValue::number(1.5)));
    EXPECT_FALSE(check(parameter(RuleValueType::boolean), text("true")));
    EXPECT_FALSE(check(parameter(RuleValueType::stringList), text("a")));
    EXPECT_FALSE(check(parameter(RuleValueType::date), RuleComponentValue::time(test::at())));
    RuleParameterDefinition any = parameter(RuleValueType::string);
    any.acceptsAnyValueType = true;
    EXPECT_TRUE(check(any, RuleComponentValue::integer(1)));

    // Arrays: an array, not empty when required, one element at most when single.
    RuleParameterDefinition list = parameter(RuleValueType::array);
    const RuleComponentValue two = RuleComponentValue::array({text("a"), text("b")});
    EXPECT_FALSE(check(list, text("a")));
    EXPECT_FALSE(check(list, two));
    EXPECT_TRUE(check(list, RuleComponentValue::array({})));
    list.isRequired = true;
    EXPECT_FALSE(check(list, RuleComponentValue::array({})));
    list.schema = RuleValueSchema(RuleValueSchema::Init{.valueType = RuleValueType::array,
                                                        .cardinality = RuleValueCardinality::multiple});
    EXPECT_TRUE(check(list, two));
}

TEST_F(ImportChecks, ConditionsMustNameKnownVariablesWithFittingOperatorsAndOperands) {
    const RuleComponentValue one = RuleComponentValue::integer(1);
    // A common variable.
    EXPECT_EQ(failure(tree({condition("common", "common.clipboard-text", "contains", text("x"))})),
              std::nullopt);
    EXPECT_EQ(failure(tree({condition("common", "common.no-such-thing", "contains", text("x"))})),
              Kind::unsupportedComponent);
    EXPECT_EQ(failure(tree({condition("common", "common.clipboard-text", "greaterThan", text("x"))})),
              Kind::malformedConfiguration);
    EXPECT_EQ(failure(tree({condition("common", "common.clipboard-text", "contains", one)})),
              Kind::malformedConfiguration);
    EXPECT_EQ(failure(tree({condition("common", "common.clipboard-text", "noSuchOperator", text("x"))})),
              Kind::malformedConfiguration);
    // An operator without an operand leaves a stored operand alone.
    EXPECT_EQ(failure(tree({condition("common", "common.clipboard-text", "isEmpty", one)})), std::nullopt);
    // No reference at all.
    EXPECT_EQ(failure(tree({instance("common.clipboard-text", 50)})), Kind::unsupportedComponent);

    // An action's output: its producer must be in the rule and offer it.
    const auto withProducer = [&](RuleComponentInstance conditionInstance) {
        RuleNode root = tree({std::move(conditionInstance)});
        root.children.insert(root.children.begin(), node(5, RuleNodeKind::action, {shellScript(60)}));
        return root;
    };
    EXPECT_EQ(failure(withProducer(
                  condition("action", "action.run-shell-script.result", "contains", text("ok"), 5, 60))),
              std::nullopt);
    EXPECT_EQ(
        failure(tree({condition("action", "action.run-shell-script.result", "contains", text("ok"), 5, 60)})),
        Kind::unsupportedComponent);
    EXPECT_EQ(failure(withProducer(
                  condition("action", "action.run-shell-script.result", "contains", text("ok"), 5, 61))),
              Kind::unsupportedComponent);
    EXPECT_EQ(failure(withProducer(condition("action", "action.copy.result", "contains", text("ok"), 5, 60))),
              Kind::unsupportedComponent);
    EXPECT_EQ(failure(withProducer(
                  condition("action", "action.run-shell-script.succeeded", "contains", text("ok"), 5, 60))),
              Kind::malformedConfiguration);
}
