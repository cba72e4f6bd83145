#include "canvas_view_fixture.h"
#include "ui/canvas/rule_flow_block_preview_rows.h"
#include "ui/canvas/rule_flow_node_pieces.h"
#include "widgets/controls/instant_tooltip.h"
#include "widgets/controls/instant_tooltip_bubble.h"
#include "widgets/environment/rule_flow_animation.h"

#include <QGraphicsSceneMouseEvent>

namespace mivo::test {
namespace {

using Status = RuleExecutionItemStatus;

/// A trigger with one instance over an action with two; the rows are measured as texts.
struct CardFixture : CanvasViewFixture {
    CardFixture() {
        RuleNode trigger = canvasNode(RuleNodeKind::trigger);
        trigger.instances.push_back(canvasInstance(QStringLiteral("trigger.test")));
        RuleNode action = canvasNode(RuleNodeKind::action);
        action.title = QStringLiteral("Notify");
        action.instances = {canvasInstance(), canvasInstance()};
        presentations.insert(trigger.instances[0].id,
                             textPresentation(QStringLiteral("When a key is pressed")));
        presentations.insert(action.instances[0].id, textPresentation(QStringLiteral("Show a notification")));
        presentations.insert(action.instances[1].id, textPresentation(QStringLiteral("Play a sound")));
        trigger.children = {action};
        show(trigger);
        actionID = action.id;
        first = action.instances[0].id;
        second = action.instances[1].id;
    }

    RuleFlowNodeButton& actionCard() const { return *canvas->card(actionID); }
    RuleFlowBlockPreviewRows& rows() const { return *actionCard().previewRows(); }
    QPoint rowPoint(int row) const {
        const RuleFlowPreviewRow& drawn = rows().rows()[std::size_t(row)];
        return viewPoint(rows(), drawn.lines.first().center());
    }

    /// An inspected run in which the first action step failed and the second never ran.
    std::shared_ptr<RuleExecutionCanvasSnapshot> inspectedRun(const QUuid& execution) {
        auto run = std::make_shared<RuleExecutionCanvasSnapshot>();
        run->ruleID = rule.id;
        run->executionID = execution;
        run->isInspecting = true;
        run->itemStatuses.itemStatuses.insert({actionID, first}, Status::failed);
        return run;
    }
    void inspect(const std::shared_ptr<RuleExecutionCanvasSnapshot>& run) { setRun(run->itemStatuses, run); }

    QUuid actionID;
    QUuid first;
    QUuid second;
};

TEST_F(CardFixture, PlaceholderAndUnmeasuredRows) {
    RuleNode root = rule.ruleData;
    RuleNode empty = canvasNode(RuleNodeKind::condition);
    RuleNode unmeasured = canvasNode(RuleNodeKind::action);
    unmeasured.instances.push_back(canvasInstance());
    root.children = {empty, unmeasured};
    rule.ruleData = root;
    canvas->setRule(rule);

    const auto& placeholder = canvas->card(empty.id)->previewRows()->rows();
    ASSERT_EQ(placeholder.size(), 1u);
    EXPECT_EQ(placeholder[0].text, QStringLiteral("Select a variable"));
    EXPECT_FALSE(placeholder[0].isConfigured);
    EXPECT_FALSE(placeholder[0].status);
    EXPECT_FALSE(canvas->card(empty.id)->previewRows()->hoverTarget(0)) << "no inspection overlay";
    EXPECT_EQ(canvas->card(unmeasured.id)->previewRows()->rows()[0].text, QStringLiteral("Unknown action"));
}

TEST_F(CardFixture, StepsTheRunSkippedOrNeverReachedAreGrey) {
    RuleExecutionItemStatusSnapshot statuses;
    statuses.itemStatuses.insert({actionID, first}, Status::succeeded);
    statuses.itemStatuses.insert({actionID, second}, Status::notReached);
    setRun(statuses, nullptr);
    EXPECT_FALSE(rows().rows()[0].isGreyed);
    EXPECT_EQ(rows().rows()[0].status, Status::succeeded);
    EXPECT_TRUE(rows().rows()[1].isGreyed);
    statuses.itemStatuses.insert({actionID, second}, Status::skipped);
    setRun(statuses, nullptr);
    EXPECT_TRUE(rows().rows()[1].isGreyed);
    EXPECT_EQ(ruleFlowGreyedOpacity, 0.58);
    // A node whose every configured step was not reached is drawn on the neutral surface.
    EXPECT_FALSE(actionCard().isUnreached());
    statuses.itemStatuses.insert({actionID, first}, Status::notReached);
    statuses.itemStatuses.insert({actionID, second}, Status::notReached);
    setRun(statuses, nullptr);
    EXPECT_TRUE(actionCard().isUnreached());
    setRun(std::nullopt, nullptr);
    EXPECT_FALSE(rows().rows()[0].status) << "no run, no status mark";
}

TEST_F(CardFixture, HoversCountOncePerInspectedRunAndClicksOpenTheLogWithoutSelecting) {
    const QUuid execution = QUuid::createUuid();
    inspect(inspectedRun(execution));
    for (int pass = 0; pass < 2; ++pass) {
        QTest::mouseMove(view.viewport(), rowPoint(0));
        settle();
        EXPECT_EQ(rows().hoveredInstanceID(), first);
        EXPECT_EQ(actionCard().interactionGate()->hoveredPreviewItemID, first);
        QTest::mouseMove(view.viewport(), QPoint(5, 5));
        settle();
        EXPECT_FALSE(actionCard().interactionGate()->hoveredPreviewItemID);
    }
    EXPECT_EQ(trackedNames().count(QStringLiteral("Canvas - Hover Component Execution")), 1);

    inspect(inspectedRun(QUuid::createUuid()));
    QTest::mouseMove(view.viewport(), rowPoint(0));
    settle();
    EXPECT_EQ(trackedNames().count(QStringLiteral("Canvas - Hover Component Execution")), 2);

    const QUuid clicked = QUuid::createUuid();
    inspect(inspectedRun(clicked));
    QTest::mouseMove(view.viewport(), rowPoint(0));
    settle();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rowPoint(0));
    settle();
    EXPECT_EQ(logs.executions, QList<QUuid>{clicked});
    EXPECT_TRUE(selected.isEmpty());
    const auto events = tracked();
    const auto& click = events.last();
    EXPECT_EQ(click.first, QStringLiteral("Canvas - Click Execution Logs"));
    EXPECT_EQ(click.second.value(QStringLiteral("source")),
              TelemetryValue(QStringLiteral("component_execution")));
    EXPECT_EQ(click.second.value(QStringLiteral("component_instance_id")), TelemetryValue(uuidText(first)));
    EXPECT_EQ(click.second.value(QStringLiteral("execution_id")), TelemetryValue(uuidText(clicked)));
}

TEST_F(CardFixture, ARowWithoutExplanationShowsNoTooltipButClaimsTheClick) {
    inspect(inspectedRun(QUuid::createUuid()));
    const AppPalette& palette = appPaletteOf(&view);
    EXPECT_TRUE(rows().tooltipConfiguration(0, palette).isEnabled);
    EXPECT_EQ(rows().tooltipConfiguration(0, palette).content.highlightedPrefix, QStringLiteral("[Failed]"));
    EXPECT_FALSE(rows().tooltipConfiguration(1, palette).isEnabled);

    QTest::mouseMove(view.viewport(), rowPoint(1));
    settle();
    EXPECT_EQ(actionCard().interactionGate()->hoveredPreviewItemID, second);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rowPoint(1));
    settle();
    EXPECT_TRUE(selected.isEmpty());
    EXPECT_EQ(trackedNames().count(QStringLiteral("Canvas - Hover Component Execution")), 0);
}

TEST_F(CardFixture, AShownExplanationFollowsTheStepWhileThePointerRests) {
    const auto runWith = [&](Status status) {
        auto run = inspectedRun(QUuid::createUuid());
        run->itemStatuses.itemStatuses.insert({actionID, first}, status);
        return run;
    };
    const auto shown = [&]() -> std::optional<QString> {
        const auto* anchor = view.viewport()->findChild<InstantTooltipAnchor*>();
        if (!anchor || !anchor->controller().isTooltipVisible() || !anchor->textView()) {
            return std::nullopt;
        }
        return anchor->textView()->content().highlightedPrefix.value_or(QString()) +
               anchor->textView()->content().text;
    };
    const AppPalette& palette = appPaletteOf(&view);
    const auto expected = [&] {
        const InstantTooltipContent content = rows().tooltipConfiguration(0, palette).content;
        return content.highlightedPrefix.value_or(QString()) + content.text;
    };
    inspect(runWith(Status::running));
    // Into the row, then within it: the tooltip shows on a move inside its frames.
    QTest::mouseMove(view.viewport(), rowPoint(0));
    settle();
    QTest::mouseMove(view.viewport(), rowPoint(0) + QPoint(1, 0));
    settle();
    const QString running = expected();
    ASSERT_EQ(shown(), running);
    // The step ends, then a new run fails it: the pointer has not moved.
    inspect(runWith(Status::succeeded));
    EXPECT_NE(expected(), running);
    EXPECT_EQ(shown(), expected());
    inspect(runWith(Status::failed));
    EXPECT_EQ(shown(), expected());
    EXPECT_TRUE(expected().startsWith(QStringLiteral("[Failed]")));
}

TEST_F(CardFixture, LeavingInspectModeWhileHoveringReleasesTheGate) {
    inspect(inspectedRun(QUuid::createUuid()));
    QTest::mouseMove(view.viewport(), rowPoint(0));
    settle();
    ASSERT_TRUE(actionCard().interactionGate()->hoveredPreviewItemID);
    setRun(std::nullopt, nullptr);
    EXPECT_FALSE(actionCard().interactionGate()->hoveredPreviewItemID);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rowPoint(0));
    settle();
    EXPECT_EQ(selected, QList<QUuid>{actionID});
}

TEST_F(CardFixture, ClicksSelectBelowEightScenePointsOfMovementAtEveryZoom) {
    for (qreal zoom : {1.0, 1.5}) {
        view.setTransform(QTransform::fromScale(zoom, zoom));
        settle();
        for (qreal distance : {7.9, 8.0}) {
            selected.clear();
            const QPointF start = actionCard().mapToScene(QPointF(100, 15));
            const QPointF end = start + QPointF(distance, 0);
            // Sent as scene events, so the distance is exact at any zoom.
            QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
            press.setButton(Qt::LeftButton);
            press.setButtons(Qt::LeftButton);
            press.setScenePos(start);
            press.setPos(actionCard().mapFromScene(start));
            scene.sendEvent(&actionCard(), &press);
            QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
            release.setButton(Qt::LeftButton);
            release.setScenePos(end);
            release.setPos(actionCard().mapFromScene(end));
            scene.sendEvent(&actionCard(), &release);
            EXPECT_EQ(selected.size(), distance < 8 ? 1 : 0) << zoom << " " << distance;
        }
    }
}

TEST_F(CardFixture, DeleteDeselectsFirstAndTheRootHasNoDeleteButton) {
    canvas->setSelectedNodeID(actionID);
    QTest::mouseMove(view.viewport(), viewPoint(actionCard(), {100, 15}));
    settle();
    ASSERT_TRUE(actionCard().isHovering());
    ASSERT_TRUE(actionCard().deleteButton()->isVisible());
    QTest::mouseClick(
        view.viewport(), Qt::LeftButton, {},
        viewPoint(*actionCard().deleteButton(), actionCard().deleteButton()->boundingRect().center()));
    settle();
    EXPECT_EQ(bindingWrites, (QStringList{QStringLiteral("selection"), QStringLiteral("rule")}));
    ASSERT_EQ(selectionWrites.size(), 1u);
    EXPECT_FALSE(selectionWrites[0]);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_TRUE(writes[0].ruleData.children.empty());
    const QStringList names = trackedNames();
    EXPECT_EQ(names.mid(0, 2), (QStringList{QStringLiteral("Canvas - Click Delete Node"),
                                            QStringLiteral("Rule - Node Deleted")}));

    RuleFlowNodeButton& root = *canvas->card(rule.ruleData.id);
    QTest::mouseMove(view.viewport(), viewPoint(root, {100, 15}));
    settle();
    EXPECT_TRUE(root.isHovering());
    EXPECT_FALSE(root.canDelete());
    EXPECT_FALSE(root.deleteButton()->isVisible());
}

TEST_F(CardFixture, HeaderTagBadgeAndHeightGlide) {
    RuleNode root = rule.ruleData;
    RuleNode condition = canvasNode(RuleNodeKind::condition);
    condition.title = QString();
    condition.conditionMatchMode = RuleConditionMatchMode::or_;
    root.children.push_back(condition);
    rule.ruleData = root;
    canvas->setRule(rule);
    RuleValidationResult validation;
    validation.issues.push_back(RuleValidationIssue{});
    validation.issues.back().severity = RuleValidationSeverity::error;
    validation.issues.back().nodeID = condition.id;
    validation.issues.back().message = QStringLiteral("If needs a variable");
    canvas->setValidationResult(validation);

    const RuleFlowNodeButton& card = *canvas->card(condition.id);
    ASSERT_TRUE(card.matchModeTagRect());
    EXPECT_GE(card.matchModeTagRect()->left(), card.titleRect().right()) << "the tag follows the title";
    EXPECT_EQ(card.badgeTooltip(), QStringLiteral("needs a variable")) << "empty title: the fallback \"If\"";
    EXPECT_FALSE(actionCard().matchModeTagRect());

    // One more row: the card glides to its new height with the shared curve.
    RuleNode grown = rule.ruleData;
    grown.children[0].instances.push_back(canvasInstance());
    rule.ruleData = grown;
    canvas->setRule(rule);
    QVariantAnimation* glide = actionCard().heightAnimation();
    ASSERT_TRUE(glide);
    EXPECT_EQ(glide->duration(), 300);
    EXPECT_EQ(glide->easingCurve(), ruleFlowEaseOut());
    EXPECT_LT(actionCard().shownHeight(), actionCard().targetHeight());
}

TEST(CanvasNodePieces, BadgeTextsAndSurfaces) {
    struct Case {
        QString title;
        QString message;
        QString expected;
    };
    for (const Case& c : std::vector<Case>{
             {QStringLiteral("Notify"), QStringLiteral("Notify"), QString()},
             {QStringLiteral("Notify"), QStringLiteral("Notify has no text"), QStringLiteral("has no text")},
             {QStringLiteral("Notify"), QStringLiteral("Notifying failed"),
              QStringLiteral("Notifying failed")},
             {QStringLiteral("  "), QStringLiteral("Do needs an action"), QStringLiteral("needs an action")},
         }) {
        EXPECT_EQ(RuleFlowNodeWarningBadge::tooltipText(c.title, QStringLiteral("Do"), c.message), c.expected)
            << c.message.toStdString();
    }

    const AppPalette& palette = AppPalette::light();
    const auto kind = RuleNodeKind::action;
    const RuleFlowNodeSurface selectedHovered = RuleFlowNodeSurface::make(kind, true, true, false, palette);
    EXPECT_EQ(selectedHovered.fill, RuleFlowNodeSurface::kindFill(kind, palette));
    EXPECT_FALSE(selectedHovered.overlay);
    EXPECT_EQ(selectedHovered.border, palette.selectionBorder);
    EXPECT_EQ(selectedHovered.borderWidth, palette.selectionBorderWidth);
    const RuleFlowNodeSurface unreached = RuleFlowNodeSurface::make(kind, false, false, true, palette);
    EXPECT_EQ(unreached.fill, palette.controlBackground);
    EXPECT_FALSE(unreached.border);
    EXPECT_TRUE(RuleFlowNodeSurface::make(kind, false, true, false, palette).overlay);
}

TEST(CanvasNodePieces, APlaceholderOnlyNodeIsNeverUnreached) {
    RuleNode node = canvasNode(RuleNodeKind::action, {}, 1);
    RuleExecutionItemStatusSnapshot statuses;
    statuses.itemStatuses.insert({node.id, node.instances[0].id}, Status::notReached);
    EXPECT_FALSE(statuses.isNodeNotReached(node));
}

} // namespace
} // namespace mivo::test
