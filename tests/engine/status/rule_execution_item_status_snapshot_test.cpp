#include "engine/status/rule_execution_activity_phase.h"
#include "engine/status/rule_execution_inspection.h"
#include "engine/status/rule_execution_item_status_snapshot.h"
#include "engine/status/rule_execution_status.h"
#include "model/document/rule_node.h"
#include "model/json/json_coding.h"

#include <gtest/gtest.h>

using namespace mivo;

namespace {

using Status = RuleExecutionItemStatus;

RuleComponentInstance instance(const char* key) {
    return RuleComponentInstance{
        .id = QUuid::createUuid(), .key = RuleComponentKey(QString::fromLatin1(key)), .configuration = {}};
}

} // namespace

TEST(RuleExecutionItemStatusTest, RawValuesRoundTripAndOthersFail) {
    for (const Status status : allCases<Status>()) {
        EXPECT_EQ(ruleExecutionItemStatusFromJson(ruleExecutionItemStatusToJson(status)), status);
    }
    EXPECT_EQ(rawValue(Status::waitingUntil), QStringLiteral("waiting_until"));
    EXPECT_EQ(fromRawValue<Status>(u"not_reached"), Status::notReached);
    EXPECT_EQ(fromRawValue<Status>(u"notReached"), std::nullopt);
    EXPECT_THROW(ruleExecutionItemStatusFromJson(QStringLiteral("Running")), RuleDecodingError);
    EXPECT_THROW(ruleExecutionItemStatusFromJson(3), RuleDecodingError);
}

TEST(RuleExecutionItemStatusSnapshotTest, NodeIsNotReachedOnlyWhenEveryChosenInstanceIsNotReached) {
    RuleNode node;
    node.id = QUuid::createUuid();
    node.instances = {instance("action.control.delay"), instance("component.unselected"),
                      instance("action.show-alert")};
    const QUuid first = node.instances[0].id;
    const QUuid placeholder = node.instances[1].id;
    const QUuid second = node.instances[2].id;
    const QUuid otherNode = QUuid::createUuid();

    RuleExecutionItemStatusSnapshot snapshot;
    snapshot.itemStatuses.insert({node.id, first}, Status::notReached);
    snapshot.itemStatuses.insert({otherNode, second}, Status::notReached);
    EXPECT_FALSE(snapshot.isNodeNotReached(node)) << "the second instance has no status under this node";

    snapshot.itemStatuses.insert({node.id, second}, Status::notReached);
    EXPECT_TRUE(snapshot.isNodeNotReached(node)) << "the placeholder's missing status does not count";
    EXPECT_EQ(snapshot.status(node.id, second), Status::notReached);
    EXPECT_EQ(snapshot.status(node.id, placeholder), std::nullopt);

    snapshot.itemStatuses.insert({node.id, second}, Status::skipped);
    EXPECT_FALSE(snapshot.isNodeNotReached(node));

    RuleNode empty;
    empty.id = QUuid::createUuid();
    empty.instances = {instance("component.unselected")};
    snapshot.itemStatuses.insert({empty.id, empty.instances[0].id}, Status::notReached);
    EXPECT_FALSE(snapshot.isNodeNotReached(empty));
}

TEST(RuleExecutionItemStatusSnapshotTest, PhasesAndInspectionsCompareByCaseAndPayload) {
    using Unit = RuleExecutionDurationUnit;
    EXPECT_NE(RuleExecutionActivityPhase::delaying(1.5, Unit::minutes),
              RuleExecutionActivityPhase::delaying(1.5, Unit::seconds));
    EXPECT_NE(RuleExecutionActivityPhase::delaying(1.5, Unit::minutes),
              RuleExecutionActivityPhase::delaying(90, Unit::seconds));
    EXPECT_EQ(RuleExecutionActivityPhase::waitingUntil("x"), RuleExecutionActivityPhase::waitingUntil("x"));
    EXPECT_NE(RuleExecutionActivityPhase::waitingUntil("x"), RuleExecutionActivityPhase::running());

    const QUuid rule = QUuid::createUuid();
    EXPECT_EQ((RuleExecutionInspection{rule, std::nullopt}), (RuleExecutionInspection{rule, std::nullopt}));
    EXPECT_NE((RuleExecutionInspection{rule, std::nullopt}),
              (RuleExecutionInspection{rule, QUuid::createUuid()}));

    const QUuid run = QUuid::createUuid();
    const RuleExecutionStatus status = RuleExecutionStatus::activity({.ruleID = rule, .executionID = run});
    EXPECT_EQ(status.executionID(), run);
    EXPECT_EQ(status.completedSnapshot(), nullptr);
}
