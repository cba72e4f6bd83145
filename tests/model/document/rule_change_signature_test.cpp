#include "model/catalog/trigger_keys.h"
#include "model/document/rule_change_signature.h"
#include "model/rule_document_fixtures.h"

#include <gtest/gtest.h>

using namespace mivo;
using namespace mivo::test;

namespace {

using Value = RuleComponentValue;

const QString kId1 = QStringLiteral("00000000-0000-0000-0000-000000000001");
const QString kId2 = QStringLiteral("00000000-0000-0000-0000-000000000002");

RuleComponentInstance instance(int id, const char* key, Value::Dictionary values) {
    return {uuid(id), RuleComponentKey(key), {std::move(values)}};
}

} // namespace

TEST(RuleChangeSignatureTest, ValuesGiveTheirTextsForLowerCaseInput) {
    const QDateTime referencePlus90 = QDateTime(QDate(2001, 1, 1), QTime(0, 1, 30, 500), Qt::UTC);
    const struct {
        Value value;
        const char* text;
    } cases[] = {
        {Value::stringList({"b", "a"}), "sl:a,b"},
        {Value::dictionary({{"y", Value::null()}, {"x", Value::integer(1)}}), "dict:{x=i:1&y=null}"},
        {Value::application({QStringLiteral("safari"), std::nullopt, std::nullopt}), "||safari"},
        {Value::array({Value::integer(1), Value::integer(-2)}), "arr:[i:1,i:-2]"},
        {Value::boolean(true), "b:true"},
        {Value::number(7), "n:7.0"},
        {Value::number(-0.0), "n:0.0"},
        {Value::number(0.1), "n:0.1"},
        {Value::string("text"), "s:text"},
        {Value::date(referencePlus90), "d:90.5"},
        {Value::null(), "null"},
        {Value::stringList({}), "sl:"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(signature(c.value), c.text);
    }
    EXPECT_NE(signature(Value::array({Value::integer(1), Value::integer(2)})),
              signature(Value::array({Value::integer(2), Value::integer(1)})));
    const QDateTime local(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::LocalTime);
    EXPECT_EQ(signature(Value::time(local)), "t:07:08:09");
}

TEST(RuleChangeSignatureTest, DifferentTextsNeverShareASignature) {
    const std::pair<Value, Value> pairs[] = {
        {Value::string("/tmp/Box"), Value::string("/tmp/box")},
        {Value::stringList({"a,b"}), Value::stringList({"a", "b"})},
        {Value::stringList({"B", "a"}), Value::stringList({"a", "b"})},
        {Value::stringList({}), Value::stringList({""})},
        {Value::string("a:b"), Value::dictionary({{"a", Value::string("b")}})},
        {Value::dictionary({{"a=s:b&c", Value::null()}}),
         Value::dictionary({{"a", Value::string("b")}, {"c", Value::null()}})},
        {Value::application({std::nullopt, QStringLiteral("a|b"), std::nullopt}),
         Value::application({std::nullopt, QStringLiteral("a"), QStringLiteral("b")})},
        {Value::application({}), Value::application({QString(), QString(), QString()})},
        {Value::string("a\\,b"), Value::string("a,b")},
    };
    for (const auto& [a, b] : pairs) {
        EXPECT_NE(signature(a), signature(b)) << signature(a).toStdString();
    }
    EXPECT_EQ(signature(Value::string("a:b")), "s:a\\:b");
}

TEST(RuleChangeSignatureTest, NodeAndInstanceTexts) {
    RuleNode leaf = action(2);
    leaf.title = "do";
    EXPECT_EQ(signature(leaf), kId2 + ":action:do:and::[]");
    leaf.title = "a:b";
    EXPECT_EQ(signature(leaf), kId2 + ":action:a\\:b:and::[]");

    const RuleComponentInstance one =
        instance(1, "action.control.delay", {{"b", Value::integer(2)}, {"a", Value::boolean(false)}});
    EXPECT_EQ(instancesSignature({one, instance(2, "k", {})}),
              kId1 + "=action.control.delay:a=b:false&b=i:2," + kId2 + "=k:");
    RuleComponentInstance reordered{one.id, one.key, {}};
    reordered.configuration.values.emplace("b", Value::integer(2));
    reordered.configuration.values.emplace("a", Value::boolean(false));
    EXPECT_EQ(instancesSignature({reordered}), instancesSignature({one}));

    RuleNode root = trigger(1, {leaf, action(3)});
    root.title = "t";
    root.conditionMatchMode = RuleConditionMatchMode::or_;
    EXPECT_EQ(signature(root), kId1 + ":trigger:t:or::[" + childrenSignature(root.children) + "]");
    EXPECT_EQ(childrenSignature({}), "");
}

TEST(RuleChangeSignatureTest, RuleAndTriggerSignaturesTrackWhatMatters) {
    AutomationRule base = rule(1, trigger(2, {action(3)}));
    base.ruleData.instances = {instance(5, TriggerKeys::systemWake.data(), {})};
    const QString ruleText = signature(base);
    const QString triggerText = triggerSignature(base, true);
    EXPECT_EQ(ruleText, kId1 + "|true|runAutomatically|staySilent|" + signature(base.ruleData));
    EXPECT_EQ(triggerText, kId1 + "|true|true|" + instancesSignature(base.ruleData.instances));

    AutomationRule moved = base;
    moved.title = "renamed";
    moved.metadata.groupID = uuid(9);
    moved.metadata.rootOrder = 4;
    EXPECT_EQ(signature(moved), ruleText);
    EXPECT_EQ(triggerSignature(moved, true), triggerText);

    AutomationRule renamedNode = base;
    renamedNode.ruleData.children[0].title = "other";
    EXPECT_NE(signature(renamedNode), ruleText);
    EXPECT_EQ(triggerSignature(renamedNode, true), triggerText);

    EXPECT_EQ(triggerSignature(base, false),
              kId1 + "|true|false|" + instancesSignature(base.ruleData.instances));
    AutomationRule off = base;
    off.isEnabled = false;
    EXPECT_EQ(triggerSignature(off, true), kId1 + "|false");
    off.ruleData.instances.clear();
    EXPECT_EQ(triggerSignature(off, false), kId1 + "|false");
}
