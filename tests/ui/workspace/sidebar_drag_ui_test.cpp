#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_clock.h"
#include "storage/file_operations.h"
#include "storage/json_rule_repository.h"
#include "storage/rule_file_coding.h"
#include "storage/storage_test_support.h"
#include "ui/sidebar/automations_sidebar.h"
#include "ui/sidebar/automations_sidebar_list_view.h"
#include "widgets/theme/app_theme_root.h"
#include "workspace_fixture.h"

#include <QApplication>
#include <QDirIterator>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>

namespace mivo {
namespace {

using test::idText;
using test::placedRule;
using test::uuid;

RuleGroup namedGroup(int n, const QString& title, double order) {
    RuleGroup group = test::group(n, order);
    group.title = title;
    return group;
}

/// The workspace's sidebar pane over a loaded store; drags go through the list's starter seam,
/// events are sent to its viewport as the platform would.
struct DragFixture : test::WorkspaceModelFixture {
    explicit DragFixture(RuleFile file)
        : WorkspaceModelFixture(std::move(file)) {
        show();
    }
    explicit DragFixture(RuleRepository& files)
        : WorkspaceModelFixture(files) {
        show();
    }
    void show() {
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
        root = std::make_unique<QWidget>();
        new AppThemeRoot(*root, nullptr, windowSettings);
        pane = new AutomationsSidebar(sidebar(), harness.sim.clock, SidebarLinks{}, root.get());
        root->resize(205, 600);
        pane->resize(205, 600);
        root->show();
        list().setDragStarter([this](std::unique_ptr<QMimeData> data, QPixmap preview) {
            dragData = std::move(data);
            EXPECT_FALSE(preview.isNull());
        });
        recorder.events.clear();
    }
    ~DragFixture() { root.reset(); }

    AutomationsSidebarListView& list() { return pane->list(); }
    QWidget* viewport() { return list().viewport(); }

    bool begin(int n) { return list().startDrag(sidebar().rowIndex(uuid(n))); }
    /// The top edge of the first row of root entry `index` (its strip), or below the last row.
    QPointF zone(int index) {
        const auto& rows = sidebar().rows();
        for (int i = 0; i < int(rows.size()); ++i) {
            if (rows[size_t(i)].rootIndex == index) {
                return {60, list().layout().slotTops[size_t(i)] + 1};
            }
        }
        return {60, list().layout().slotTops.back() + SidebarListLayout::slotHeight + 0.5};
    }
    QPointF middle(int n) { return list().rowRect(sidebar().rowIndex(uuid(n))).center(); }

    /// Hovers `point` with `data` (the started drag's by default): enter once, then moves.
    bool hover(QPointF point, QMimeData* data = nullptr) {
        data = data ? data : dragData.get();
        if (!entered) {
            QDragEnterEvent enter(point.toPoint(), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport(), &enter);
            entered = true;
            return enter.isAccepted();
        }
        QDragMoveEvent move(point.toPoint(), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &move);
        return move.isAccepted();
    }
    Qt::DropAction drop(QPointF point, QMimeData* data = nullptr) {
        QDropEvent event(point, Qt::MoveAction, data ? data : dragData.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &event);
        return event.isAccepted() ? event.dropAction() : Qt::IgnoreAction;
    }
    /// The drag's loop returns.
    void end() {
        list().finishDrag();
        entered = false;
        dragData.reset();
    }
    void dropAndEnd(QPointF point) {
        drop(point);
        end();
    }
    QList<double> rootOrders() {
        QList<double> orders;
        for (const SidebarListItem& item : sidebar().rootListItems()) {
            orders << (item.asRule() ? item.asRule()->metadata.rootOrder.value_or(0)
                                     : item.asGroup()->metadata.rootOrder);
        }
        return orders;
    }

    MemorySettings windowSettings;
    std::unique_ptr<QWidget> root;
    AutomationsSidebar* pane = nullptr;
    std::unique_ptr<QMimeData> dragData;
    bool entered = false;
};

RuleFile rootABC() {
    RuleFile file;
    file.rules = {placedRule(1, QStringLiteral("A"), std::nullopt, 100),
                  placedRule(2, QStringLiteral("B"), std::nullopt, 200),
                  placedRule(3, QStringLiteral("C"), std::nullopt, 300)};
    return file;
}

TEST(SidebarDragTest, RootInsertionTargetsReorderTheRootListWithoutSaving) {
    struct Case {
        int dragged;
        int zone;
        QStringList expected;
    };
    const Case cases[] = {
        {1, 0, {"A", "B", "C"}}, {1, 1, {"A", "B", "C"}}, {1, 2, {"B", "A", "C"}},
        {1, 3, {"B", "C", "A"}}, {3, 0, {"C", "A", "B"}},
    };
    for (const Case& c : cases) {
        DragFixture f(rootABC());
        ASSERT_TRUE(f.begin(c.dragged));
        EXPECT_EQ(f.dragData->text(), "rule:" + idText(c.dragged));
        EXPECT_EQ(f.list().dropTargetAt(f.zone(c.zone)), SidebarDropTarget::rootInsertion(c.zone));
        EXPECT_TRUE(f.hover(f.zone(c.zone)));
        EXPECT_EQ(f.rootTitles(), c.expected) << c.dragged << " over " << c.zone;
        if (c.expected != QStringList({"A", "B", "C"})) {
            EXPECT_EQ(f.rootOrders(), QList<double>({100, 200, 300}));
        }
        EXPECT_EQ(f.savesAfterDebounce(), 0u) << "staged, not saved";
        EXPECT_EQ(f.drop(f.zone(c.zone)), Qt::MoveAction);
        f.end();
        EXPECT_EQ(f.savesAfterDebounce(), c.expected == QStringList({"A", "B", "C"}) ? 0u : 1u)
            << "a drop that moves nothing saves nothing";
        EXPECT_FALSE(f.sidebar().isDraggingAnyItem());
    }
}

TEST(SidebarDragTest, GroupsReorderOverGroupRowsAndRulesJoinAGroupsEnd) {
    RuleFile file;
    file.rules = {placedRule(1, QStringLiteral("A"), std::nullopt, 200),
                  placedRule(11, QStringLiteral("R1"), 20, 100)};
    file.groups = {namedGroup(10, QStringLiteral("G1"), 100), namedGroup(20, QStringLiteral("G2"), 300)};
    {
        DragFixture f(file);
        ASSERT_TRUE(f.begin(10));
        f.hover(f.middle(20));
        EXPECT_EQ(f.rootTitles(), QStringList({"A", "G2", "G1"}));
        f.dropAndEnd(f.middle(10));
        EXPECT_EQ(f.recorder.events, QStringList({"Sidebar - Reorder Group group_id=" + idText(10)}));
    }
    {
        DragFixture f(file);
        ASSERT_TRUE(f.begin(1));
        f.hover(f.middle(20));
        EXPECT_EQ(f.sidebar().highlightedGroupID(), uuid(20));
        EXPECT_TRUE(f.sidebar().rows()[size_t(f.sidebar().rowIndex(uuid(20)))].isDropTarget);
        EXPECT_EQ(f.groupTitles(20), QStringList({"R1", "A"}));
        EXPECT_FALSE(f.sidebar().expandedGroupIDs().contains(uuid(20)));
        f.dropAndEnd(f.middle(20));
        EXPECT_EQ(f.recorder.events,
                  QStringList({"Sidebar - Move Rule from_location=ungrouped rule_id=" + idText(1) +
                               " to_group_id=" + idText(20) + " to_location=group"}));
        EXPECT_EQ(f.savesAfterDebounce(), 1u);
        EXPECT_FALSE(f.sidebar().highlightedGroupID());
    }
}

TEST(SidebarDragTest, InsideAGroupRulesLandAfterARowBelowAndBeforeARowAbove) {
    RuleFile file;
    file.rules = {
        placedRule(1, QStringLiteral("A"), std::nullopt, 100), placedRule(11, QStringLiteral("R1"), 10, 100),
        placedRule(12, QStringLiteral("R2"), 10, 200), placedRule(13, QStringLiteral("R3"), 10, 300)};
    file.groups = {namedGroup(10, QStringLiteral("G"), 200)};
    for (const auto& [dragged, over, expected] :
         {std::tuple{11, 13, QStringList{"R2", "R3", "R1"}}, {13, 11, QStringList{"R3", "R1", "R2"}}}) {
        DragFixture f(file);
        f.sidebar().toggleGroupExpanded(uuid(10));
        ASSERT_TRUE(f.begin(dragged));
        f.hover(f.middle(over));
        EXPECT_EQ(f.groupTitles(10), expected);
        f.dropAndEnd(f.middle(over));
        EXPECT_EQ(f.recorder.events.filter("Reorder Rule"),
                  QStringList({"Sidebar - Reorder Rule rule_id=" + idText(dragged)}));
    }
}

TEST(SidebarDragTest, ARuleCarriedThroughTheRootIntoAnotherGroupReportsOneMove) {
    RuleFile file;
    file.rules = {placedRule(1, QStringLiteral("A"), std::nullopt, 200),
                  placedRule(11, QStringLiteral("R1"), 10, 100),
                  placedRule(21, QStringLiteral("S1"), 20, 100)};
    file.groups = {namedGroup(10, QStringLiteral("G1"), 100), namedGroup(20, QStringLiteral("G2"), 300)};
    DragFixture f(file);
    f.sidebar().toggleGroupExpanded(uuid(10));
    f.recorder.events.clear();
    ASSERT_TRUE(f.begin(11));
    f.hover(f.zone(2));
    EXPECT_EQ(f.rootTitles(), QStringList({"G1", "A", "R1", "G2"}));
    f.hover(f.middle(20));
    EXPECT_EQ(f.groupTitles(20), QStringList({"S1", "R1"}));
    f.dropAndEnd(f.middle(20));
    EXPECT_EQ(f.recorder.events, QStringList({"Sidebar - Move Rule from_group_id=" + idText(10) +
                                              " from_location=group rule_id=" + idText(11) +
                                              " to_group_id=" + idText(20) + " to_location=group"}));
    EXPECT_EQ(f.savesAfterDebounce(), 1u);
}

TEST(SidebarDragTest, WithOneRootItemOnlyRulesInsideGroupsDrag) {
    RuleFile file;
    file.rules = {placedRule(11, QStringLiteral("R1"), 10, 100)};
    file.groups = {namedGroup(10, QStringLiteral("G"), 100)};
    DragFixture f(file);
    f.sidebar().toggleGroupExpanded(uuid(10));
    EXPECT_FALSE(f.begin(10));
    EXPECT_TRUE(f.begin(11));
    f.end();

    RuleFile single;
    single.rules = {placedRule(1, QStringLiteral("A"), std::nullopt, 100)};
    DragFixture g(single);
    EXPECT_FALSE(g.begin(1));
}

TEST(SidebarDragTest, AForeignTextDropIsRefusedAndSavesNothing) {
    DragFixture f(rootABC());
    QMimeData foreign;
    foreign.setText("rule:" + idText(1));
    for (const QPointF& point : {f.middle(2), f.zone(2)}) {
        f.entered = false;
        EXPECT_FALSE(f.hover(point, &foreign));
        EXPECT_EQ(f.drop(point, &foreign), Qt::IgnoreAction);
    }
    // Nor while a drag of its own runs.
    ASSERT_TRUE(f.begin(3));
    f.entered = false;
    EXPECT_FALSE(f.hover(f.zone(0), &foreign));
    EXPECT_EQ(f.drop(f.zone(0), &foreign), Qt::IgnoreAction);
    EXPECT_EQ(f.rootTitles(), QStringList({"A", "B", "C"}));
    EXPECT_EQ(f.savesAfterDebounce(), 0u);
    EXPECT_TRUE(f.recorder.events.isEmpty());
}

TEST(SidebarDragTest, ADragReleasedOutsideAfterStagingSavesOnceAndClearsItsStrips) {
    DragFixture f(rootABC());
    ASSERT_TRUE(f.begin(1));
    f.hover(f.zone(2));
    QDragLeaveEvent leave;
    QApplication::sendEvent(f.viewport(), &leave);
    EXPECT_TRUE(f.sidebar().isDraggingAnyItem());
    f.end();
    EXPECT_FALSE(f.sidebar().isDraggingAnyItem());
    EXPECT_EQ(f.list().dropTargetAt(f.zone(1)), SidebarDropTarget::list()) << "no strips after the drag";
    EXPECT_EQ(f.savesAfterDebounce(), 1u);
    EXPECT_EQ(f.recorder.events, QStringList({"Sidebar - Reorder Rule rule_id=" + idText(1)}));
    f.end();
    EXPECT_EQ(f.recorder.events.size(), 1);
}

/// Root titles (rules and groups) of the rules file saved last, in their saved order.
QStringList savedRootOrder(const RuleFile& file) {
    std::vector<std::pair<double, QString>> entries;
    for (const AutomationRule& rule : file.rules) {
        if (!rule.metadata.groupID) {
            entries.emplace_back(rule.metadata.rootOrder.value_or(0), rule.title);
        }
    }
    for (const RuleGroup& group : file.groups) {
        entries.emplace_back(group.metadata.rootOrder, group.title);
    }
    std::sort(entries.begin(), entries.end());
    QStringList titles;
    for (const auto& entry : entries) {
        titles << entry.second;
    }
    return titles;
}

TEST(SidebarDragTest, ADropOnARowsMiddleSavesWhatTheHoversStaged) {
    DragFixture f(rootABC());
    ASSERT_TRUE(f.begin(1));
    f.hover(f.zone(2));
    // On to the middle of C: the list area, which stages nothing more.
    ASSERT_EQ(f.list().dropTargetAt(f.middle(3)), SidebarDropTarget::list());
    f.hover(f.middle(3));
    EXPECT_EQ(f.rootTitles(), QStringList({"B", "A", "C"}));
    EXPECT_EQ(f.drop(f.middle(3)), Qt::MoveAction);
    f.end();
    ASSERT_EQ(f.savesAfterDebounce(), 1u);
    EXPECT_EQ(savedRootOrder(f.repository.saves.back()), QStringList({"B", "A", "C"}));
    EXPECT_EQ(f.recorder.events, QStringList({"Sidebar - Reorder Rule rule_id=" + idText(1)}));
    EXPECT_FALSE(f.sidebar().isDraggingAnyItem());

    // A drop there that staged nothing changes nothing.
    f.recorder.events.clear();
    ASSERT_TRUE(f.begin(3));
    f.hover(f.middle(1));
    f.dropAndEnd(f.middle(1));
    EXPECT_EQ(f.rootTitles(), QStringList({"B", "A", "C"}));
    EXPECT_EQ(f.savesAfterDebounce(), 1u);
    EXPECT_TRUE(f.recorder.events.isEmpty());
}

TEST(SidebarDragTest, EscapeDuringADragPutsTheOrderBackAndSavesIt) {
    RuleFile file = rootABC();
    file.rules.push_back(placedRule(11, QStringLiteral("R1"), 10, 100));
    file.groups = {namedGroup(10, QStringLiteral("G"), 400)};
    DragFixture f(file);
    const std::vector<AutomationRule> before = f.store().rules();
    ASSERT_TRUE(f.begin(1));
    f.hover(f.zone(3));
    f.hover(f.middle(10));
    EXPECT_EQ(f.groupTitles(10), QStringList({"R1", "A"}));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(f.viewport(), &escape);
    f.end();
    EXPECT_EQ(f.rootTitles(), QStringList({"A", "B", "C", "G"}));
    EXPECT_EQ(f.groupTitles(10), QStringList({"R1"}));
    EXPECT_EQ(f.store().rules(), before) << "placements and stamps as they were";
    ASSERT_EQ(f.savesAfterDebounce(), 1u) << "a file that holds them is not written (on disk below)";
    EXPECT_EQ(f.repository.saves.back().rules, before);
    EXPECT_TRUE(f.recorder.events.isEmpty());
    EXPECT_FALSE(f.sidebar().isDraggingAnyItem());
    EXPECT_FALSE(f.sidebar().highlightedGroupID());

    // The next drag is not cancelled by the last one's key.
    ASSERT_TRUE(f.begin(2));
    f.hover(f.zone(0));
    f.end();
    EXPECT_EQ(f.rootTitles(), QStringList({"B", "A", "C", "G"}));
    EXPECT_EQ(f.savesAfterDebounce(), 2u);
}

/// The rules of `group` in the saved file, by group order.
QStringList savedGroupTitles(const RuleFile& file, int group) {
    std::vector<std::pair<double, QString>> entries;
    for (const AutomationRule& rule : file.rules) {
        if (rule.metadata.groupID == uuid(group)) {
            entries.emplace_back(rule.metadata.groupOrder.value_or(0), rule.title);
        }
    }
    std::sort(entries.begin(), entries.end());
    QStringList titles;
    for (const auto& entry : entries) {
        titles << entry.second;
    }
    return titles;
}

/// A rules file in a throwaway data folder, read and written by the application's repository.
struct RulesOnDisk {
    explicit RulesOnDisk(const RuleFile& file) { test::writeFile(storage.rulesFile(), encodeRuleFile(file)); }

    /// The rules file once every file operation asked for so far has run.
    RuleFile settled() {
        test::runTask(files.listBackups());
        return decodeValidatedRules(test::readFile(storage.rulesFile()));
    }
    /// Every file of the data folder (the rules file, its backups) with its bytes, and the
    /// rules file's version.
    std::pair<std::map<QString, QByteArray>, std::optional<FileVersion>> tree() {
        test::runTask(files.listBackups());
        std::map<QString, QByteArray> all;
        QDirIterator it(storage.locations().applicationFolder, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            all[path] = test::readFile(path);
        }
        return {all, readFileVersion(storage.rulesFile())};
    }

    test::TemporaryStorage storage;
    SimulatedClock clock;
    JSONRuleRepository files{storage.locations(), clock, RuleBackupCalendar("UTC", "en_GB")};
};

struct DiskDragFixture : RulesOnDisk, DragFixture {
    explicit DiskDragFixture(const RuleFile& file)
        : RulesOnDisk(file)
        , DragFixture(files) {}

    void escape() {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &escape);
    }
};

TEST(SidebarDragTest, EscapeAfterAnEditSavedDuringTheDragWritesTheOrderItPutsBack) {
    using namespace std::chrono_literals;
    struct Case {
        const char* edit;
        std::function<void(DiskDragFixture&)> before;
        std::function<void(DiskDragFixture&)> during;
        QStringList order;
    };
    const Case cases[] = {
        {"the Enabled switch",
         [](DiskDragFixture&) {},
         [](DiskDragFixture& f) { f.sidebar().toggleRuleEnabled(uuid(2), true); },
         {"A", "B", "C"}},
        {"a deletion whose undo time ends",
         [](DiskDragFixture& f) { f.sidebar().deleteRule(uuid(3)); },
         [](DiskDragFixture& f) { f.advance(RuleStore::kDeletionUndoPeriod); },
         {"A", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        DiskDragFixture f(rootABC());
        c.before(f);
        ASSERT_TRUE(f.begin(1));
        f.hover(f.zone(int(f.sidebar().rootListItems().size())));
        QStringList staged = c.order;
        staged.move(0, int(staged.size()) - 1);
        ASSERT_EQ(f.rootTitles(), staged);
        c.during(f);
        f.advance(2s);
        ASSERT_EQ(savedRootOrder(f.settled()), staged) << "the edit's save wrote the staged order";

        f.escape();
        f.end();
        EXPECT_EQ(f.rootTitles(), c.order);
        f.advance(2s);
        const RuleFile saved = f.settled();
        EXPECT_EQ(savedRootOrder(saved), c.order) << "what the next start shows";
        EXPECT_EQ(saved.rules, f.store().rules()) << "the edit kept, the placements as they were";
    }
}

RuleFile rootAWithCollapsedGroupThenBC() {
    RuleFile file = rootABC();
    file.rules[1].metadata.rootOrder = 300;
    file.rules[2].metadata.rootOrder = 400;
    file.rules.push_back(placedRule(11, QStringLiteral("R1"), 10, 100));
    file.groups = {namedGroup(10, QStringLiteral("G"), 200)};
    return file;
}

/// Hovers from `from` to `to` in steps of 5 points, as a pointer moves.
void glide(DragFixture& f, QPointF from, QPointF to) {
    const int steps = std::max(1, int(std::abs(to.y() - from.y()) / 5));
    for (int step = 1; step <= steps; ++step) {
        f.hover(from + (to - from) * (double(step) / steps));
    }
}

TEST(SidebarDragTest, ADragReleasedWhereItMovesNothingWritesNothing) {
    using namespace std::chrono_literals;
    struct Case {
        const char* drag;
        std::function<void(DiskDragFixture&)> run;
    };
    const Case cases[] = {
        {"dropped on a zone that moves nothing",
         [](DiskDragFixture& f) {
             f.hover(f.zone(1));
             f.dropAndEnd(f.zone(1));
         }},
        {"carried down and back up",
         [](DiskDragFixture& f) {
             f.hover(f.zone(4));
             f.hover(f.zone(0));
             f.dropAndEnd(f.zone(0));
         }},
        {"carried down and back up, released outside",
         [](DiskDragFixture& f) {
             f.hover(f.zone(4));
             f.hover(f.zone(0));
             QDragLeaveEvent leave;
             QApplication::sendEvent(f.viewport(), &leave);
             f.end();
         }},
        {"onto a collapsed group and back up",
         [](DiskDragFixture& f) {
             const QPointF onGroup = f.middle(10);
             glide(f, f.middle(1), onGroup);
             ASSERT_EQ(f.groupTitles(10), QStringList({"R1", "A"}));
             glide(f, onGroup, onGroup - QPointF(0, 40));
             f.dropAndEnd(onGroup - QPointF(0, 40));
         }},
        {"carried down, then Escape",
         [](DiskDragFixture& f) {
             f.hover(f.zone(4));
             f.escape();
             f.end();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drag);
        DiskDragFixture f(rootAWithCollapsedGroupThenBC());
        const std::vector<AutomationRule> rules = f.store().rules();
        const auto before = f.tree();
        ASSERT_TRUE(f.begin(1));
        c.run(f);
        f.advance(2s);
        EXPECT_EQ(f.rootTitles(), QStringList({"A", "G", "B", "C"}));
        EXPECT_EQ(f.store().rules(), rules) << "placements and stamps as they were";
        EXPECT_TRUE(f.tree() == before) << "the rules file and its backups untouched";
        EXPECT_TRUE(f.recorder.events.isEmpty());
    }
}

TEST(SidebarDragTest, ARuleDroppedOnACollapsedGroupGoesWhereTheHighlightSays) {
    using namespace std::chrono_literals;
    struct Case {
        const char* path;
        /// From the group's middle to where the rule is dropped.
        QPointF offset;
        bool lands;
    };
    const Case cases[] = {
        {"dropped where it went in", {0, 0}, true},
        {"moved within the group's row", {0, 8}, true},
        {"moved 40 points back up", {0, -40}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        DiskDragFixture f(rootAWithCollapsedGroupThenBC());
        const QPointF onGroup = f.middle(10);
        ASSERT_TRUE(f.begin(1));
        glide(f, f.middle(1), onGroup);
        EXPECT_EQ(f.sidebar().highlightedGroupID(), uuid(10));
        EXPECT_EQ(f.sidebar().rows()[size_t(f.sidebar().rowIndex(uuid(10)))].ruleCount, 2);
        glide(f, onGroup, onGroup + c.offset);
        EXPECT_EQ(f.sidebar().highlightedGroupID().has_value(), c.lands);
        f.dropAndEnd(onGroup + c.offset);
        const QStringList root = c.lands ? QStringList{"G", "B", "C"} : QStringList{"A", "G", "B", "C"};
        const QStringList members = c.lands ? QStringList{"R1", "A"} : QStringList{"R1"};
        EXPECT_EQ(f.rootTitles(), root);
        EXPECT_EQ(f.groupTitles(10), members);
        f.advance(2s);
        const RuleFile saved = f.settled();
        EXPECT_EQ(savedRootOrder(saved), root);
        EXPECT_EQ(savedGroupTitles(saved, 10), members);
        EXPECT_EQ(f.recorder.events.size(), c.lands ? 1 : 0);
    }
}

} // namespace
} // namespace mivo
