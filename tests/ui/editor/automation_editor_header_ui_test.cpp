#include "ui/component_views/rule_condition_parameter_bindings.h"
#include "ui/controls/rule_inline_file_picker.h"
#include "ui/controls/rule_inline_line_field.h"
#include "ui/editor/automation_editor_drawer.h"
#include "ui/editor/automation_editor_fixture.h"
#include "ui/editor/automation_editor_header.h"
#include "ui/editor/automation_editor_key_monitor.h"
#include "ui/editor/flow/rule_flow_editor_view.h"
#include "ui/editor/rule_title_field.h"
#include "ui/node_editor/rule_node_editor_drawer.h"
#include "ui/node_editor/rule_node_editor_title_field.h"
#include "ui/run_cards/rule_behavior_menu.h"
#include "ui/value_editing/value_editing_test_support.h"
#include "widgets/controls/automation_icon_button.h"
#include "widgets/controls/text_field.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/environment/ui_environment.h"

#include <QLayout>
#include <QLineEdit>
#include <QTest>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using test::uuid;

class AutomationEditorHeaderTest : public test::AutomationEditorFixture {
protected:
    AutomationEditorHeader& header() { return editor->header(); }
    QLineEdit& titleEdit() { return *header().titleField()->textField()->lineEdit(); }
    /// An edit of the rule through the store, as the canvas makes one.
    void editDelay(qint64 seconds) {
        store().ruleBinding(uuid(100))->set(test::withDelay(stored(), seconds));
    }
    /// Puts a condition below the trigger that compares the clipboard's text with `operand`.
    void addClipboardCondition(const QString& operand) {
        AutomationRule rule = stored();
        RuleNode condition = test::condition(103);
        RuleComponentInstance comparison;
        comparison.id = uuid(104);
        comparison.key = RuleComponentKey(QStringLiteral("common.clipboard-text"));
        comparison.configuration.values = {{QStringLiteral("operator"), RuleComponentValue::string("equals")},
                                           {QStringLiteral("operand"), RuleComponentValue::string(operand)}};
        condition.instances = {comparison};
        rule.ruleData.children.push_back(condition);
        store().ruleBinding(uuid(100))->set(rule);
    }
    /// The binding of that condition's instance, as its card has it.
    RuleInstanceBinding conditionBinding() {
        return {[this] { return stored().ruleData.children.back().instances[0]; },
                [this](const RuleComponentInstance& next) {
                    AutomationRule edited = stored();
                    edited.ruleData.children.back().instances[0] = next;
                    store().ruleBinding(uuid(100))->set(edited);
                }};
    }
};

TEST_F(AutomationEditorHeaderTest, KeepsItsHeightAndClearsTheSidebar) {
    makeEditor();
    EXPECT_EQ(header().height(), 54);
    for (const auto& [x, padding] : {std::pair{0, 168}, {100, 68}, {152, 16}, {260, 16}, {600, 16}}) {
        EXPECT_EQ(AutomationEditorHeader::leadingPadding(x), padding) << x;
    }
    EXPECT_EQ(header().layout()->contentsMargins().left(), 16);
    editor->move(40, 0);
    EXPECT_EQ(header().layout()->contentsMargins().left(), 128);
}

TEST_F(AutomationEditorHeaderTest, TheSwitchAlwaysReportsItsClickAndTheRuleEventOnlyOnAChange) {
    makeEditor();
    ToggleSwitch& toggle = *header().enabledControl()->toggle();
    EXPECT_TRUE(toggle.isOn());
    EXPECT_EQ(header().enabledControl()->toolTip(), "Rule is enabled.");

    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_FALSE(stored().isEnabled);
    EXPECT_FALSE(toggle.isOn());
    EXPECT_EQ(header().enabledControl()->toolTip(), "Rule is disabled.");
    header().setRuleEnabled(false);
    EXPECT_EQ(trackedNames(),
              (QStringList{QStringLiteral("Canvas - Click Disable Rule"), QStringLiteral("Rule - Disabled"),
                           QStringLiteral("Canvas - Click Disable Rule")}));

    // The current behaviour: its event, and nothing changes.
    clearTracked();
    const AutomationRule before = stored();
    header().setStartBehavior(before.startBehavior);
    EXPECT_EQ(stored(), before);
    const TelemetryProperties chosen = only(QStringLiteral("Canvas - Select Rule Behavior"));
    EXPECT_EQ(test::text(chosen, "behavior_type"), "start");
    EXPECT_EQ(test::text(chosen, "behavior_value"), "run_automatically");
    header().setNotificationBehavior(RuleNotificationBehavior::showNotifications);
    EXPECT_EQ(stored().notificationBehavior, RuleNotificationBehavior::showNotifications);
}

TEST_F(AutomationEditorHeaderTest, CtrlZUndoesTheRulesEditsOnlyWithHistoryAndOnlyInItsWindow) {
    makeEditor();
    // No history: the key passes on.
    press(*probe, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(probe->keys, QList<int>{Qt::Key_Z});

    editDelay(5);
    editDelay(9);
    ASSERT_TRUE(store().undo().canUndo(uuid(100)));
    EXPECT_TRUE(header().undoButton()->state().configuration().isEnabled);
    clearTracked();

    // Alt or Meta with it: not ours.
    press(*probe, Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    press(*probe, Qt::Key_Z, Qt::ControlModifier | Qt::MetaModifier);
    EXPECT_EQ(probe->keys.size(), 3);

    // Another window's key passes on.
    test::KeyProbe logWindowProbe;
    press(logWindowProbe, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(logWindowProbe.keys, QList<int>{Qt::Key_Z});
    EXPECT_EQ(stored().ruleData.children[0].instances[0].configuration.values.at(QStringLiteral("duration")),
              RuleComponentValue::number(9));

    // Undone even while the title field is focused, before the line edit takes it.
    header().titleField()->setFocused(true);
    press(titleEdit(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(stored().ruleData.children[0].instances[0].configuration.values.at(QStringLiteral("duration")),
              RuleComponentValue::number(5));
    const TelemetryProperties undone = only(QStringLiteral("Canvas - Undo"));
    EXPECT_EQ(test::text(undone, "input_method"), "keyboard_shortcut");
    EXPECT_EQ(test::text(undone, "rule_id"), uuidText(uuid(100)));

    press(*probe, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(stored().ruleData.children[0].instances[0].configuration.values.at(QStringLiteral("duration")),
              RuleComponentValue::number(9));
    EXPECT_EQ(probe->keys.size(), 3);
}

TEST_F(AutomationEditorHeaderTest, EditsGroupedUnderOneKeyUndoAsOneStep) {
    makeEditor();
    // A condition card's choice of "exists" writes the operator and then the operand.
    const RuleTextUndoGroupingAction grouping =
        UiEnvironment::of(static_cast<QWidget*>(&editor->flowEditor())).value<RuleTextUndoGroupingKey>();
    grouping.run(QStringLiteral("condition:operator"), [this] { editDelay(3); });
    harness.advance(200ms);
    grouping.run(QStringLiteral("condition:operator"), [this] { editDelay(4); });
    EXPECT_FALSE(store().undo().activeCoalescingKey());

    press(*probe, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(stored().ruleData.children[0].instances[0].configuration.values.at(QStringLiteral("duration")),
              RuleComponentValue::number(1));
}

TEST_F(AutomationEditorHeaderTest, ChoosingExistsInAConditionUndoesWithItsOperandInOneStep) {
    // A condition below the trigger that compares a variable with "Home".
    addClipboardCondition(QStringLiteral("Home"));
    makeEditor();
    const auto values = [this] {
        return stored().ruleData.children.back().instances[0].configuration.values;
    };

    // The condition card's bindings, under the grouping the pane hands its drawer.
    const RuleInstanceBinding instance = conditionBinding();
    const RuleConditionParameterBindings bindings{
        instance, RuleComponentValue::string(""),
        UiEnvironment::of(static_cast<QWidget*>(&editor->drawer())).value<RuleTextUndoGroupingKey>()};
    bindings.binding(test::parameterWith(QStringLiteral("operator"), RuleValueSchema(RuleValueType::string)))
        .set(RuleComponentValue::string("exists"));
    EXPECT_EQ(values().at(QStringLiteral("operator")), RuleComponentValue::string("exists"));
    EXPECT_FALSE(values().contains(QStringLiteral("operand")));

    press(*probe, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(values().at(QStringLiteral("operator")), RuleComponentValue::string("equals"));
    EXPECT_EQ(values().at(QStringLiteral("operand")), RuleComponentValue::string("Home"));
}

TEST_F(AutomationEditorHeaderTest, TheSaveStatusShowsFailuresInTheDangerColourAndVanishesWhenIdle) {
    repository.saveError = std::make_exception_ptr(std::runtime_error("disk full"));
    makeEditor();
    SaveStatusLabel& label = *header().saveStatusLabel();
    EXPECT_TRUE(label.isHidden());
    store().persistence().scheduleSave(RuleFile{}, true);
    harness.advance(1s);
    test::runQueuedCalls();
    EXPECT_EQ(label.QLabel::text(), "Save failed");
    EXPECT_FALSE(label.isHidden());
    EXPECT_EQ(label.palette().color(QPalette::WindowText), appPaletteOf(&label).dangerForeground);

    for (const auto& [status, text] : {std::pair{RulePersistenceCoordinator::Status::saving(), "Saving..."},
                                       {RulePersistenceCoordinator::Status::saved(), "Saved"}}) {
        label.setStatus(status);
        EXPECT_EQ(label.QLabel::text(), text);
        EXPECT_EQ(label.palette().color(QPalette::WindowText), appPaletteOf(&label).secondaryText);
    }
    label.setStatus(RulePersistenceCoordinator::Status::idle());
    EXPECT_TRUE(label.isHidden());
}

TEST_F(AutomationEditorHeaderTest, EveryControlKeepsItsPlaceAsTheDrawerOpensAndCloses) {
    plainDrawer = false;
    makeEditor();
    // Where each control of the header shows in the pane (none while hidden).
    const auto places = [this] {
        QList<QRect> found;
        const QList<QWidget*> controls{header().titleField(),
                                       header().enabledControl()->label(),
                                       header().enabledControl()->toggle(),
                                       header().behaviorMenu(),
                                       header().undoButton(),
                                       header().redoButton(),
                                       header().statusButton()};
        for (QWidget* control : controls) {
            found.append(control->isVisible() ? QRect(control->mapTo(editor, QPoint(0, 0)), control->size())
                                              : QRect());
        }
        return found;
    };
    const auto settleDrawer = [this] {
        test::runQueuedCalls();
        editor->drawer().slide().setCurrentTime(editor->drawer().slide().duration());
        QCoreApplication::processEvents();
    };
    // The window at 1300 and at 760 (the pane beside a sidebar of 205), 800 and 520 high.
    for (const QSize pane : {QSize(1040, 800), QSize(555, 520)}) {
        SCOPED_TRACE(pane.width());
        editor->resize(pane);
        settleDrawer();
        const QList<QRect> closed = places();
        EXPECT_TRUE(header().enabledControl()->showsLabel() || pane.width() < 1040);
        state().openComponentEditor(uuid(102), QStringLiteral("canvas_node"));
        settleDrawer();
        ASSERT_TRUE(editor->drawer().isOpen());
        EXPECT_EQ(places(), closed) << "with the drawer open";
        // The title keeps its width and shows its whole text; the drawer opens below the row.
        EXPECT_EQ(header().titleField()->width(), int(RuleTitleField::kWidth));
        QLineEdit& title = titleEdit();
        EXPECT_GE(title.width(), title.fontMetrics().horizontalAdvance(title.text()));
        EXPECT_GE(editor->drawer().geometry().top(), header().geometry().bottom());
        EXPECT_EQ(header().enabledControl()->toolTip(), "Rule is enabled.");
        // The save status after an edit, and a run's status, come and go: the controls before
        // them stay where they are.
        for (const RulePersistenceCoordinator::Status& status :
             {RulePersistenceCoordinator::Status::saving(), RulePersistenceCoordinator::Status::saved(),
              RulePersistenceCoordinator::Status::failed(QStringLiteral("disk full")),
              RulePersistenceCoordinator::Status::idle()}) {
            header().saveStatusLabel()->setStatus(status);
            settleDrawer();
            EXPECT_EQ(places().mid(0, 6), closed.mid(0, 6)) << SaveStatusLabel::textFor(status).toStdString();
        }
        state().closeComponentEditor(QStringLiteral("click"));
        settleDrawer();
        EXPECT_EQ(places(), closed) << "with the drawer closed again";
    }
    QUuid run = QUuid::fromString(QStringLiteral("{BBBBBBBB-1111-4111-8111-111111111111}"));
    for (const QSize pane : {QSize(1040, 800), QSize(555, 520)}) {
        SCOPED_TRACE(pane.width());
        editor->resize(pane);
        settleDrawer();
        const QList<QRect> before = places();
        statusStore.beginExecution(uuid(100), run, harness.sim.clock.now(), {});
        header().saveStatusLabel()->setStatus(RulePersistenceCoordinator::Status::saved());
        harness.advance(1s);
        settleDrawer();
        ASSERT_TRUE(header().statusButton()->isVisible());
        EXPECT_EQ(places().mid(0, 6), before.mid(0, 6)) << "with a run's status";
        EXPECT_LE(header().saveStatusLabel()->geometry().right(), header().statusButton()->geometry().left());
        EXPECT_LE(header().statusButton()->geometry().right(), header().width());
        header().saveStatusLabel()->setStatus(RulePersistenceCoordinator::Status::idle());
        run = QUuid::createUuid();
    }
}

// The title field.

TEST_F(AutomationEditorHeaderTest, TypingRenamesTrimmedAndReturnSettlesTheTitle) {
    makeEditor();
    RuleTitleField& field = *header().titleField();
    field.setFocused(true);
    titleEdit().clear();
    QTest::keyClicks(&titleEdit(), QStringLiteral(" Trip"));
    EXPECT_EQ(stored().title, "Trip");
    QTest::keyClicks(&titleEdit(), QStringLiteral(" "));
    EXPECT_EQ(stored().title, "Trip");
    QTest::keyClick(&titleEdit(), Qt::Key_Return);
    EXPECT_FALSE(field.isFocused());
    EXPECT_EQ(field.editingTitle(), "Trip");
    EXPECT_EQ(trackedNames(),
              (QStringList{QStringLiteral("Canvas - Click Rename Rule"), QStringLiteral("Rule - Renamed")}));

    // Cleared and left: the old title comes back and nothing is reported as renamed.
    clearTracked();
    field.setFocused(true);
    titleEdit().selectAll();
    QTest::keyClick(&titleEdit(), Qt::Key_Backspace);
    QTest::keyClick(&titleEdit(), Qt::Key_Return);
    EXPECT_EQ(stored().title, "Trip");
    EXPECT_EQ(field.editingTitle(), "Trip");
    EXPECT_EQ(trackedNames(), QStringList{QStringLiteral("Canvas - Click Rename Rule")});

    // Focused and left unchanged: only the click.
    clearTracked();
    field.setFocused(true);
    field.setFocused(false);
    EXPECT_EQ(trackedNames(), QStringList{QStringLiteral("Canvas - Click Rename Rule")});
}

TEST_F(AutomationEditorHeaderTest, AStoredTitleWithSpacesIsSettledAndARenameFromElsewhereWaitsForTheEdit) {
    AutomationRule spaced = stored();
    spaced.title = QStringLiteral(" Trip ");
    store().ruleBinding(uuid(100))->set(spaced);
    makeEditor();
    RuleTitleField& field = *header().titleField();
    EXPECT_EQ(field.editingTitle(), " Trip ");
    field.setFocused(true);
    field.setFocused(false);
    EXPECT_EQ(stored().title, "Trip");
    EXPECT_EQ(trackedNames().last(), "Rule - Renamed");

    field.setFocused(true);
    QTest::keyClicks(&titleEdit(), QStringLiteral("s"));
    store().renameRule(uuid(100), QStringLiteral("From the sidebar"));
    EXPECT_EQ(field.editingTitle(), "Trips");
    field.setFocused(false);
    EXPECT_EQ(stored().title, "Trips");
    store().renameRule(uuid(100), QStringLiteral("From the sidebar"));
    EXPECT_EQ(field.editingTitle(), "From the sidebar");
}

// A title longer than the field reads from its start whenever the field is not being edited:
// when the rule is shown, after typing at its end, and after a rename from elsewhere.
TEST_F(AutomationEditorHeaderTest, AnUnfocusedLongTitleShowsItsStart) {
    const QString longTitle = QStringLiteral("Morning routine for the office days, One Two Three");
    store().renameRule(uuid(100), longTitle);
    makeEditor();
    RuleTitleField& field = *header().titleField();
    ASSERT_GT(titleEdit().fontMetrics().horizontalAdvance(longTitle), titleEdit().width());
    const auto expectStart = [&](const char* when) {
        EXPECT_EQ(titleEdit().cursorPosition(), 0) << when;
        // The scroll follows the cursor when the field is drawn.
        titleEdit().grab();
        EXPECT_LT(titleEdit().inputMethodQuery(Qt::ImCursorRectangle).toRect().left(),
                  titleEdit().width() / 4)
            << when;
    };
    expectStart("shown");

    // Focused other than by a click in the text, the field types at the end.
    field.setFocused(true);
    EXPECT_EQ(titleEdit().cursorPosition(), longTitle.size());
    QTest::keyClicks(&titleEdit(), QStringLiteral(" Copy"));
    QTest::keyClick(&titleEdit(), Qt::Key_Return);
    ASSERT_FALSE(field.isFocused());
    EXPECT_EQ(stored().title, longTitle + QStringLiteral(" Copy"));
    expectStart("after typing");

    store().renameRule(uuid(100), longTitle + QStringLiteral(" appearance-dark"));
    EXPECT_EQ(field.editingTitle(), longTitle + QStringLiteral(" appearance-dark"));
    expectStart("after a rename elsewhere");

    // A click in the text puts the cursor where it landed.
    QTest::mouseClick(&titleEdit(), Qt::LeftButton, {}, QPoint(1, titleEdit().height() / 2));
    EXPECT_TRUE(field.isFocused());
    EXPECT_EQ(titleEdit().cursorPosition(), 0);
}

// Typing as the window system delivers it: presses reach the window before the widget they hit,
// the window may lose and regain the activation mid-edit, and the store answers every live
// rename (at once, and again after its fan-out) while the user goes on typing.
TEST_F(AutomationEditorHeaderTest, WhatIsTypedIsWhatIsSavedWhateverTheEchoesAndClicks) {
    enum class Do { click, selectAll, type, echo, deactivate, activate, key };
    struct Step {
        Do action;
        QString text = {};
        int key = 0;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        QString shown;
        QString saved;
        bool editing;
    };
    const std::vector<Case> cases{
        {"an echo after each keystroke",
         {{Do::click}, {Do::selectAll}, {Do::type, "Stamp "}, {Do::echo}, {Do::type, "date 1"}, {Do::echo}},
         "Stamp date 1",
         "Stamp date 1",
         true},
        {"the next keystroke before the echo",
         {{Do::click},
          {Do::selectAll},
          {Do::type, "Stamp "},
          {Do::type, "d"},
          {Do::echo},
          {Do::type, "ate 1"}},
         "Stamp date 1",
         "Stamp date 1",
         true},
        {"the window inactive while the echo arrives",
         {{Do::click},
          {Do::selectAll},
          {Do::type, "Stamp "},
          {Do::deactivate},
          {Do::echo},
          {Do::activate},
          {Do::type, "date 1"}},
         "Stamp date 1",
         "Stamp date 1",
         true},
        {"the window inactive before the echo, the keystroke after it",
         {{Do::click},
          {Do::selectAll},
          {Do::type, "Stamp "},
          {Do::deactivate},
          {Do::activate},
          {Do::type, "d"},
          {Do::echo},
          {Do::type, "ate 1"}},
         "Stamp date 1",
         "Stamp date 1",
         true},
        {"clicks into the focused field between titles, then Return",
         {{Do::click},
          {Do::type, "x"},
          {Do::click},
          {Do::selectAll},
          {Do::type, "Second"},
          {Do::echo},
          {Do::click},
          {Do::selectAll},
          {Do::type, "Third title "},
          {Do::key, {}, Qt::Key_Return}},
         "Third title",
         "Third title",
         false},
        {"a click into the focused field, then Tab",
         {{Do::click},
          {Do::type, "x"},
          {Do::click},
          {Do::selectAll},
          {Do::type, "Tabbed"},
          {Do::key, {}, Qt::Key_Tab}},
         "Tabbed",
         "Tabbed",
         false},
    };
    QWidget elsewhere;
    elsewhere.resize(100, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store().renameRule(uuid(100), QStringLiteral("New Rule"));
        // A pane made after the window was shown shows with it only when told.
        makeEditor().show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        RuleTitleField& field = *header().titleField();
        const QPoint inField = titleEdit().mapTo(&window, titleEdit().rect().center());
        for (const Step& step : c.steps) {
            switch (step.action) {
            case Do::click:
                QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, inField);
                break;
            case Do::selectAll:
                QTest::keyClick(window.windowHandle(), Qt::Key_A, Qt::ControlModifier);
                break;
            case Do::type:
                for (const QChar character : step.text) {
                    QTest::keyClick(window.windowHandle(), character.toLatin1());
                }
                break;
            case Do::echo:
                harness.advance(2s);
                break;
            case Do::deactivate:
                elsewhere.show();
                QApplication::setActiveWindow(&elsewhere);
                break;
            case Do::activate:
                QApplication::setActiveWindow(&window);
                break;
            case Do::key:
                QTest::keyClick(window.windowHandle(), Qt::Key(step.key));
                break;
            }
            test::runQueuedCalls();
        }
        EXPECT_EQ(field.editingTitle(), c.shown);
        EXPECT_EQ(stored().title, c.saved);
        EXPECT_EQ(field.isFocused(), c.editing);
        EXPECT_EQ(field.isFocused(), titleEdit().hasFocus());
        elsewhere.hide();
        delete std::exchange(editor, nullptr);
    }
}

TEST_F(AutomationEditorHeaderTest, KeystrokesCloseTogetherUndoAsOneStep) {
    makeEditor();
    RuleTitleField& field = *header().titleField();
    field.setFocused(true);
    titleEdit().end(false);
    QTest::keyClicks(&titleEdit(), QStringLiteral("X"));
    harness.advance(500ms);
    QTest::keyClicks(&titleEdit(), QStringLiteral("Y"));
    harness.advance(1500ms);
    QTest::keyClicks(&titleEdit(), QStringLiteral("Z"));
    EXPECT_EQ(stored().title, "MorningXYZ");

    press(titleEdit(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(stored().title, "MorningXY");
    press(titleEdit(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(stored().title, "Morning");
}

TEST_F(AutomationEditorHeaderTest, TypingAPathUndoesAsOneStep) {
    makeEditor();
    state().openComponentEditor(uuid(102), QStringLiteral("canvas_node"));
    test::runQueuedCalls();
    // A path field inside the open drawer, writing the delay action as the value editors do.
    auto* picker = new RuleInlineFilePicker(
        harness.sim.clock, RuleInlineFilePickerOptions::folder(QStringLiteral("Folder Path")), false,
        &editor->drawer());
    QObject::connect(picker, &RuleInlineFilePicker::pathEdited, picker, [this](const QString& path) {
        AutomationRule rule = stored();
        rule.ruleData.children[0].instances[0].configuration.values[QStringLiteral("path")] =
            RuleComponentValue::string(path);
        store().ruleBinding(uuid(100))->set(rule);
    });
    picker->show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    picker->field().setFocus();
    ASSERT_TRUE(picker->isFocused());
    const auto path = [this]() -> std::optional<RuleComponentValue> {
        const auto values = stored().ruleData.children[0].instances[0].configuration.values;
        const auto found = values.find(QStringLiteral("path"));
        return found == values.end() ? std::nullopt : std::optional(found->second);
    };

    QTest::keyClicks(&picker->field(), QStringLiteral("/tmp/ma"));
    harness.advance(500ms);
    QTest::keyClicks(&picker->field(), QStringLiteral("de"));
    harness.advance(1500ms);
    QTest::keyClicks(&picker->field(), QStringLiteral("/x"));
    EXPECT_EQ(path(), RuleComponentValue::string("/tmp/made/x"));

    press(picker->field(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(path(), RuleComponentValue::string("/tmp/made"));
    press(picker->field(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(path(), std::nullopt);
}

TEST_F(AutomationEditorHeaderTest, TypingANodeTitleUndoesAsOneStep) {
    plainDrawer = false;
    makeEditor();
    state().openComponentEditor(uuid(102), QStringLiteral("canvas_node"));
    test::runQueuedCalls();
    RuleNodeEditorDrawer* drawer = editor->findChild<RuleNodeEditorDrawer*>();
    ASSERT_TRUE(drawer);
    QLineEdit& edit = *drawer->titleField()->textField()->lineEdit();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit.setFocus();
    edit.end(false);
    const QString before = stored().ruleData.children[0].title;

    QTest::keyClicks(&edit, QStringLiteral(" so"));
    harness.advance(500ms);
    QTest::keyClicks(&edit, QStringLiteral("on"));
    harness.advance(1500ms);
    QTest::keyClicks(&edit, QStringLiteral("er"));
    EXPECT_EQ(stored().ruleData.children[0].title, before + " sooner");

    press(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(stored().ruleData.children[0].title, before + " soon");
    press(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(stored().ruleData.children[0].title, before);
}

TEST_F(AutomationEditorHeaderTest, TabbingThroughANodeTitleChangesNothingInTheRule) {
    plainDrawer = false;
    // A titled node, and one without a title, whose field shows its kind's "Do".
    for (const QString& title : {QStringLiteral("Wait"), QString()}) {
        SCOPED_TRACE(title.toStdString());
        AutomationRule rule = stored();
        rule.ruleData.children[0].title = title;
        store().ruleBinding(uuid(100))->set(rule);
        store().undo().removeAllHistories();
        harness.advance(2s);
        const AutomationRule before = stored();
        const std::size_t saves = repository.saves.size();
        makeEditor();
        state().openComponentEditor(uuid(102), QStringLiteral("canvas_node"));
        test::runQueuedCalls();
        QLineEdit& edit = *editor->findChild<RuleNodeEditorDrawer*>()->titleField()->textField()->lineEdit();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        edit.setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(edit.hasFocus());
        QTest::keyClick(&edit, Qt::Key_Tab);
        ASSERT_FALSE(edit.hasFocus());
        test::runQueuedCalls();

        EXPECT_EQ(stored(), before);
        EXPECT_FALSE(store().undo().canUndo(uuid(100)));
        harness.advance(2s);
        EXPECT_EQ(repository.saves.size(), saves);
        delete std::exchange(editor, nullptr);
    }
}

TEST_F(AutomationEditorHeaderTest, TypingAConditionsValueUndoesAsOneStep) {
    addClipboardCondition(QString());
    store().undo().removeAllHistories();
    makeEditor();
    const RuleInstanceBinding instance = conditionBinding();
    // The condition card's operand, written as its typed field writes: each keystroke under
    // the field's own key.
    const RuleTextUndoGroupingAction grouping =
        UiEnvironment::of(static_cast<QWidget*>(&editor->drawer())).value<RuleTextUndoGroupingKey>();
    const RuleValueBinding operand =
        RuleConditionParameterBindings{instance, RuleComponentValue::string(""), grouping}.binding(
            test::parameterWith(QStringLiteral("operand"), RuleValueSchema(RuleValueType::string)));
    const auto type = [&](const char* text) {
        grouping.run(QStringLiteral("operand-field"), [&] { operand.set(RuleComponentValue::string(text)); });
    };
    type("H");
    harness.advance(300ms);
    type("Ho");
    harness.advance(300ms);
    type("Hom");
    harness.advance(1500ms);
    type("Home");

    press(*probe, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(operand.get(), RuleComponentValue::string("Hom"));
    press(*probe, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(operand.get(), RuleComponentValue::string(""));
}

} // namespace
} // namespace mivo
