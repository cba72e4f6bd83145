#include "model/bare_component_catalog.h"
#include "model/catalog/trigger_keys.h"
#include "model/document/automation_rule.h"
#include "model/json/json_coding.h"
#include "model/rule_document_fixtures.h"
#include "model/validation/rule_draft_validator.h"
#include "platform/sim/simulated_clock.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using test::action;
using test::condition;
using test::trigger;
using test::uuid;

RuleComponentInstance instance(const QString& key, RuleComponentValue::Dictionary values = {}) {
    return {QUuid::createUuid(), RuleComponentKey(key), {std::move(values)}};
}

RuleNode with(RuleNode node, std::vector<RuleComponentInstance> instances) {
    node.instances = std::move(instances);
    return node;
}

RuleNode configuredTrigger(int id, std::vector<RuleNode> children = {}) {
    return with(trigger(id, std::move(children)), {instance(TriggerKeys::systemWake)});
}

RuleNode configuredAction(int id, std::vector<RuleNode> children = {}) {
    return with(action(id, std::move(children)), {instance(QStringLiteral("action.control.delay"))});
}

RuleComponentInstance stopRule(RuleComponentValue target) {
    return instance(QStringLiteral("action.control.stop-rule"),
                    {{QStringLiteral("targetRuleID"), std::move(target)}});
}

struct Expected {
    std::optional<QString> key;
    std::optional<QUuid> nodeID;
    QString message;
};

void expectIssues(const RuleValidationResult& result, const std::vector<Expected>& expected) {
    ASSERT_EQ(result.issues.size(), expected.size());
    for (size_t index = 0; index < expected.size(); ++index) {
        SCOPED_TRACE(index);
        const RuleValidationIssue& issue = result.issues[index];
        EXPECT_EQ(issue.severity, RuleValidationSeverity::error);
        EXPECT_FALSE(issue.id.isNull());
        EXPECT_EQ(issue.componentKey ? std::optional(issue.componentKey->rawValue()) : std::nullopt,
                  expected[index].key);
        EXPECT_EQ(issue.nodeID, expected[index].nodeID);
        EXPECT_EQ(issue.message, expected[index].message);
    }
}

class RuleDraftValidatorTest : public ::testing::Test {
protected:
    RuleValidationResult validate(RuleNode root, const std::optional<UuidSet>& known = std::nullopt) const {
        return validator.validate(test::rule(1, std::move(root)), known);
    }

    SimulatedClock clock;
    RuleDraftValidator validator{
        test::bareComponentCatalog(
            {TriggerKeys::systemWake, QStringLiteral("action.control.delay"),
             QStringLiteral("action.control.stop-rule"), QStringLiteral("action.control.enable-rule"),
             QStringLiteral("action.control.disable-rule"), TriggerKeys::inputHotKeyPressed,
             QStringLiteral("action.clipboard.paste")},
            clock),
        {}};
};

TEST_F(RuleDraftValidatorTest, SoundRuleHasNoIssues) {
    const RuleValidationResult result = validate(configuredTrigger(1, {configuredAction(2)}));
    EXPECT_TRUE(result.issues.empty());
    EXPECT_TRUE(result.isValid());
    EXPECT_FALSE(result.firstError());
    EXPECT_TRUE(result.errorMessageByNodeID().empty());
}

TEST_F(RuleDraftValidatorTest, RuleWithoutActionNodeNeedsAnAction) {
    // The unreadable condition is reported by the tree walk, before the rule-level issue.
    expectIssues(validate(configuredTrigger(1, {with(condition(2), {instance(QStringLiteral("common.x"))})})),
                 {{QStringLiteral("common.x"), uuid(2), QStringLiteral("Select a valid condition.")},
                  {std::nullopt, std::nullopt, QStringLiteral("Add an action.")}});
}

TEST_F(RuleDraftValidatorTest, TreeWalkReportsPositionsAndEmptyNodesInPreOrder) {
    // The root is an action; below it a trigger (misplaced) holding an empty condition; then an
    // empty action whose broken children are not walked.
    const RuleNode root = configuredAction(
        1, {configuredTrigger(2, {condition(3)}), action(4, {trigger(5)}), with(trigger(6), {})});
    expectIssues(validate(root),
                 {
                     {std::nullopt, uuid(1), QStringLiteral("Move a trigger node to the start of the Rule.")},
                     {std::nullopt, uuid(2), QStringLiteral("Move this node to a valid position.")},
                     {std::nullopt, uuid(3), QStringLiteral("Add a condition.")},
                     {std::nullopt, uuid(4), QStringLiteral("Add an action.")},
                     {std::nullopt, uuid(6), QStringLiteral("Move this node to a valid position.")},
                     {std::nullopt, uuid(6), QStringLiteral("Add a trigger.")},
                 });
}

TEST_F(RuleDraftValidatorTest, EmptyRootTriggerAndMissingActionComeInOrder) {
    expectIssues(validate(trigger(1)), {
                                           {std::nullopt, uuid(1), QStringLiteral("Add a trigger.")},
                                           {std::nullopt, std::nullopt, QStringLiteral("Add an action.")},
                                       });
}

TEST_F(RuleDraftValidatorTest, RuleControlTargetsAreCheckedOnlyAgainstKnownIDs) {
    const QString stop = QStringLiteral("action.control.stop-rule");
    const QString deleted = uuid(77).toString(QUuid::WithoutBraces);
    const RuleNode root = configuredTrigger(
        1, {with(action(2, {with(action(3), {stopRule(RuleComponentValue::string(deleted))})}),
                 {stopRule(RuleComponentValue::string(QString())),
                  stopRule(RuleComponentValue::string(QStringLiteral("{") + deleted + QStringLiteral("}"))),
                  stopRule(RuleComponentValue::integer(5)),
                  stopRule(RuleComponentValue::string(uuid(1).toString(QUuid::WithoutBraces).toUpper())),
                  instance(QStringLiteral("action.control.enable-rule")),
                  instance(QStringLiteral("action.control.disable-rule"),
                           {{QStringLiteral("targetRuleID"),
                             RuleComponentValue::string(QStringLiteral("x"))}})})});

    EXPECT_TRUE(validate(root).issues.empty());
    expectIssues(
        validate(root, UuidSet{uuid(1)}),
        {
            {stop, uuid(2), QStringLiteral("Choose a valid Rule.")},
            {stop, uuid(2), QStringLiteral("Choose a valid Rule.")},
            {QStringLiteral("action.control.disable-rule"), uuid(2), QStringLiteral("Choose a valid Rule.")},
            {stop, uuid(3), QStringLiteral("The selected Rule no longer exists. Choose another Rule.")},
        });
}

TEST_F(RuleDraftValidatorTest, LaterStepsFollowTheWalkAndVisitWhatItSkips) {
    const QString paste = QStringLiteral("action.clipboard.paste");
    const QString stop = QStringLiteral("action.control.stop-rule");
    const QString pasteLoop =
        QStringLiteral("Change the paste action or shortcut so it doesn’t trigger this Rule again.");
    const RuleComponentInstance pasteHotkey =
        instance(TriggerKeys::inputHotKeyPressed,
                 {{QStringLiteral("key"),
                   RuleComponentValue::string(QStringLiteral("keycode:9;modifiers:control;display:V"))}});

    // Every step reports, in its fixed place: the walk, the missing action, the loop, the target.
    const RuleNode noAction =
        with(trigger(1, {with(condition(2), {stopRule(RuleComponentValue::string(QStringLiteral("x")))})}),
             {pasteHotkey, instance(paste)});
    expectIssues(validate(noAction, UuidSet{}),
                 {
                     {paste, uuid(1), QStringLiteral("Select a valid trigger.")},
                     {stop, uuid(2), QStringLiteral("Select a valid condition.")},
                     {std::nullopt, std::nullopt, QStringLiteral("Add an action.")},
                     {paste, uuid(1), pasteLoop},
                     {stop, uuid(2), QStringLiteral("Choose a valid Rule.")},
                 });

    // The walk stops at an empty node; the loop and target checks still look below it.
    const RuleNode belowEmpty =
        with(trigger(1, {action(2, {with(action(3), {instance(paste), stopRule(RuleComponentValue::string(
                                                                          uuidText(uuid(77))))})})}),
             {pasteHotkey});
    expectIssues(
        validate(belowEmpty, UuidSet{uuid(1)}),
        {
            {std::nullopt, uuid(2), QStringLiteral("Add an action.")},
            {paste, uuid(3), pasteLoop},
            {stop, uuid(3), QStringLiteral("The selected Rule no longer exists. Choose another Rule.")},
        });
}

TEST_F(RuleDraftValidatorTest, RevalidationHasSameIssuesButFreshIDs) {
    const RuleNode root = action(1);
    const RuleValidationResult first = validate(root);
    const RuleValidationResult second = validate(root);
    EXPECT_TRUE(first.hasSameIssues(second));
    EXPECT_NE(first, second);
}

TEST_F(RuleDraftValidatorTest, ManyRulesAtOnceGetEachTheirOwnIssuesInOrder) {
    // Enough rules to be spread over the pool, of kinds with different issues, so a result
    // given to the wrong rule shows.
    const QString missing = uuid(9999).toString(QUuid::WithoutBraces);
    std::vector<AutomationRule> rules;
    for (int index = 0; index < 500; ++index) {
        RuleNode root;
        switch (index % 4) {
        case 0:
            root = configuredTrigger(1, {configuredAction(2)});
            break;
        case 1:
            root = configuredTrigger(1);
            break;
        case 2:
            root = configuredTrigger(1, {with(action(2), {stopRule(RuleComponentValue::string(missing))})});
            break;
        default:
            root = configuredAction(1, {action(index + 2)});
            break;
        }
        rules.push_back(test::rule(index + 1, std::move(root)));
    }
    std::vector<const AutomationRule*> each;
    for (const AutomationRule& rule : rules) {
        each.push_back(&rule);
    }
    const UuidSet known{uuid(1)};

    const std::vector<RuleValidationResult> results = validator.validateEach(each, known);

    ASSERT_EQ(results.size(), rules.size());
    for (std::size_t index = 0; index < rules.size(); ++index) {
        SCOPED_TRACE(index);
        const RuleValidationResult alone = validator.validate(rules[index], known);
        EXPECT_EQ(alone.isValid(), index % 4 == 0);
        EXPECT_TRUE(results[index].hasSameIssues(alone));
    }
    EXPECT_TRUE(validator.validateEach({}, known).empty());
}

RuleValidationIssue issue(std::optional<QUuid> nodeID, const QString& message,
                          RuleValidationSeverity severity = RuleValidationSeverity::error) {
    RuleValidationIssue result =
        RuleValidationIssue::error(RuleComponentKey(QStringLiteral("action.x")), nodeID, message);
    result.severity = severity;
    return result;
}

TEST(RuleValidationResultTest, ErrorMessageByNodeTakesFirstErrorPerNode) {
    const RuleValidationResult result{{
        issue(uuid(1), QStringLiteral("warned"), RuleValidationSeverity::warning),
        issue(std::nullopt, QStringLiteral("rule level")),
        issue(uuid(1), QStringLiteral("first")),
        issue(uuid(2), QStringLiteral("other")),
        issue(uuid(1), QStringLiteral("second")),
    }};
    const std::unordered_map<UuidKey, QString> expected{{uuid(1), QStringLiteral("first")},
                                                        {uuid(2), QStringLiteral("other")}};
    EXPECT_EQ(result.errorMessageByNodeID(), expected);
    EXPECT_EQ(result.firstError()->message, QStringLiteral("rule level"));
    EXPECT_FALSE(result.isValid());
    EXPECT_TRUE(RuleValidationResult{{issue(uuid(1), QStringLiteral("w"), RuleValidationSeverity::warning)}}
                    .isValid());
}

TEST(RuleValidationResultTest, SameIssuesComparesEverythingButIDsInOrder) {
    const RuleValidationResult result{
        {issue(uuid(1), QStringLiteral("a")), issue(uuid(2), QStringLiteral("b"))}};
    const RuleValidationResult reordered{{result.issues[1], result.issues[0]}};
    const RuleValidationResult shorter{{result.issues[0]}};
    RuleValidationResult otherSeverity = result;
    otherSeverity.issues[1].severity = RuleValidationSeverity::warning;
    RuleValidationResult otherKey = result;
    otherKey.issues[0].componentKey.reset();

    EXPECT_TRUE(result.hasSameIssues(
        RuleValidationResult{{issue(uuid(1), QStringLiteral("a")), issue(uuid(2), QStringLiteral("b"))}}));
    EXPECT_FALSE(result.hasSameIssues(reordered));
    EXPECT_FALSE(result.hasSameIssues(shorter));
    EXPECT_FALSE(shorter.hasSameIssues(result));
    EXPECT_FALSE(result.hasSameIssues(otherSeverity));
    EXPECT_FALSE(result.hasSameIssues(otherKey));
}

TEST(RuleValidationResultTest, JsonFormRoundTripsAndLeavesOutMissingKeys) {
    RuleValidationIssue ruleLevel =
        RuleValidationIssue::error(std::nullopt, std::nullopt, QStringLiteral("Add an action."));
    const RuleValidationResult result{
        {issue(uuid(3), QStringLiteral("m"), RuleValidationSeverity::warning), std::move(ruleLevel)}};

    const QJsonObject json = result.toJson();
    const QJsonObject first = json[QStringLiteral("issues")][0].toObject();
    EXPECT_EQ(first[QStringLiteral("severity")], QStringLiteral("warning"));
    EXPECT_EQ(first[QStringLiteral("componentKey")], QStringLiteral("action.x"));
    EXPECT_EQ(first[QStringLiteral("nodeID")], uuidText(uuid(3)));
    EXPECT_EQ(first[QStringLiteral("id")], uuidText(result.issues[0].id));
    const QJsonObject second = json[QStringLiteral("issues")][1].toObject();
    EXPECT_FALSE(second.contains(QStringLiteral("componentKey")));
    EXPECT_FALSE(second.contains(QStringLiteral("nodeID")));

    EXPECT_EQ(RuleValidationResult::fromJson(json), result);
}

TEST(RuleValidationResultTest, DecodingRejectsUnknownSeverityAndAcceptsNullOptionals) {
    QJsonObject issueJson{{QStringLiteral("id"), uuidText(uuid(5))},
                          {QStringLiteral("severity"), QStringLiteral("error")},
                          {QStringLiteral("componentKey"), QJsonValue::Null},
                          {QStringLiteral("message"), QStringLiteral("m")}};
    const RuleValidationIssue decoded = RuleValidationIssue::fromJson(issueJson);
    EXPECT_EQ(decoded.id, uuid(5));
    EXPECT_FALSE(decoded.componentKey);
    EXPECT_FALSE(decoded.nodeID);

    issueJson[QStringLiteral("severity")] = QStringLiteral("fatal");
    EXPECT_THROW(
        RuleValidationResult::fromJson(QJsonObject{{QStringLiteral("issues"), QJsonArray{issueJson}}}),
        RuleDecodingError);
    for (const QString& required : {QStringLiteral("id"), QStringLiteral("message")}) {
        QJsonObject missing = issueJson;
        missing[QStringLiteral("severity")] = QStringLiteral("error");
        missing.remove(required);
        EXPECT_THROW(RuleValidationIssue::fromJson(missing), RuleDecodingError) << required.toStdString();
    }
}

} // namespace
} // namespace mivo
