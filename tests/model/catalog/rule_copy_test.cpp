#include "model/catalog/action_keys.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/catalog/rule_copy.h"
#include "model/catalog/trigger_keys.h"
#include "model/conditions/rule_condition_expression.h"
#include "model/json/json_coding.h"
#include "model/qt_printers.h"
#include "model/rule_document_fixtures.h"
#include "model/test_values.h"
#include "platform/sim/simulated_clock.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace mivo;
using namespace mivo::test;
using namespace Qt::StringLiterals;

namespace {

const QString kSetCustom = u"action.variable.set-custom"_s;
const QString kKnownAction = u"action.test.known"_s;

QString customKey(const QUuid& instanceID) {
    return QString(ActionKeys::customVariablePrefix) + uuidText(instanceID).toLower() + u".value"_s;
}

RuleComponentInstance instance(int id, const QString& key, RuleComponentValue::Dictionary values = {}) {
    return RuleComponentInstance{uuid(id), RuleComponentKey(key),
                                 RuleComponentConfiguration{std::move(values)}};
}

RuleComponentValue str(const QString& text) { return RuleComponentValue::string(text); }

/// The reference dictionary stored in values, with the three texts exactly as given.
RuleComponentValue reference(const QString& nodeID, const QString& instanceID, const QString& key) {
    return RuleComponentValue::dictionary({{u"variableSource"_s, str(u"action"_s)},
                                           {u"producerNodeID"_s, str(nodeID)},
                                           {u"producerInstanceID"_s, str(instanceID)},
                                           {u"variableKey"_s, str(key)}});
}

void collect(const RuleNode& node, QSet<QUuid>& nodes, QSet<QUuid>& instances) {
    nodes.insert(node.id);
    for (const auto& item : node.instances) {
        instances.insert(item.id);
    }
    for (const auto& child : node.children) {
        collect(child, nodes, instances);
    }
}

const RuleComponentValue& entry(const RuleComponentValue& dictionary, const QString& key) {
    return dictionary.asDictionary()->at(key);
}

class RuleCopyTest : public ::testing::Test {
protected:
    RuleCopyTest()
        : catalog(definitions(), clock) {}

    static QList<RuleComponentDefinition> definitions() {
        RuleComponentDefinition known;
        known.key = RuleComponentKey(kKnownAction);
        known.kind = RuleComponentKind::action;
        known.category = RuleComponentCategory{u"test"_s};
        known.title = u"Known"_s;
        RuleParameterDefinition mode;
        mode.id = u"mode"_s;
        mode.defaultValue = str(u"fast"_s);
        RuleParameterDefinition day;
        day.id = u"day"_s;
        day.defaultValueFactory = RuleParameterDefaultValueFactory::currentDayList();
        known.parameters = {mode, day};
        return {known};
    }

    AutomationRule copy(const AutomationRule& source) {
        return duplicateRule(source, u"Copy"_s, false, catalog, clock);
    }

    SimulatedClock clock{QDateTime(QDate(2025, 3, 7), QTime(10, 20, 30, 750), Qt::UTC)};
    RuleComponentCatalog catalog;
};

} // namespace

TEST_F(RuleCopyTest, GivesEveryRuleNodeAndInstanceANewIdAndKeepsTheShape) {
    RuleNode root = trigger(1, {action(2, {condition(3), action(4)})});
    root.instances = {instance(11, TriggerKeys::systemWake)};
    root.children[0].instances = {instance(12, u"action.unknown.a"_s), instance(13, u"action.unknown.b"_s)};
    root.children[0].children[0].conditionMatchMode = RuleConditionMatchMode::or_;
    root.children[0].children[0].title = u"Branch"_s;
    AutomationRule source = rule(100, root);
    source.startBehavior = RuleStartBehavior::askBeforeRunning;
    source.notificationBehavior = RuleNotificationBehavior::showNotifications;
    source.metadata.groupID = uuid(500);
    source.metadata.rootOrder = 3;
    source.metadata.groupOrder = 7;
    const AutomationRule before = source;

    const AutomationRule first = copy(source);
    const AutomationRule second = copy(source);

    EXPECT_EQ(source, before);
    EXPECT_EQ(first.title, u"Copy"_s);
    EXPECT_FALSE(first.isEnabled);
    EXPECT_EQ(first.startBehavior, source.startBehavior);
    EXPECT_EQ(first.notificationBehavior, source.notificationBehavior);
    EXPECT_EQ(first.metadata.groupID, std::nullopt);
    EXPECT_EQ(first.metadata.rootOrder, std::nullopt);
    EXPECT_EQ(first.metadata.groupOrder, std::nullopt);
    const QDateTime wholeSecond(QDate(2025, 3, 7), QTime(10, 20, 30), Qt::UTC);
    EXPECT_EQ(first.metadata.createdAt, wholeSecond);
    EXPECT_EQ(first.metadata.updatedAt, wholeSecond);

    QSet<QUuid> ids{source.id};
    collect(source.ruleData, ids, ids);
    for (const AutomationRule* result : {&first, &second}) {
        QSet<QUuid> nodes, instances;
        collect(result->ruleData, nodes, instances);
        EXPECT_EQ(nodes.size(), 4);
        EXPECT_EQ(instances.size(), 3);
        EXPECT_FALSE(ids.contains(result->id));
        EXPECT_FALSE(ids.intersects(nodes));
        EXPECT_FALSE(ids.intersects(instances));
        ids += nodes;
        ids += instances;
        ids.insert(result->id);
    }
    const RuleNode& branch = first.ruleData.children[0].children[0];
    EXPECT_EQ(branch.kind, RuleNodeKind::condition);
    EXPECT_EQ(branch.title, u"Branch"_s);
    EXPECT_EQ(branch.conditionMatchMode, RuleConditionMatchMode::or_);
    EXPECT_EQ(first.ruleData.children[0].instances[1].key.rawValue(), u"action.unknown.b"_s);
}

TEST_F(RuleCopyTest, MovesReferencesIntoTheTreeToTheCopyAndLeavesOthersAlone) {
    const QString actionNode = uuidText(uuid(2));
    const QString actionInstance = uuidText(uuid(12));
    const QString outside = uuidText(uuid(77));
    RuleNode root = trigger(1, {action(2, {condition(3)})});
    root.children[0].instances = {instance(12, u"action.unknown.read"_s)};
    root.children[0].children[0].instances = {
        instance(13, u"action.unknown.read.text"_s,
                 {
                     {u"inTree"_s, reference(actionNode, actionInstance, u"action.unknown.read.text"_s)},
                     {u"lowerCase"_s, reference(actionNode.toLower(), actionInstance.toLower(), u"k"_s)},
                     // The reader trims stored ids, so it resolves these to the source's action.
                     {u"padded"_s, reference(u" "_s + actionNode, actionInstance + u"\n"_s, u"k"_s)},
                     {u"deleted"_s, reference(outside, outside, u"k"_s)},
                     {u"notAnId"_s, reference(u"node"_s, u""_s, u"k"_s)},
                     // The flat condition form keeps the producer ids as parameters of the instance.
                     {u"producerNodeID"_s, str(actionNode)},
                 })};
    const AutomationRule source = rule(100, root);

    const AutomationRule result = copy(source);

    const RuleNode& newAction = result.ruleData.children[0];
    const QString newNode = uuidText(newAction.id);
    const QString newInstance = uuidText(newAction.instances[0].id);
    const auto& values = result.ruleData.children[0].children[0].instances[0].configuration.values;
    for (const QString& name : {u"inTree"_s, u"lowerCase"_s, u"padded"_s}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(entry(values.at(name), u"producerNodeID"_s), str(newNode));
        EXPECT_EQ(entry(values.at(name), u"producerInstanceID"_s), str(newInstance));
        const auto resolved = RuleVariableReference::fromComponentValue(values.at(name));
        ASSERT_TRUE(resolved.has_value());
        EXPECT_EQ(resolved->producerNodeID, newAction.id);
    }
    const auto& sourceValues = source.ruleData.children[0].children[0].instances[0].configuration.values;
    EXPECT_EQ(values.at(u"deleted"_s), sourceValues.at(u"deleted"_s));
    EXPECT_EQ(values.at(u"notAnId"_s), sourceValues.at(u"notAnId"_s));
    EXPECT_EQ(values.at(u"producerNodeID"_s), str(newNode));
}

TEST_F(RuleCopyTest, RenamesTheTreesCustomVariablesInKeysAndReferences) {
    // Hexadecimal letters, so that the upper-case spelling differs.
    const QUuid producer = QUuid::fromString(u"abcdef01-2345-4678-9abc-def012345678"_s);
    const QString key = customKey(producer);
    const QString upperKey = QString(ActionKeys::customVariablePrefix) + uuidText(producer) + u".value"_s;
    const QString foreignKey = customKey(uuid(88));
    RuleNode root = trigger(1, {action(2, {condition(3)})});
    root.children[0].instances = {instance(12, kSetCustom)};
    root.children[0].instances[0].id = producer;
    const auto ref = [&](const QString& variableKey) {
        return reference(uuidText(uuid(2)), uuidText(producer), variableKey);
    };
    root.children[0].children[0].instances = {
        instance(13, key, {{u"variable"_s, ref(key)}, {u"padded"_s, ref(u" "_s + key + u" "_s)}}),
        instance(14, upperKey, {{u"variable"_s, ref(upperKey)}}),
        instance(15, foreignKey, {{u"variable"_s, ref(foreignKey)}}),
    };
    // The form conditions are stored in: the reference's keys flat among the instance's values.
    RuleConditionExpression flat;
    flat.variable.source = RuleVariableReference::Source::action;
    flat.variable.producerNodeID = uuid(2);
    flat.variable.producerInstanceID = producer;
    flat.variable.key = key;
    flat.comparisonOperator = RuleValueOperator::equals;
    flat.operand = str(u"x"_s);
    root.children[0].children[0].instances.push_back(instance(16, key, flat.configurationValues()));
    const AutomationRule source = rule(100, root);

    const AutomationRule result = copy(source);

    const QString newKey = customKey(result.ruleData.children[0].instances[0].id);
    EXPECT_NE(newKey, key);
    const auto& conditions = result.ruleData.children[0].children[0].instances;
    EXPECT_EQ(conditions[0].key.rawValue(), newKey);
    EXPECT_EQ(entry(conditions[0].configuration.values.at(u"variable"_s), u"variableKey"_s), str(newKey));
    EXPECT_EQ(entry(conditions[0].configuration.values.at(u"padded"_s), u"variableKey"_s), str(newKey));
    // Custom Variable keys hold the id in lower case; any other spelling names no variable of
    // the tree, so it is kept as it was.
    EXPECT_EQ(conditions[1].key.rawValue(), upperKey);
    EXPECT_EQ(entry(conditions[1].configuration.values.at(u"variable"_s), u"variableKey"_s), str(upperKey));
    EXPECT_EQ(conditions[2].key.rawValue(), foreignKey);
    EXPECT_EQ(entry(conditions[2].configuration.values.at(u"variable"_s), u"variableKey"_s), str(foreignKey));

    // The copied condition still reads, and tests the copy's own action.
    const auto copied = RuleConditionExpression::fromInstance(conditions[3]);
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(copied->variable.key, newKey);
    EXPECT_EQ(copied->variable.producerNodeID, result.ruleData.children[0].id);
    EXPECT_EQ(copied->variable.producerInstanceID, result.ruleData.children[0].instances[0].id);
    EXPECT_EQ(copied->operand, flat.operand);
}

TEST_F(RuleCopyTest, LooksIntoDictionariesInArraysButNeverIntoListedStrings) {
    const QString node = uuidText(uuid(2));
    RuleNode root = trigger(1, {action(2)});
    RuleComponentValue nested = RuleComponentValue::array(
        {str(node), reference(node, node, u"k"_s), RuleComponentValue::array({reference(node, node, u"k"_s)}),
         RuleComponentValue::stringList({node})});
    root.children[0].instances = {
        instance(12, u"action.unknown.list"_s,
                 {{u"items"_s, nested}, {u"names"_s, RuleComponentValue::stringList({node})}})};
    const AutomationRule source = rule(100, root);

    const AutomationRule result = copy(source);

    const QString newNode = uuidText(result.ruleData.children[0].id);
    const auto& values = result.ruleData.children[0].instances[0].configuration.values;
    const auto& items = *values.at(u"items"_s).asArray();
    EXPECT_EQ(items[0], str(node));
    EXPECT_EQ(entry(items[1], u"producerNodeID"_s), str(newNode));
    EXPECT_EQ(entry((*items[2].asArray())[0], u"producerNodeID"_s), str(newNode));
    EXPECT_EQ(items[3], RuleComponentValue::stringList({node}));
    EXPECT_EQ(values.at(u"names"_s), RuleComponentValue::stringList({node}));
}

TEST_F(RuleCopyTest, CompletesKnownComponentsWithTheirDefaultsOnly) {
    RuleNode root = trigger(1, {action(2)});
    root.children[0].instances = {instance(12, kKnownAction),
                                  instance(13, u"action.unknown.x"_s, {{u"a"_s, str(u"b"_s)}})};
    const AutomationRule source = rule(100, root);

    const AutomationRule result = copy(source);

    const auto& known = result.ruleData.children[0].instances[0].configuration.values;
    EXPECT_EQ(known.at(u"mode"_s), str(u"fast"_s));
    EXPECT_EQ(known.at(u"day"_s), str(QString::number(clock.now().toLocalTime().date().day())));
    EXPECT_EQ(result.ruleData.children[0].instances[1].configuration.values,
              source.ruleData.children[0].instances[1].configuration.values);
}

TEST_F(RuleCopyTest, ARepeatedIdMapsToOneNewId) {
    RuleNode root = trigger(1, {action(2), action(2)});
    root.children[0].instances = {instance(12, u"action.unknown.x"_s)};
    root.children[1].instances = {instance(12, u"action.unknown.x"_s)};
    root.children[1].children = {action(3)};
    root.children[1].children[0].instances = {instance(
        13, u"action.unknown.y"_s, {{u"ref"_s, reference(uuidText(uuid(2)), uuidText(uuid(12)), u"k"_s)}})};

    const AutomationRule result = copy(rule(100, root));

    const auto& children = result.ruleData.children;
    EXPECT_EQ(children[0].id, children[1].id);
    EXPECT_EQ(children[0].instances[0].id, children[1].instances[0].id);
    const auto& ref = children[1].children[0].instances[0].configuration.values.at(u"ref"_s);
    EXPECT_EQ(entry(ref, u"producerNodeID"_s), str(uuidText(children[0].id)));
    EXPECT_EQ(entry(ref, u"producerInstanceID"_s), str(uuidText(children[0].instances[0].id)));
}
