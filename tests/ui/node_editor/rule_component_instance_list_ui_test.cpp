#include "node_editor_fixture.h"
#include "ui/component_picker/rule_condition_match_mode_switch.h"
#include "ui/component_picker/rule_node_editor_chrome.h"
#include "ui/component_views/rule_block_presentation.h"
#include "ui/node_editor/rule_component_instance_list.h"
#include "widgets/controls/automation_buttons.h"
#include "widgets/controls/automation_icon_button.h"
#include "widgets/controls/automation_incomplete_indicator.h"
#include "widgets/controls/automation_link_button.h"
#include "widgets/controls/thin_scroller.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace mivo {
namespace {

using test::integer;
using test::textOf;

/// A host window holding one list, with the rule's root in its environment.
class InstanceListTest : public test::NodeEditorFixture {
protected:
    RuleComponentInstanceList& show(QSize size = QSize(290, 520)) {
        build(size);
        host->show();
        test::runQueuedCalls();
        return *list;
    }

    /// The list in a host window of `size`, not shown yet.
    void build(QSize size) {
        host = std::make_unique<QWidget>();
        UiEnvironment::set(*host, UiEnvironment::defaults(host.get()).withRuleFlowRootNode(root()));
        auto* layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        list = new RuleComponentInstanceList(ruleID(), nodeBinding(), RuleVariableScope::commonOnly(),
                                             parameterBinding(), services(), host.get());
        list->model().selectInstance = [this](const RuleNodeBlockPickerTarget& target) {
            targets.append(target);
        };
        layout->addWidget(list);
        host->resize(size);
    }

    static void enter(QWidget& widget) {
        QEnterEvent event(QPointF(5, 5), widget.mapToGlobal(QPointF(5, 5)),
                          widget.mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(&widget, &event);
    }

    /// Sends a drag event of `type` carrying `mime` to `target`; returns the action it ends with.
    static Qt::DropAction send(QWidget& target, QEvent::Type type, const QMimeData* mime) {
        const QPoint centre = target.rect().center();
        if (type == QEvent::Drop) {
            QDropEvent event(centre, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&target, &event);
            return event.isAccepted() ? event.dropAction() : Qt::IgnoreAction;
        }
        QDragEnterEvent event(centre, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &event);
        return event.isAccepted() ? event.dropAction() : Qt::IgnoreAction;
    }

    /// Drags instance `dragged` over the rows of `entered` in turn and drops on the last one;
    /// the drag ends as the operation returning would.
    void dragAndDrop(int dragged, const QList<int>& entered) {
        QDrag* drag = list->beginRowDrag(uuid(dragged));
        ASSERT_NE(drag, nullptr);
        // A drag first enters the row it starts from; Qt delivers the drop to the last entered.
        EXPECT_EQ(send(*list->row(uuid(dragged)), QEvent::DragEnter, drag->mimeData()), Qt::MoveAction);
        for (int id : entered) {
            EXPECT_EQ(send(*list->row(uuid(id)), QEvent::DragEnter, drag->mimeData()), Qt::MoveAction);
        }
        const int dropTarget = entered.isEmpty() ? dragged : entered.last();
        EXPECT_EQ(send(*list->row(uuid(dropTarget)), QEvent::Drop, drag->mimeData()), Qt::MoveAction);
        list->endRowDrag();
    }

    QList<int> order() const {
        QList<int> ids;
        for (const auto& held : node.instances) {
            ids.append(int(held.id.data4[7]) + 256 * int(held.id.data4[6]));
        }
        return ids;
    }

    std::unique_ptr<QWidget> host;
    RuleComponentInstanceList* list = nullptr;
    QList<RuleNodeBlockPickerTarget> targets;
};

TEST_F(InstanceListTest, EmptyStatesNameWhatTheNodeNeeds) {
    struct Case {
        RuleNodeKind kind;
        const char* button;
        const char* tip;
        const char* message;
        const char* link;
    };
    const Case cases[] = {
        {RuleNodeKind::trigger, "Add Trigger", "This rule starts when any trigger matches.",
         "At least one trigger is required.", "Add a trigger"},
        {RuleNodeKind::condition, "Select Variable", "", "Conditions evaluate a selected variable.",
         "Select a variable"},
        {RuleNodeKind::action, "Add Action", "Actions run in the order they appear.",
         "At least one action is required.", "Add an action"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        useNode(c.kind, {});
        targets.clear();
        auto& shown = show();
        EXPECT_EQ(shown.addButtonTitle(), QString::fromUtf8(c.button));
        EXPECT_TRUE(shown.clearLink()->isHidden());
        EXPECT_TRUE(shown.clearSpacer()->isHidden());
        EXPECT_EQ(shown.tipText(), QString::fromUtf8(c.tip));
        EXPECT_EQ(shown.matchModeTip() != nullptr, c.kind == RuleNodeKind::condition);
        EXPECT_EQ(shown.emptyMessage()->text(), QString::fromUtf8(c.message));
        EXPECT_EQ(shown.emptyLink()->configuration().title, QString::fromUtf8(c.link));
        ASSERT_TRUE(shown.emptyState()->isVisible());
        // Centred in the scroll area, then raised by 0.22 of its height.
        const QRect area = shown.scrollArea()->geometry();
        const qreal centre = shown.emptyState()->geometry().center().y() + 0.5;
        EXPECT_NEAR(centre, area.center().y() + 0.5 - 0.22 * area.height(), 1.0);

        QTest::mouseClick(shown.emptyLink(), Qt::LeftButton);
        ASSERT_EQ(targets.size(), 1);
        EXPECT_EQ(targets[0], (RuleNodeBlockPickerTarget{c.kind, std::nullopt}));
    }

    useNode(RuleNodeKind::condition, {});
    show();
    const QStringList words = [&] {
        QStringList texts;
        for (QLabel* label : list->matchModeTip()->findChildren<QLabel*>()) {
            texts.append(label->text());
        }
        return texts;
    }();
    EXPECT_EQ(words, (QStringList{QStringLiteral("Conditions use"), QStringLiteral("logic.")}));
}

TEST_F(InstanceListTest, AnEmptyListBuiltHiddenPlacesItsMessageWhenItShows) {
    // As a drawer opens: the list is made and sized inside a hidden window, which then shows,
    // and nothing after the show lays the list out again.
    useNode(RuleNodeKind::action, {});
    for (const QSize size : {QSize(290, 520), QSize(290, 1000)}) {
        SCOPED_TRACE(size.height());
        build(size);
        host->show();
        const auto inList = [this](const QWidget* widget) {
            return QRect(widget->mapTo(list, QPoint(0, 0)), widget->size());
        };
        ASSERT_TRUE(list->emptyState()->isVisible());
        const QRect message = inList(list->emptyMessage());
        EXPECT_FALSE(message.intersects(inList(list->addButton())));
        EXPECT_TRUE(list->scrollArea()->geometry().contains(inList(list->emptyState())));
        // The sentence as wide as the list within its margins, its link below it.
        EXPECT_EQ(message.width(), list->width() - 28);
        EXPECT_LE(message.bottom(), inList(list->emptyLink()).top());
        EXPECT_GE(message.height(), list->emptyMessage()->heightForWidth(message.width()));
    }
}

TEST_F(InstanceListTest, RowsShowTitlesHandlesAndDividersByCount) {
    useNode(RuleNodeKind::action, {QStringLiteral("action.control.delay")});
    show();
    auto* only = list->rows().value(0);
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(only->titleLabel()->text(), QStringLiteral("Action #1"));
    EXPECT_TRUE(only->dragHandle()->isHidden());
    EXPECT_FALSE(only->deleteButton()->isHidden());
    EXPECT_TRUE(only->bottomDivider()->isHidden());
    EXPECT_TRUE(list->clearLink()->isHidden());

    useNode(RuleNodeKind::action,
            {QStringLiteral("action.control.delay"), QStringLiteral("action.control.delay")});
    show();
    EXPECT_FALSE(list->clearLink()->isHidden());
    EXPECT_FALSE(list->clearSpacer()->isHidden());
    const auto two = list->rows();
    EXPECT_FALSE(two[0]->dragHandle()->isHidden());
    EXPECT_FALSE(two[1]->dragHandle()->isHidden());
    EXPECT_FALSE(two[0]->bottomDivider()->isHidden());
    EXPECT_TRUE(two[1]->bottomDivider()->isHidden());

    useNode(RuleNodeKind::action,
            {QStringLiteral("action.control.delay"), QStringLiteral("action.control.delay"),
             QStringLiteral("action.control.delay")});
    show();
    EXPECT_EQ(list->rows()[2]->titleLabel()->text(), QStringLiteral("Action #3"));
    EXPECT_EQ(RuleComponentInstanceListItem::instanceTitle(RuleNodeKind::condition, 0),
              QStringLiteral("Condition #1"));
}

TEST_F(InstanceListTest, ChangeAndDeleteTakeClicksOnlyOnAHoveredRow) {
    useNode(RuleNodeKind::action,
            {QStringLiteral("action.control.delay"), QStringLiteral("action.control.delay")});
    show();
    auto* second = list->rows()[1];
    QTest::mouseClick(second->changeLink(), Qt::LeftButton);
    QTest::mouseClick(second->deleteButton(), Qt::LeftButton, {}, QPoint(12, 12));
    EXPECT_TRUE(targets.isEmpty());
    EXPECT_EQ(node.instances.size(), 2u);
    EXPECT_TRUE(second->changeLink()->testAttribute(Qt::WA_TransparentForMouseEvents));

    enter(*second);
    EXPECT_FALSE(second->changeLink()->testAttribute(Qt::WA_TransparentForMouseEvents));
    QTest::mouseClick(second->changeLink(), Qt::LeftButton);
    ASSERT_EQ(targets.size(), 1);
    EXPECT_EQ(targets[0], (RuleNodeBlockPickerTarget{RuleNodeKind::action, 1}));
    QTest::mouseClick(second->deleteButton(), Qt::LeftButton, {}, QPoint(12, 12));
    EXPECT_EQ(instanceIDs(), QList<QUuid>{uuid(1)});
}

TEST_F(InstanceListTest, IncompleteRowsMarkThemselvesExceptAnUnchosenComponent) {
    useNode(RuleNodeKind::action, {QStringLiteral("component.unselected"),
                                   QStringLiteral("action.desktop.toggle-showing-desktop")});
    node.instances[0].configuration.values.clear();
    show();
    auto* unchosen = list->rows()[0];
    ASSERT_TRUE(unchosen->incompleteMessage().has_value());
    EXPECT_FALSE(unchosen->showsIncompleteMarker());
    EXPECT_TRUE(unchosen->incompleteMarker()->isHidden());
    EXPECT_TRUE(UiEnvironment::of(unchosen->editor()).value<RuleBlockIncompleteStateKey>());

    auto* complete = list->rows()[1];
    EXPECT_FALSE(complete->incompleteMessage().has_value()) << complete->incompleteMessage()->toStdString();
    EXPECT_FALSE(UiEnvironment::of(complete->editor()).value<RuleBlockIncompleteStateKey>());

    // The editor's analytics context names the row's instance.
    const auto context = UiEnvironment::of(complete->editor()).value<ComponentEditorAnalyticsContextKey>();
    ASSERT_TRUE(context.has_value());
    EXPECT_EQ(context->componentInstanceID, uuid(2));
    EXPECT_EQ(context->componentCount, 2);
    EXPECT_EQ(context->ruleID, ruleID());
}

TEST_F(InstanceListTest, DragPreviewCentresTheCopiedHandleUnderThePointer) {
    useNode(RuleNodeKind::action,
            {QStringLiteral("action.control.delay"), QStringLiteral("action.control.delay")});
    show();
    std::unique_ptr<RuleNodeInstanceDragPreview> preview(list->rows()[0]->makeDragPreview());
    EXPECT_EQ(preview->size(), QSize(480, 360));
    EXPECT_EQ(preview->card()->geometry().topLeft(), QPoint(0, 159));
    EXPECT_EQ(preview->card()->width(), 290);
    // Never narrower than the card.
    RuleNodeInstanceDragPreviewMetrics wide;
    wide.headerControlSize = 200;
    EXPECT_EQ(wide.frameWidth(), 290);

    QDrag* drag = list->beginRowDrag(uuid(1));
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->hotSpot(), QPoint(240, 180));
    EXPECT_EQ(drag->pixmap().size(), QSize(480, 360));
    EXPECT_EQ(drag->mimeData()->text(), uuid(1).toString(QUuid::WithoutBraces));
    EXPECT_TRUE(drag->mimeData()->hasFormat(RuleComponentInstanceList::dragMimeType()));
    list->endRowDrag();
}

TEST_F(InstanceListTest, MatchModeSwitchWritesOnlyTheOtherHalf) {
    useNode(RuleNodeKind::condition, {QStringLiteral("common.clipboard-text")});
    show();
    auto* modeSwitch = list->matchModeTip()->modeSwitch();
    EXPECT_EQ(modeSwitch->size(), QSize(80, 21));
    QTest::mouseClick(modeSwitch, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(writes, 0);

    QTest::mouseClick(modeSwitch, Qt::LeftButton, {}, QPoint(60, 10));
    EXPECT_EQ(node.conditionMatchMode, RuleConditionMatchMode::or_);
    EXPECT_EQ(writes, 1);
    const QVariantAnimation& slide = modeSwitch->indicatorAnimation();
    EXPECT_EQ(slide.state(), QAbstractAnimation::Running);
    EXPECT_EQ(slide.duration(), 240);
    EXPECT_EQ(slide.easingCurve(), RuleConditionMatchModeSwitch::animationCurve());
    EXPECT_NEAR(slide.easingCurve().valueForProgress(0.25), 0.129, 0.01); // ease-in-out
    EXPECT_EQ(slide.endValue().toReal(), 1.0);
}

TEST_F(InstanceListTest, DeletingAndClearingReportBeforeAndAfterTheChange) {
    useNode(RuleNodeKind::action, {QStringLiteral("action.control.delay")});
    show();
    list->model().deleteInstance(uuid(1));
    list->model().deleteInstance(uuid(1)); // gone: nothing more
    auto events = tracked();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].first, QStringLiteral("Component Editor - Click Delete Component"));
    EXPECT_EQ(integer(events[0].second, "component_count"), 1);
    EXPECT_EQ(events[1].first, QStringLiteral("Rule - Component Deleted"));
    EXPECT_EQ(integer(events[1].second, "component_count"), 0);
    EXPECT_EQ(textOf(events[1].second, "deletion_source"), QStringLiteral("instance_delete"));
    EXPECT_EQ(textOf(events[1].second, "component_instance_id"),
              uuid(1).toString(QUuid::WithoutBraces).toUpper());
    EXPECT_TRUE(list->emptyState()->isVisible());

    clearTracked();
    useNode(RuleNodeKind::action,
            {QStringLiteral("action.control.delay"), QStringLiteral("action.unknown.thing"),
             QStringLiteral("action.file.create")});
    show();
    QTest::mouseClick(list->clearLink(), Qt::LeftButton);
    EXPECT_TRUE(node.instances.empty());
    events = tracked();
    ASSERT_EQ(events.size(), 4);
    EXPECT_EQ(events[0].first, QStringLiteral("Component Editor - Click Clear Components"));
    EXPECT_EQ(integer(events[0].second, "component_count"), 3);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(events[i].first, QStringLiteral("Rule - Component Deleted"));
        EXPECT_EQ(integer(events[i].second, "component_count"), 0);
        EXPECT_EQ(textOf(events[i].second, "deletion_source"), QStringLiteral("clear_all"));
        EXPECT_EQ(textOf(events[i].second, "component_instance_id"),
                  uuid(i).toString(QUuid::WithoutBraces).toUpper());
    }
    // A key the catalogue does not hold has no title to send.
    EXPECT_TRUE(events[1].second.contains(QStringLiteral("component_title")));
    EXPECT_FALSE(events[2].second.contains(QStringLiteral("component_title")));
    EXPECT_EQ(textOf(events[2].second, "component_key"), QStringLiteral("action.unknown.thing"));
}

TEST_F(InstanceListTest, RemovingInstancesTakesTheFocusFromTheActiveWindow) {
    useNode(RuleNodeKind::action, {QStringLiteral("action.control.delay")});
    show();
    auto* field = new QLineEdit(host.get());
    field->show();
    QApplication::setActiveWindow(host.get());
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    list->model().deleteInstance(uuid(1));
    EXPECT_FALSE(field->hasFocus());
}

TEST_F(InstanceListTest, ReorderingMovesLiveAndReportsTheFinalPlaceOnce) {
    const QStringList four{QStringLiteral("action.control.delay"), QStringLiteral("action.control.delay"),
                           QStringLiteral("action.control.delay"), QStringLiteral("action.control.delay")};
    struct Case {
        int dragged;
        QList<int> entered;
        QList<int> order;
        std::optional<std::pair<int, int>> reported;
    };
    const Case cases[] = {
        {1, {3}, {2, 3, 1, 4}, std::pair{0, 2}},       {4, {2}, {1, 4, 2, 3}, std::pair{3, 1}},
        {1, {2, 3, 4}, {2, 3, 4, 1}, std::pair{0, 3}}, // several rows, one report
        {2, {3, 3}, {1, 2, 3, 4}, std::nullopt},       // away and back again
        {3, {}, {1, 2, 3, 4}, std::nullopt},           // dropped on its own row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dragged);
        useNode(RuleNodeKind::action, four);
        clearTracked();
        show();
        dragAndDrop(c.dragged, c.entered);
        EXPECT_EQ(order(), c.order);
        const auto events = tracked();
        EXPECT_FALSE(list->model().isDragging());
        if (!c.reported) {
            EXPECT_TRUE(events.isEmpty());
            continue;
        }
        ASSERT_EQ(events.size(), 2);
        EXPECT_EQ(events[0].first, QStringLiteral("Component Editor - Reorder Component"));
        EXPECT_EQ(events[1].first, QStringLiteral("Rule - Component Reordered"));
        EXPECT_EQ(integer(events[1].second, "from_index"), c.reported->first);
        EXPECT_EQ(integer(events[1].second, "to_index"), c.reported->second);
        EXPECT_EQ(integer(events[1].second, "component_count"), 4);
        // The rows follow the node's order.
        QList<QUuid> rowIDs;
        for (auto* row : list->rows()) {
            rowIDs.append(row->instanceID());
        }
        EXPECT_EQ(rowIDs, instanceIDs());
    }
}

TEST_F(InstanceListTest, ActionRowsKeepTheirScopesWhileDraggedAndTakeNewOnesAfter) {
    // The file action's output is visible to the delay below it, and not once the delay is above.
    useNode(RuleNodeKind::action,
            {QStringLiteral("action.file.create"), QStringLiteral("action.control.delay")});
    show();
    const auto groupsOf = [&](int id) {
        return list->row(uuid(id))->configuration().variableScope.actionVariableGroups.size();
    };
    ASSERT_EQ(groupsOf(2), 1);
    EXPECT_EQ(groupsOf(1), 0);

    QDrag* drag = list->beginRowDrag(uuid(2));
    send(*list->row(uuid(1)), QEvent::DragEnter, drag->mimeData());
    EXPECT_EQ(order(), (QList<int>{2, 1}));
    EXPECT_EQ(groupsOf(2), 1); // the scope it had when the drag began
    send(*list->row(uuid(1)), QEvent::Drop, drag->mimeData());
    list->endRowDrag();
    EXPECT_EQ(groupsOf(2), 0);
    EXPECT_EQ(groupsOf(1), 0);
    EXPECT_EQ(list->rows()[0]->titleLabel()->text(), QStringLiteral("Action #1"));
}

TEST_F(InstanceListTest, ForeignDragsAreIgnored) {
    useNode(RuleNodeKind::action,
            {QStringLiteral("action.control.delay"), QStringLiteral("action.control.delay")});
    show();
    QMimeData foreign;
    foreign.setText(uuid(2).toString(QUuid::WithoutBraces));
    EXPECT_EQ(send(*list->row(uuid(1)), QEvent::DragEnter, &foreign), Qt::IgnoreAction);
    EXPECT_EQ(send(*list->row(uuid(1)), QEvent::Drop, &foreign), Qt::IgnoreAction);
    EXPECT_EQ(order(), (QList<int>{1, 2}));
    EXPECT_EQ(writes, 0);
    EXPECT_TRUE(tracked().isEmpty());

    // Even the list's own type is refused while none of its rows is being dragged.
    QDrag* drag = list->beginRowDrag(uuid(2));
    QMimeData copy;
    copy.setData(RuleComponentInstanceList::dragMimeType(),
                 drag->mimeData()->data(RuleComponentInstanceList::dragMimeType()));
    list->endRowDrag();
    EXPECT_EQ(send(*list->row(uuid(1)), QEvent::DragEnter, &copy), Qt::IgnoreAction);
    EXPECT_EQ(order(), (QList<int>{1, 2}));
}

TEST_F(InstanceListTest, ADragEndedOutsideKeepsTheOrderAndClearsItsState) {
    useNode(RuleNodeKind::action,
            {QStringLiteral("action.control.delay"), QStringLiteral("action.file.create")});
    show();
    QDrag* drag = list->beginRowDrag(uuid(2));
    send(*list->row(uuid(1)), QEvent::DragEnter, drag->mimeData());
    list->endRowDrag(); // released outside the list
    EXPECT_EQ(order(), (QList<int>{2, 1}));
    EXPECT_TRUE(tracked().isEmpty());
    EXPECT_FALSE(list->model().draggingInstanceID());
    EXPECT_FALSE(list->model().draggingOriginalIndex());
    EXPECT_FALSE(list->model().draggingVariableScopes());

    // A row added below sees the actions now above it, the file action among them.
    node.instances.push_back(instance(QStringLiteral("action.control.delay"), 3));
    list->refresh();
    EXPECT_EQ(list->row(uuid(3))->configuration().variableScope.actionVariableGroups.size(), 1);
    // The next drop reports nothing stale.
    list->model().completeInstanceDrop();
    EXPECT_TRUE(tracked().isEmpty());
}

TEST_F(InstanceListTest, ALongListsKnobLeavesTheRowsTheirWidthAndStaysOffTheirContent) {
    QStringList keys;
    for (int i = 0; i < 6; ++i) {
        keys.append(QStringLiteral("action.control.delay"));
    }
    useNode(RuleNodeKind::action, keys);
    show(QSize(290, 260));
    QScrollArea& area = *list->scrollArea();
    ASSERT_GT(area.verticalScrollBar()->maximum(), 0) << "the rows overflow";
    const auto* knob = area.findChild<ThinScrollerKnob*>();
    ASSERT_TRUE(knob && knob->isVisible());
    EXPECT_FALSE(area.verticalScrollBar()->isVisible());
    EXPECT_EQ(area.viewport()->width(), area.width()) << "nothing beside the rows takes their width";
    for (RuleComponentInstanceListItem* row : list->rows()) {
        ASSERT_EQ(row->width(), area.width());
        for (const QWidget* child : row->findChildren<QWidget*>()) {
            if (!child->isVisible() || child->width() >= row->width()) {
                continue; // the row's divider runs across the whole row
            }
            const QRect inArea(child->mapTo(&area, QPoint(0, 0)), child->size());
            EXPECT_FALSE(inArea.intersects(knob->geometry())) << child->metaObject()->className();
        }
    }
}

TEST_F(InstanceListTest, OnlyAnAddScrollsToTheBottomAnchor) {
    QStringList keys;
    for (int i = 0; i < 6; ++i) {
        keys.append(QStringLiteral("action.control.delay"));
    }
    useNode(RuleNodeKind::action, keys);
    show(QSize(290, 260));
    node.instances.push_back(instance(QStringLiteral("action.control.delay"), 7));
    list->refresh();
    EXPECT_EQ(list->scrollAnimation(), nullptr); // on the next turn
    test::runQueuedCalls();
    ASSERT_NE(list->scrollAnimation(), nullptr);
    // The new row opens while the list scrolls; both end together, the new row in view.
    RuleComponentInstanceListItem* added = list->row(uuid(7));
    ASSERT_NE(added, nullptr);
    auto* opening = added->findChild<QPropertyAnimation*>();
    ASSERT_NE(opening, nullptr);
    opening->setCurrentTime(opening->duration());
    list->scrollArea()->widget()->layout()->activate();
    list->scrollAnimation()->setCurrentTime(list->scrollAnimation()->duration());
    const QRect anchor = list->bottomAnchor()->geometry();
    EXPECT_EQ(anchor.bottom() + 1 - list->scrollArea()->verticalScrollBar()->value(),
              list->scrollArea()->viewport()->height());
    EXPECT_GE(added->y() - list->scrollArea()->verticalScrollBar()->value(), 0);

    // The new row grows once it is in view (a permission note comes with its validation): the
    // list's end stays in view. Once the user has scrolled, growing rows move nothing.
    QScrollBar& bar = *list->scrollArea()->verticalScrollBar();
    const auto grow = [&] {
        added->setMinimumHeight(added->height() + 60);
        list->scrollArea()->widget()->layout()->activate();
        test::runQueuedCalls();
    };
    grow();
    EXPECT_EQ(list->bottomAnchor()->geometry().bottom() + 1 - bar.value(),
              list->scrollArea()->viewport()->height());
    bar.setValue(0);
    grow();
    EXPECT_EQ(bar.value(), 0);

    // Replacing, deleting and reordering scroll nothing.
    list->scrollArea()->verticalScrollBar()->setValue(0);
    node.instances[0].key = RuleComponentKey(QStringLiteral("action.file.create"));
    list->refresh();
    list->model().deleteInstance(uuid(2));
    QDrag* drag = list->beginRowDrag(uuid(3));
    send(*list->row(uuid(4)), QEvent::DragEnter, drag->mimeData());
    send(*list->row(uuid(4)), QEvent::Drop, drag->mimeData());
    list->endRowDrag();
    test::runQueuedCalls();
    EXPECT_EQ(list->scrollAnimation(), nullptr);
    EXPECT_EQ(list->scrollArea()->verticalScrollBar()->value(), 0);
}

} // namespace
} // namespace mivo
