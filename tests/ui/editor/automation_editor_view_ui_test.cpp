#include "model/catalog/action_keys.h"
#include "model/presentation/value_renderers.h"
#include "ui/canvas/rule_flow_canvas_tip.h"
#include "ui/canvas/rule_flow_node_measurement_cache.h"
#include "ui/editor/automation_editor_drawer.h"
#include "ui/editor/automation_editor_fixture.h"
#include "ui/editor/automation_editor_header.h"
#include "ui/editor/flow/rule_flow_editor_view.h"
#include "ui/editor/rule_title_field.h"
#include "ui/node_editor/rule_node_editor_drawer.h"
#include "ui/node_editor/rule_node_editor_title_field.h"
#include "widgets/controls/keyboard_focus_ring.h"
#include "widgets/controls/text_field.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/app_theme_root.h"
#include "widgets/widget_screenshots.h"

#include <QTest>

namespace mivo {
namespace {

using test::uuid;

class AutomationEditorViewTest : public test::AutomationEditorFixture {
protected:
    AutomationEditorPlainDrawer& drawerContent() {
        return static_cast<AutomationEditorPlainDrawer&>(*editor->drawer().content());
    }
    void escape() {
        press(*probe, Qt::Key_Escape);
        test::runQueuedCalls();
    }
    void open(QUuid nodeID) {
        state().openComponentEditor(nodeID, QStringLiteral("canvas_node"));
        test::runQueuedCalls();
    }
    QUuid run = QUuid::fromString(QStringLiteral("{BBBBBBBB-1111-4111-8111-111111111111}"));
};

TEST_F(AutomationEditorViewTest, EscapeClosesTheTopmostLayerOneAtATime) {
    makeEditor();
    open(uuid(102));
    state().setNodeEditorRoute(RuleNodeEditorRoute::blockPicker({RuleNodeKind::action, 0}));
    state().setTriggerPickerParameterID(QStringLiteral("duration"));
    clearTracked();

    escape();
    EXPECT_FALSE(state().triggerPickerParameterID());
    EXPECT_FALSE(state().nodeEditorRoute().isEditor());
    EXPECT_TRUE(trackedNames().isEmpty());

    escape();
    EXPECT_TRUE(state().nodeEditorRoute().isEditor());
    EXPECT_TRUE(state().isDrawerOpen());
    const TelemetryProperties picker = only(QStringLiteral("Component Picker - Close"));
    EXPECT_EQ(test::text(picker, "selection_mode"), "change");
    EXPECT_EQ(test::text(picker, "input_method"), "escape_key");
    EXPECT_EQ(test::text(picker, "current_component_key"), "action.control.delay");
    EXPECT_FALSE(test::text(picker, "current_component_title").isEmpty());

    escape();
    EXPECT_FALSE(state().isDrawerOpen());
    EXPECT_EQ(test::text(only(QStringLiteral("Component Editor - Close")), "input_method"), "escape_key");

    // Closed and not inspecting: the key passes on.
    escape();
    EXPECT_EQ(probe->keys, QList<int>{Qt::Key_Escape});

    // Inspecting without a run, then with one.
    statusStore.inspectLatestExecution(uuid(100));
    escape();
    EXPECT_FALSE(statusStore.inspection());
    EXPECT_FALSE(only(QStringLiteral("Canvas - Exit Inspect")).contains(QStringLiteral("execution_id")));
    statusStore.beginExecution(uuid(100), run, harness.sim.clock.now(), {});
    statusStore.inspectLatestExecution(uuid(100));
    clearTracked();
    escape();
    EXPECT_EQ(test::text(only(QStringLiteral("Canvas - Exit Inspect")), "execution_id"), uuidText(run));
    EXPECT_EQ(probe->keys.size(), 1);
}

TEST_F(AutomationEditorViewTest, CardsShowTheRulesTheyNameAndMeasureAgainOnlyWhenThoseChange) {
    // What each card's rule target reads, with the context the canvas hands over.
    int presented = 0;
    QStringList shown;
    RuleFlowNodeMeasurementCache cache(
        [&](const RuleNode& node, const RuleNode*, const RuleValueDisplayContext& context) {
            ++presented;
            for (const RuleComponentInstance& instance : node.instances) {
                const auto target = instance.configuration.values.find(QStringLiteral("targetRuleID"));
                if (target != instance.configuration.values.end()) {
                    shown.append(ruleTargetDescription(target->second, context).text);
                }
            }
            return RuleFlowPreviewPresentations{};
        });
    measurements = &cache;
    const auto naming = [&](const QUuid& target) {
        AutomationRule rule = stored();
        RuleNode enable = rule.ruleData.children[0];
        enable.id = uuid(105);
        enable.instances = {*harness.catalog.newInstance(RuleComponentKey(ActionKeys::controlEnableRule))};
        enable.instances[0].configuration.values.insert_or_assign(
            QStringLiteral("targetRuleID"), RuleComponentValue::string(uuidText(target)));
        rule.ruleData.children = {enable};
        return rule;
    };
    store().ruleBinding(uuid(100))->set(naming(uuid(200)));
    test::runQueuedCalls();
    makeEditor();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), QStringLiteral("Evening"));

    // Typing the shown rule's own title: no card names it, nothing is measured again.
    const int before = presented;
    store().renameRule(uuid(100), QStringLiteral("Morning run"));
    test::runQueuedCalls();
    EXPECT_EQ(presented, before);

    // The named rule renamed, and a rule named that is gone while others are there.
    store().renameRule(uuid(200), QStringLiteral("Night"));
    test::runQueuedCalls();
    EXPECT_EQ(shown.last(), QStringLiteral("Night"));
    store().ruleBinding(uuid(100))->set(naming(uuid(300)));
    test::runQueuedCalls();
    EXPECT_EQ(shown.last(), QStringLiteral("Unavailable Rule"));
    store().ruleBinding(uuid(100))->set(naming(uuid(100)));
    test::runQueuedCalls();
    EXPECT_EQ(shown.last(), QStringLiteral("Morning run (Current)"));
    // The cache goes before the fixture: so does the pane that uses it.
    delete std::exchange(editor, nullptr);
}

TEST_F(AutomationEditorViewTest, AnInvalidRuleShowsNoRunAndLetsEscapePass) {
    AutomationRule invalid = stored();
    invalid.ruleData.children[0].children.push_back(test::action(500)); // a node without an action
    store().ruleBinding(uuid(100))->set(invalid);
    harness.advance(std::chrono::seconds(1));
    makeEditor();
    ASSERT_FALSE(store().validation().result(uuid(100)).isValid());
    statusStore.beginExecution(uuid(100), run, harness.sim.clock.now(), {});
    statusStore.inspectLatestExecution(uuid(100));
    test::runQueuedCalls();
    EXPECT_FALSE(
        UiEnvironment::of(static_cast<QWidget*>(&editor->flowEditor())).ruleExecutionCanvasSnapshot());
    escape();
    EXPECT_EQ(probe->keys, QList<int>{Qt::Key_Escape});
    EXPECT_TRUE(statusStore.inspection());

    // A valid rule's inspection reaches the canvas.
    store().ruleBinding(uuid(100))->set(test::validRule(100));
    harness.advance(std::chrono::seconds(1));
    test::runQueuedCalls();
    EXPECT_TRUE(
        UiEnvironment::of(static_cast<QWidget*>(&editor->flowEditor())).ruleExecutionCanvasSnapshot());
}

TEST_F(AutomationEditorViewTest, OpeningSwitchingAndClosingTheDrawerAreReported) {
    makeEditor();
    state().writeSelectionFromCanvas(uuid(101));
    EXPECT_EQ(drawerContent().inputs().item.id, uuid(101));
    EXPECT_FALSE(state().isDrawerOpen());
    test::runQueuedCalls();
    EXPECT_TRUE(state().isDrawerOpen());
    EXPECT_TRUE(editor->drawer().isOpen());
    const TelemetryProperties opened = only(QStringLiteral("Component Editor - Open"));
    EXPECT_EQ(test::text(opened, "editor_kind"), "trigger");
    EXPECT_EQ(test::text(opened, "entry_point"), "canvas_node");

    state().writeSelectionFromCanvas(uuid(102));
    EXPECT_EQ(state().selectedNodeID(), uuid(102));
    const TelemetryProperties switched = only(QStringLiteral("Component Editor - Switch"));
    EXPECT_EQ(test::text(switched, "previous_node_id"), uuidText(uuid(101)));
    EXPECT_EQ(test::text(switched, "previous_editor_kind"), "trigger");
    state().writeSelectionFromCanvas(uuid(102));
    EXPECT_EQ(trackedNames().size(), 2);

    clearTracked();
    drawerContent().bindings().close();
    EXPECT_EQ(drawerContent().inputs().item.id, uuid(102)); // the content stays while it slides out
    open(uuid(102));
    EXPECT_EQ(trackedNames(), (QStringList{QStringLiteral("Component Editor - Close"),
                                           QStringLiteral("Component Editor - Open")}));
    EXPECT_EQ(test::text(only(QStringLiteral("Component Editor - Close")), "input_method"), "click");
}

TEST_F(AutomationEditorViewTest, AValidationIssueOpensTheEditorAndTakesTheTitlesFocus) {
    makeEditor();
    editor->header().titleField()->setFocused(true);
    open(uuid(102));
    state().setNodeEditorRoute(RuleNodeEditorRoute::blockPicker({RuleNodeKind::action, std::nullopt}));
    clearTracked();

    // Escape with the adding picker: "add" and no current component.
    escape();
    const TelemetryProperties picker = only(QStringLiteral("Component Picker - Close"));
    EXPECT_EQ(test::text(picker, "selection_mode"), "add");
    EXPECT_FALSE(picker.contains(QStringLiteral("current_component_key")));
    state().closeComponentEditor(QStringLiteral("click"));

    editor->header().titleField()->setFocused(true);
    clearTracked();
    editor->selectValidationIssue(uuid(101));
    EXPECT_FALSE(editor->header().titleField()->isFocused());
    test::runQueuedCalls();
    EXPECT_EQ(state().selectedNodeID(), uuid(101));
    EXPECT_TRUE(state().nodeEditorRoute().isEditor());
    EXPECT_EQ(test::text(only(QStringLiteral("Component Editor - Open")), "entry_point"), "validation_toast");
}

TEST_F(AutomationEditorViewTest, DrawerEditsReachTheRuleOnlyWhileItsNodeExists) {
    makeEditor();
    open(uuid(102));
    RuleNode edited = state().drawerNode();
    edited.title = QStringLiteral("Pause");
    drawerContent().bindings().setItem(edited);
    EXPECT_EQ(stored().ruleData.children[0].title, "Pause");

    AutomationRule removed = stored();
    removed.ruleData.children.clear();
    store().ruleBinding(uuid(100))->set(removed);
    const AutomationRule before = stored();
    drawerContent().bindings().setItem(edited);
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(state().drawerNode().id, state().drawerPlaceholderNode().id);
    EXPECT_EQ(state().variableScope(uuid(102)), RuleVariableScope::empty());
}

TEST_F(AutomationEditorViewTest, AnotherRuleClosesTheDrawerAndTakesTheInspectionAlong) {
    makeEditor();
    open(uuid(102));
    statusStore.inspectLatestExecution(uuid(100));
    editor->setRuleID(uuid(200));
    EXPECT_FALSE(state().isDrawerOpen());
    EXPECT_FALSE(state().drawerNodeID());
    ASSERT_TRUE(statusStore.inspection());
    EXPECT_EQ(statusStore.inspection()->ruleID, uuid(200));
    EXPECT_EQ(editor->header().titleField()->editingTitle(), "Evening");
}

TEST_F(AutomationEditorViewTest, ScreenshotWithTheDrawerOpen) {
    // The theme switches as in the application: the window's theme root follows the stored
    // "appTheme", and the environment follows the root.
    new AppThemeRoot(window, nullptr, settings);
    UiEnvironment::followThemeRoot(window);
    plainDrawer = false;
    makeEditor();
    open(uuid(102));
    editor->drawer().slide().setCurrentTime(editor->drawer().slide().duration());
    EXPECT_EQ(editor->drawer().geometry().left(), editor->width() - 290);
    // The colour most pixels of a part of the picture have.
    const auto dominant = [](const QImage& image, QRect part) {
        QHash<QRgb, int> counts;
        for (int y = part.top(); y <= part.bottom(); ++y) {
            for (int x = part.left(); x <= part.right(); ++x) {
                ++counts[image.pixel(x, y)];
            }
        }
        QRgb most = 0;
        for (auto count = counts.cbegin(); count != counts.cend(); ++count) {
            if (count.value() > counts.value(most)) {
                most = count.key();
            }
        }
        return QColor::fromRgb(most);
    };
    const QRect header(0, 0, editor->width() - 290, AutomationEditorHeader::kHeight);
    const QRect canvas(0, AutomationEditorHeader::kHeight, editor->width() - 290,
                       editor->height() - AutomationEditorHeader::kHeight);
    const QRect drawer = editor->drawer().geometry();
    for (const auto& [theme, palette] :
         {std::pair{"light", AppPalette::light()}, {"dark", AppPalette::dark()}}) {
        settings.setValue(QStringLiteral("appTheme"), QString::fromLatin1(theme));
        test::runQueuedCalls();
        ASSERT_EQ(appPaletteOf(editor).scheme, palette.scheme);
        const QString path =
            test::saveWidgetScreenshot(*editor, QStringLiteral("automation_editor_drawer_open_") + theme);
        const QImage image = QImage(path).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(image.size(), editor->size());
        // Every part takes the theme: the pane and canvas behind the header and the cards, the
        // drawer behind its editor.
        EXPECT_EQ(dominant(image, header).rgb(), palette.canvasBackground.rgb()) << theme;
        EXPECT_EQ(dominant(image, canvas).rgb(), palette.canvasBackground.rgb()) << theme;
        EXPECT_EQ(dominant(image, drawer).rgb(), palette.inspectorBackground.rgb()) << theme;
        // The title field, which draws with the window's theme, agrees with them.
        const QWidget& title = *editor->header().titleField();
        EXPECT_EQ(
            dominant(image, QRect(title.mapTo(editor, QPoint(0, 0)), title.size()).adjusted(4, 4, -4, -4))
                .rgb(),
            palette.buttons.textFieldBackground.rgb())
            << theme;
    }
}

TEST_F(AutomationEditorViewTest, TabReachesOnlyWhatIsShownAndKeysOverAClosedDrawerChangeNothing) {
    plainDrawer = false;
    makeEditor();
    KeyboardFocusRing focusRing;
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const auto settleDrawer = [this] {
        test::runQueuedCalls();
        editor->drawer().slide().setCurrentTime(editor->drawer().slide().duration());
        QCoreApplication::processEvents();
    };
    // The drawer has edited the action node and is closed again: it still holds that node.
    open(uuid(102));
    settleDrawer();
    state().closeComponentEditor(QStringLiteral("click"));
    settleDrawer();
    ASSERT_FALSE(editor->drawer().isOpen());

    // Tab from the sidebar round the window twice, and Space wherever it lands.
    const auto walk = [this, &focusRing](bool typeSpace) {
        probe->setFocus(Qt::MouseFocusReason);
        QStringList reached;
        for (int step = 0; step < 24; ++step) {
            QWidget* from = QApplication::focusWidget();
            EXPECT_TRUE(from) << "step " << step;
            if (!from) {
                return reached;
            }
            QTest::keyClick(from, Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            if (!focus) {
                ADD_FAILURE() << "Tab left no focus at step " << step;
                return reached;
            }
            const QString name = QString::fromLatin1(focus->metaObject()->className());
            reached.append(name);
            EXPECT_TRUE(focus->isVisible()) << name.toStdString() << " at step " << step;
            // What its parents and the window leave of it.
            QRect shown = focus->rect();
            for (const QWidget* inner = focus; inner->parentWidget(); inner = inner->parentWidget()) {
                shown = shown.translated(inner->pos()) & inner->parentWidget()->rect();
            }
            EXPECT_FALSE(shown.isEmpty()) << name.toStdString() << " outside the window at step " << step;
            // The control that has the keys shows it.
            EXPECT_TRUE(focusRing.ring() &&
                        (focusRing.target() == focus || focusRing.target()->isAncestorOf(focus)))
                << name.toStdString() << " without its ring at step " << step;
            if (!editor->drawer().isOpen()) {
                EXPECT_FALSE(editor->drawer().isAncestorOf(focus))
                    << name.toStdString() << " in the closed drawer at step " << step;
            }
            if (typeSpace) {
                QTest::keyClick(focus, Qt::Key_Space);
                test::runQueuedCalls();
            }
        }
        return reached;
    };
    const AutomationRule before = stored();
    walk(true);
    EXPECT_EQ(stored().ruleData, before.ruleData);

    open(uuid(102));
    settleDrawer();
    ASSERT_TRUE(editor->drawer().isOpen());
    const QStringList reached = walk(false);
    // The open drawer's title is on the way.
    EXPECT_TRUE(reached.contains(QStringLiteral("QLineEdit"))) << reached.join(u' ').toStdString();
}

TEST_F(AutomationEditorViewTest, APressWhileTheDrawerSlidesInReachesNoControl) {
    plainDrawer = false;
    makeEditor();
    // Halfway in, the title's clear button passes where the close button will be.
    open(uuid(102));
    QVariantAnimation& slide = editor->drawer().slide();
    ASSERT_EQ(slide.state(), QAbstractAnimation::Running);
    slide.pause();
    slide.setCurrentTime(slide.duration() / 2);
    AutomationTextField& title = *editor->findChild<RuleNodeEditorDrawer*>()->titleField()->textField();
    const auto clearButton = [&] {
        const TextFieldLayout layout = TextFieldLayout::make(title.width(), true, true, true, false);
        return title.mapTo(&window, layout.clearButton->center().toPoint());
    };
    const AutomationRule before = stored();
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, clearButton());
    test::runQueuedCalls();
    EXPECT_EQ(stored(), before);
    EXPECT_FALSE(store().undo().canUndo(uuid(100)));

    // Once in, its controls take presses again.
    slide.setCurrentTime(slide.duration());
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, clearButton());
    test::runQueuedCalls();
    EXPECT_EQ(stored().ruleData.children[0].title, QString());
}

TEST_F(AutomationEditorViewTest, TheDrawerOpeningOnANewCanvasDrawsNoLineAcrossItsFoot) {
    // The drawer opens as soon as the canvas shows, the help line with it; the clock stands
    // still, so whatever the canvas showed at its start shows still.
    plainDrawer = false;
    makeEditor();
    RuleFlowEditorView& flow = editor->flowEditor();
    ASSERT_TRUE(flow.helpTip().isHintShown());
    open(uuid(102));
    editor->drawer().slide().setCurrentTime(editor->drawer().slide().duration());
    flow.tipAnimation().setCurrentTime(flow.tipAnimation().duration());
    QCoreApplication::processEvents();
    const QImage image = editor->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = appPaletteOf(editor).canvasBackground.rgb();
    const QRect canvas(flow.canvas().mapTo(editor, QPoint(0, 0)), flow.canvas().size());
    const int right = editor->drawer().geometry().left();
    ASSERT_GT(right, 0);
    // The foot of the canvas, where a horizontal scroller would run, is the canvas colour across
    // (the cards sit far above it): the room the drawer makes to scroll into shows no knob.
    for (int y = canvas.bottom() - 8; y <= canvas.bottom(); ++y) {
        int other = 0;
        for (int x = 0; x < right; ++x) {
            other += image.pixel(x, y) != background ? 1 : 0;
        }
        EXPECT_LT(other, right / 10) << "row " << y << " of the canvas's " << canvas.bottom();
    }
}

TEST_F(AutomationEditorViewTest, ARunReachesTheCanvasOnlyWhileTheRuleIsHoveredOrInspected) {
    makeEditor();
    store().ruleBinding(uuid(100))->set(test::validRule(100));
    harness.advance(std::chrono::seconds(1));
    test::runQueuedCalls();
    QWidget* flow = &editor->flowEditor();
    int changes = 0;
    UiEnvironment::onChange(*flow, [&] { ++changes; });

    // Unseen: the run changes nothing the pane hands to its canvas, so it is not rebuilt.
    statusStore.beginExecution(uuid(100), run, harness.sim.clock.now(), {});
    statusStore.removeActivity(uuid(100), run);
    test::runQueuedCalls();
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(UiEnvironment::of(flow).ruleExecutionCanvasSnapshot());

    // Hovered: the live run reaches the canvas, and its end takes it away again.
    statusStore.setHovered(uuid(100), true);
    statusStore.beginExecution(uuid(100), run, harness.sim.clock.now(), {});
    test::runQueuedCalls();
    EXPECT_GT(changes, 0);
    ASSERT_TRUE(UiEnvironment::of(flow).ruleExecutionCanvasSnapshot());
    EXPECT_EQ(UiEnvironment::of(flow).ruleExecutionCanvasSnapshot()->executionID, run);
    statusStore.setHovered(uuid(100), false);
    test::runQueuedCalls();
    EXPECT_FALSE(UiEnvironment::of(flow).ruleExecutionCanvasSnapshot());
}

} // namespace
} // namespace mivo
