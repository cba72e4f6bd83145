#include "model/catalog/trigger_keys.h"
#include "model/conditions/rule_condition_expression.h"
#include "model/definitions/parameter_default_values.h"
#include "model/definitions/rule_component_support_state.h"
#include "node_editor_fixture.h"
#include "platform/sim/simulated_clipboard.h"
#include "platform/sim/simulated_workspace.h"
#include "ui/controls/rule_inline_boolean_toggle.h"
#include "ui/controls/rule_inline_control_shell.h"
#include "ui/controls/text/rule_inline_typed_string_field.h"
#include "ui/node_editor/rule_component_instance_list.h"
#include "ui/node_editor/rule_node_editor_drawer.h"
#include "ui/node_editor/rule_node_editor_standard_views.h"
#include "ui/node_editor/rule_node_editor_title_field.h"
#include "widgets/controls/text_field.h"
#include "widgets/widget_screenshots.h"

#include <QEnterEvent>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QTest>
#include <QWheelEvent>

namespace mivo {
namespace {

using test::integer;
using test::textOf;

/// A trigger or action pane that only records what the drawer hands it.
class RecordingBlockPicker final : public RuleNodeBlockPickerView {
public:
    void setInputs(const RuleBlockPickerPaneInputs& given) override { inputs = given; }
    RuleBlockPickerPaneInputs inputs;
};

class RecordingConditionPicker final : public RuleConditionVariablePickerView {
public:
    void setInputs(const RuleConditionPickerPaneInputs& given) override { inputs = given; }
    RuleConditionPickerPaneInputs inputs;
};

class DrawerTest : public test::NodeEditorFixture {
protected:
    enum class Views { recording, standard };

    RuleNodeEditorDrawer& show(Views views = Views::recording) {
        route = RuleNodeEditorRoute::editor();
        RuleNodeEditorServices made = services();
        if (views == Views::standard) {
            RuleComponentViewServices viewServices;
            viewServices.catalog = &catalog;
            viewServices.clock = &clock;
            viewServices.settings = &settings;
            viewServices.workspace = &workspace;
            viewServices.clipboard = &clipboard;
            RulePickerPaneServices pickerServices;
            pickerServices.catalog = &catalog;
            pickerServices.clock = &clock;
            pickerServices.settings = &settings;
            pickerServices.workspace = &workspace;
            made = withStandardNodeEditorViews(made, viewServices, pickerServices);
        } else {
            made.blockPicker = [](RuleNodeKind) {
                return new RecordingBlockPicker();
            };
            made.conditionPicker = [] {
                return new RecordingConditionPicker();
            };
        }
        RuleNodeEditorDrawerBindings bindings{nodeBinding(),
                                              {[this] { return route; },
                                               [this](RuleNodeEditorRoute r) {
                                                   route = r;
                                               }},
                                              parameterBinding()};
        drawer = std::make_unique<RuleNodeEditorDrawer>(
            ruleID(), bindings, RuleVariableScope::commonOnly(), [this] { ++closes; }, made);
        UiEnvironment::set(*drawer, UiEnvironment::defaults(drawer.get()).withRuleFlowRootNode(root()));
        drawer->resize(290, 640);
        drawer->show();
        test::runQueuedCalls();
        return *drawer;
    }
    RecordingBlockPicker& picker(RuleNodeKind kind) {
        return *static_cast<RecordingBlockPicker*>(drawer->blockPicker(kind));
    }
    RecordingConditionPicker& conditionPicker() {
        return *static_cast<RecordingConditionPicker*>(drawer->conditionPicker());
    }
    const RuleComponentDefinition& definition(const char* key) {
        return *catalog.definition(RuleComponentKey(QString::fromLatin1(key)));
    }

    SimulatedWorkspace workspace{clock};
    SimulatedClipboard clipboard;
    std::unique_ptr<RuleNodeEditorDrawer> drawer;
    RuleNodeEditorRoute route = RuleNodeEditorRoute::editor();
    int closes = 0;
};

TEST_F(DrawerTest, TitleFieldFallsBackByKindAndReportsFocusAndRenames) {
    const std::pair<RuleNodeKind, const char*> fallbacks[] = {
        {RuleNodeKind::trigger, "When"}, {RuleNodeKind::condition, "If"}, {RuleNodeKind::action, "Do"}};
    for (const auto& [kind, fallback] : fallbacks) {
        useNode(kind, {});
        show();
        EXPECT_EQ(drawer->titleField()->textField()->text(), QString::fromLatin1(fallback))
            << drawer->titleField()->title().toStdString() << "/" << node.title.toStdString();
    }
    QLineEdit* edit = drawer->titleField()->textField()->lineEdit();
    QApplication::setActiveWindow(drawer.get());
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Go"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(node.title, QStringLiteral("Go"));
    EXPECT_EQ(trackedNames(), (QStringList{QStringLiteral("Component Editor - Focus Node Name"),
                                           QStringLiteral("Rule - Node Renamed")}));
    EXPECT_EQ(textOf(tracked()[1].second, "editor_kind"), QStringLiteral("action"));
}

TEST_F(DrawerTest, AddingReportsWhereThePickerWasOpenedFrom) {
    for (bool empty : {true, false}) {
        SCOPED_TRACE(empty);
        useNode(RuleNodeKind::trigger, empty ? QStringList{} : QStringList{TriggerKeys::systemWake});
        clearTracked();
        show();
        drawer->model().openComponentPicker({RuleNodeKind::trigger, std::nullopt});
        ASSERT_EQ(picker(RuleNodeKind::trigger).inputs.presentationRequestID, 1);
        picker(RuleNodeKind::trigger).inputs.present(1);
        const auto events = tracked();
        ASSERT_EQ(events.size(), 2);
        EXPECT_EQ(events[0].first, QStringLiteral("Component Editor - Click Add Component"));
        EXPECT_EQ(events[1].first, QStringLiteral("Component Picker - Open"));
        const QString entry = empty ? QStringLiteral("empty_state") : QStringLiteral("toolbar");
        EXPECT_EQ(textOf(events[0].second, "entry_point"), entry);
        EXPECT_EQ(textOf(events[1].second, "entry_point"), entry);
        EXPECT_EQ(route, RuleNodeEditorRoute::blockPicker({RuleNodeKind::trigger, std::nullopt}));
    }
}

TEST_F(DrawerTest, AClosingPickerTakesTheKeysAwayInsteadOfHandingThemToATitle) {
    // The picker's search field has the keys when a component is chosen or the picker is left;
    // as the picker goes, Qt would hand them to the next field in the chain, a title, whose text
    // the next keys would replace.
    for (const bool chooses : {true, false}) {
        useNode(RuleNodeKind::trigger, {});
        show();
        QApplication::setActiveWindow(drawer.get());
        drawer->model().openComponentPicker({RuleNodeKind::trigger, std::nullopt});
        picker(RuleNodeKind::trigger).inputs.present(1);
        test::runQueuedCalls();
        auto* search = new QLineEdit(&picker(RuleNodeKind::trigger));
        search->show();
        search->setFocus();
        ASSERT_TRUE(search->hasFocus());
        if (chooses) {
            picker(RuleNodeKind::trigger).inputs.select(definition(TriggerKeys::systemWake.data()));
        } else {
            picker(RuleNodeKind::trigger).inputs.back();
        }
        clock.advance(std::chrono::seconds(1));
        test::runQueuedCalls();
        EXPECT_TRUE(route.isEditor());
        EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr)
            << (chooses ? "chosen: " : "left: ") << qPrintable(QApplication::focusWidget()->objectName());
    }
}

TEST_F(DrawerTest, ChangingAnUnchosenActionOpensThePickerWithoutASelection) {
    useNode(RuleNodeKind::action, {QStringLiteral("component.unselected")});
    show();
    drawer->model().openComponentPicker({RuleNodeKind::action, 0});
    auto& pane = picker(RuleNodeKind::action);
    EXPECT_FALSE(pane.inputs.selectedBlockKey.has_value());
    EXPECT_EQ(pane.inputs.target.nodeKindTitle(), QStringLiteral("Action #1"));
    pane.inputs.present(pane.inputs.presentationRequestID);
    const auto events = tracked();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].first, QStringLiteral("Component Editor - Click Change Component"));
    EXPECT_EQ(textOf(events[0].second, "component_key"), QStringLiteral("component.unselected"));
    EXPECT_EQ(textOf(events[1].second, "entry_point"), QStringLiteral("instance_change"));
    EXPECT_EQ(textOf(events[1].second, "selection_mode"), QStringLiteral("change"));

    // A chosen component is the picker's selection.
    useNode(RuleNodeKind::action, {QStringLiteral("action.control.delay")});
    show();
    drawer->model().openComponentPicker({RuleNodeKind::action, 0});
    EXPECT_EQ(picker(RuleNodeKind::action).inputs.selectedBlockKey,
              RuleComponentKey(QStringLiteral("action.control.delay")));
}

TEST_F(DrawerTest, OnlyTheNewestRequestShowsAPicker) {
    useNode(RuleNodeKind::action, {QStringLiteral("action.control.delay")});
    show();
    pickerParameter = QStringLiteral("duration");
    drawer->model().openComponentPicker({RuleNodeKind::action, std::nullopt});
    EXPECT_FALSE(pickerParameter.has_value()); // an open inline picker closes
    auto first = picker(RuleNodeKind::action).inputs.present;
    drawer->model().openComponentPicker({RuleNodeKind::action, std::nullopt});
    EXPECT_EQ(picker(RuleNodeKind::action).inputs.presentationRequestID, 2);
    first(1);
    EXPECT_TRUE(route.isEditor());
    picker(RuleNodeKind::action).inputs.present(2);
    EXPECT_FALSE(route.isEditor());
    // Shown already: another present does nothing.
    clearTracked();
    picker(RuleNodeKind::action).inputs.present(2);
    EXPECT_TRUE(tracked().isEmpty());

    // The shown layer slides in from the right; the others stay hidden and deaf.
    QWidget* layer = drawer->layer(RuleNodeKind::action);
    ASSERT_NE(drawer->layerAnimation(RuleNodeKind::action), nullptr);
    EXPECT_EQ(drawer->layerAnimation(RuleNodeKind::action)->endValue().toPoint(), QPoint(0, 0));
    drawer->layerAnimation(RuleNodeKind::action)->setCurrentTime(300);
    EXPECT_EQ(layer->pos(), QPoint(0, 0));
    EXPECT_TRUE(layer->isVisible());
    EXPECT_TRUE(drawer->layer(RuleNodeKind::trigger)->isHidden());
    EXPECT_TRUE(drawer->layer(RuleNodeKind::trigger)->testAttribute(Qt::WA_TransparentForMouseEvents));

    // Back closes it with one event; back again, from the editor, sends nothing.
    picker(RuleNodeKind::action).inputs.back();
    picker(RuleNodeKind::action).inputs.back();
    EXPECT_EQ(trackedNames(), QStringList{QStringLiteral("Component Picker - Close")});
    EXPECT_EQ(textOf(tracked()[0].second, "input_method"), QStringLiteral("click"));
    EXPECT_TRUE(route.isEditor());
}

TEST_F(DrawerTest, AnotherNodeShowsItsEditorAtOnceAndStartsItsRequestsAgain) {
    useNode(RuleNodeKind::trigger, {TriggerKeys::systemWake});
    show();
    drawer->model().openComponentPicker({RuleNodeKind::trigger, std::nullopt});
    drawer->model().openComponentPicker({RuleNodeKind::trigger, std::nullopt});
    picker(RuleNodeKind::trigger).inputs.present(2);
    ASSERT_FALSE(route.isEditor());
    clearTracked();

    node.id = uuid(101);
    drawer->refresh();
    EXPECT_TRUE(route.isEditor());
    EXPECT_EQ(drawer->layerAnimation(RuleNodeKind::trigger), nullptr);
    EXPECT_TRUE(drawer->layer(RuleNodeKind::trigger)->isHidden());
    EXPECT_TRUE(tracked().isEmpty());
    drawer->model().openComponentPicker({RuleNodeKind::trigger, std::nullopt});
    EXPECT_EQ(picker(RuleNodeKind::trigger).inputs.presentationRequestID, 1);
}

TEST_F(DrawerTest, AConditionNodeOpensItsVariablePickerInTheSameStep) {
    useNode(RuleNodeKind::condition, {});
    show();
    drawer->model().openComponentPicker({RuleNodeKind::condition, std::nullopt});
    EXPECT_EQ(route, RuleNodeEditorRoute::blockPicker({RuleNodeKind::condition, std::nullopt}));
    EXPECT_EQ(trackedNames(), (QStringList{QStringLiteral("Component Editor - Click Add Component"),
                                           QStringLiteral("Component Picker - Open")}));
    EXPECT_TRUE(conditionPicker().inputs.isVisible);
    EXPECT_FALSE(drawer->layer(RuleNodeKind::condition)->isHidden());
}

TEST_F(DrawerTest, AddingAComponentStoresItsDefaults) {
    useNode(RuleNodeKind::trigger, {});
    show();
    drawer->model().openComponentPicker({RuleNodeKind::trigger, std::nullopt});
    picker(RuleNodeKind::trigger).inputs.present(1);
    picker(RuleNodeKind::trigger).inputs.select(definition(TriggerKeys::systemWake.data()));
    ASSERT_EQ(node.instances.size(), 1u);
    EXPECT_FALSE(node.instances[0].id.isNull());
    EXPECT_EQ(node.instances[0].key, RuleComponentKey(TriggerKeys::systemWake));
    EXPECT_EQ(node.instances[0].configuration.values,
              catalog.newInstance(node.instances[0].key)->configuration.values);
    EXPECT_TRUE(route.isEditor());
    const auto events = tracked();
    ASSERT_EQ(events.last().first, QStringLiteral("Rule - Component Added"));
    EXPECT_EQ(integer(events.last().second, "component_count"), 1);
    EXPECT_EQ(textOf(events.last().second, "editor_kind"), QStringLiteral("trigger"));
    EXPECT_EQ(events[events.size() - 2].first, QStringLiteral("Component Picker - Select Component"));
    EXPECT_EQ(drawer->instanceList()->rows().size(), 1);

    // A date made by a factory is the clock's now; a default already given stays.
    RuleComponentDefinition dated;
    dated.key = RuleComponentKey(QStringLiteral("trigger.test.dated"));
    dated.kind = RuleComponentKind::trigger;
    dated.title = QStringLiteral("Dated");
    RuleParameterDefinition at;
    at.id = QStringLiteral("at");
    at.valueType = RuleValueType::date;
    at.schema = RuleValueSchema(RuleValueType::date);
    at.defaultValueFactory = RuleParameterDefaultValueFactory::dateOffset(0);
    RuleParameterDefinition given = at;
    given.id = QStringLiteral("given");
    dated.parameters = {at, given};
    const RuleComponentValue kept =
        RuleComponentValue::date(QDateTime(QDate(2020, 1, 2), QTime(0, 0), Qt::UTC));
    dated.defaultConfiguration.values.insert({QStringLiteral("given"), kept});
    clock.advance(std::chrono::hours(24 * 40));
    drawer->model().selectComponentDefinition(dated, {RuleNodeKind::trigger, std::nullopt});
    ASSERT_EQ(node.instances.size(), 2u);
    const auto& values = node.instances[1].configuration.values;
    EXPECT_EQ(values.at(QStringLiteral("given")), normalizedValue(at.schema, kept));
    ASSERT_TRUE(values.contains(QStringLiteral("at")));
    EXPECT_EQ(values.at(QStringLiteral("at")),
              normalizedValue(at.schema, RuleComponentValue::date(clock.now())));
}

TEST_F(DrawerTest, ReplacingKeepsTheInstancesIdentityAndPlace) {
    useNode(RuleNodeKind::action,
            {QStringLiteral("action.control.delay"), QStringLiteral("action.control.delay"),
             QStringLiteral("action.control.delay")});
    show();
    drawer->model().openComponentPicker({RuleNodeKind::action, 1});
    picker(RuleNodeKind::action).inputs.present(1);
    clearTracked();
    picker(RuleNodeKind::action).inputs.select(definition("action.file.create"));
    EXPECT_EQ(instanceIDs(), (QList<QUuid>{uuid(1), uuid(2), uuid(3)}));
    EXPECT_EQ(node.instances[1].key, RuleComponentKey(QStringLiteral("action.file.create")));
    const auto events = tracked();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[1].first, QStringLiteral("Rule - Component Replaced"));
    EXPECT_EQ(textOf(events[1].second, "previous_component_key"), QStringLiteral("action.control.delay"));
    EXPECT_EQ(integer(events[1].second, "component_count"), 3);
    EXPECT_EQ(textOf(events[0].second, "current_component_key"), QStringLiteral("action.control.delay"));

    // A target that no longer fits changes nothing.
    drawer->model().selectComponentDefinition(definition("action.file.create"), {RuleNodeKind::action, 7});
    drawer->model().selectComponentDefinition(definition(TriggerKeys::systemWake.data()),
                                              {RuleNodeKind::trigger, std::nullopt});
    EXPECT_EQ(node.instances.size(), 3u);
}

TEST_F(DrawerTest, ChosenVariablesBecomeConditions) {
    useNode(RuleNodeKind::condition, {});
    show();
    drawer->model().openComponentPicker({RuleNodeKind::condition, std::nullopt});
    RuleAvailableVariable exists;
    exists.reference.key = QStringLiteral("common.clipboard-text");
    exists.title = QStringLiteral("Clipboard Text");
    exists.schema = RuleValueSchema(RuleValueType::string);
    exists.schema.operators = {RuleValueOperator::exists, RuleValueOperator::equals};
    conditionPicker().inputs.select(exists);
    ASSERT_EQ(node.instances.size(), 1u);
    const auto& values = node.instances[0].configuration.values;
    EXPECT_EQ(*values.at(QStringLiteral("operator")).asString(), QStringLiteral("exists"));
    EXPECT_FALSE(values.contains(QStringLiteral("operand")));
    EXPECT_EQ(node.instances[0].key, RuleComponentKey(QStringLiteral("common.clipboard-text")));

    RuleAvailableVariable custom = exists;
    custom.reference.key = QStringLiteral("action.set-custom-variable.total");
    custom.title = QStringLiteral("total");
    const QUuid kept = node.instances[0].id;
    clearTracked();
    drawer->model().selectConditionVariable(custom, {RuleNodeKind::condition, 0});
    EXPECT_EQ(node.instances[0].id, kept);
    const auto events = tracked();
    ASSERT_EQ(events.size(), 2) << trackedNames().join(QLatin1Char(',')).toStdString();
    const QString title = localizedComponentTitle(definition("action.variable.set-custom"));
    EXPECT_EQ(textOf(events[0].second, "selected_component_title"), title);
    EXPECT_EQ(textOf(events[1].second, "component_title"), title);
    EXPECT_EQ(textOf(events[1].second, "previous_component_key"), QStringLiteral("common.clipboard-text"));
}

TEST_F(DrawerTest, ScreenshotOfThreeActionRows) {
    useNode(RuleNodeKind::action,
            {QStringLiteral("action.desktop.toggle-showing-desktop"), QStringLiteral("action.clipboard.set"),
             QStringLiteral("action.desktop.toggle-showing-desktop")});
    node.title = QStringLiteral("Tidy up");
    node.instances[1].configuration.values.clear();
    for (const auto& [name, palette] :
         {std::pair{"light", &AppPalette::light()}, std::pair{"dark", &AppPalette::dark()}}) {
        show(Views::standard);
        UiEnvironment::set(*drawer, UiEnvironment::of(drawer.get()).withPalette(*palette));
        drawer->setAutoFillBackground(true);
        auto rows = drawer->instanceList()->rows();
        ASSERT_EQ(rows.size(), 3);
        EXPECT_FALSE(rows[0]->showsIncompleteMarker());
        EXPECT_TRUE(rows[1]->showsIncompleteMarker());
        EXPECT_FALSE(rows[2]->showsIncompleteMarker());
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(rows[2], &enter);
        for (auto* fade : rows[2]->findChildren<QPropertyAnimation*>()) {
            fade->setCurrentTime(fade->duration()); // the hover fade, run to its end
        }
        test::saveWidgetScreenshot(*drawer,
                                   QStringLiteral("node_editor_drawer_%1").arg(QString::fromLatin1(name)));
    }
}

} // namespace
} // namespace mivo

namespace mivo {
namespace {

TEST_F(DrawerTest, TheApplicationsPickerPaneAsksToBeShownForTheNewestRequest) {
    useNode(RuleNodeKind::action, {});
    show(Views::standard);
    drawer->model().openComponentPicker({RuleNodeKind::action, std::nullopt});
    for (int turn = 0; turn < 5 && route.isEditor(); ++turn) {
        test::runQueuedCalls();
    }
    EXPECT_EQ(route, RuleNodeEditorRoute::blockPicker({RuleNodeKind::action, std::nullopt}));
    EXPECT_FALSE(drawer->layer(RuleNodeKind::action)->isHidden());
    EXPECT_EQ(trackedNames(), (QStringList{QStringLiteral("Component Editor - Click Add Component"),
                                           QStringLiteral("Component Picker - Open")}));
}

} // namespace
} // namespace mivo

namespace mivo {
namespace {

/// A composed text of one custom piece.
RuleComponentValue composedText(const QString& text) {
    return RuleComponentValue::array({RuleComponentValue::dictionary(
        {{QStringLiteral("source"), RuleComponentValue::string(QStringLiteral("custom-text"))},
         {QStringLiteral("text"), RuleComponentValue::string(text)}})});
}

TEST_F(DrawerTest, LongValuesStayInsideTheDrawerAndShowTheirStart) {
    useNode(RuleNodeKind::action,
            {QStringLiteral("action.feedback.show-confirmation"),
             QStringLiteral("action.web.download-from-url"), QStringLiteral("action.run-shell-script"),
             QStringLiteral("action.window.activate"), QStringLiteral("action.image.crop"),
             QStringLiteral("action.control.delay")});
    node.instances[0].configuration.values[QStringLiteral("content")] =
        composedText(QStringLiteral("Press Confirm to write the file"));
    node.instances[1].configuration.values[QStringLiteral("url")] =
        RuleComponentValue::string(QStringLiteral("https://downloads.example.com/releases/2026/file.bin"));
    RuleNodeEditorDrawer& shown = show(Views::standard);
    const auto rows = shown.instanceList()->rows();
    ASSERT_EQ(rows.size(), 6);
    const int right = shown.mapToGlobal(QPoint(shown.width(), 0)).x();
    for (QWidget* row : rows) {
        for (QWidget* child : row->findChildren<QWidget*>()) {
            if (!child->isVisibleTo(&shown) || child->width() == 0) {
                continue;
            }
            // Every control and word of a sentence lies within the drawer: rows wrap, and a
            // control too wide for a row is cut short at its end.
            EXPECT_LE(child->mapToGlobal(QPoint(child->width(), 0)).x(), right)
                << child->metaObject()->className() << " " << child->accessibleName().toStdString();
        }
    }
    // A control too wide for a row is cut short at its end, keeping its start.
    for (auto* label : shown.findChildren<RuleInlineTextLabel*>()) {
        if (!label->isVisibleTo(&shown) || label->shownText() == label->text()) {
            continue;
        }
        const QString start = label->shownText().chopped(1);
        EXPECT_TRUE(label->shownText().endsWith(QChar(0x2026)) && label->text().startsWith(start))
            << label->text().toStdString() << " shown as " << label->shownText().toStdString();
    }
    // The flow toggles, wider than the drawer, go on over two lines instead.
    int toggles = 0;
    for (auto* toggle : shown.findChildren<RuleInlineBooleanToggle*>()) {
        if (toggle->isVisibleTo(&shown)) {
            ++toggles;
            EXPECT_EQ(toggle->titleLabel()->shownText(), toggle->titleLabel()->text());
            EXPECT_GT(toggle->height(), RuleInlineControlMetrics::height) << "one line is too short for it";
        }
    }
    EXPECT_GT(toggles, 0);
    // A wrapped text shows from its first line, whole.
    for (auto* content : shown.findChildren<RuleInlineTypedStringContent*>()) {
        if (!content->isVisibleTo(&shown) || !content->toPlainText().startsWith(u"Press")) {
            continue;
        }
        // Its first character at the top left, its last at the bottom right: every line shows.
        const QSize shown = content->viewport()->size();
        EXPECT_EQ(content->cursorForPosition(QPoint(shown.width() - 2, shown.height() - 2)).position(),
                  content->toPlainText().size());
        EXPECT_EQ(content->cursorForPosition(QPoint(1, 1)).position(), 0);
        // Typed at its end and left, it shows from its start again.
        content->setFocus();
        content->moveCursor(QTextCursor::End);
        QTest::keyClick(content, '!');
        test::runQueuedCalls();
        content->clearFocus();
        test::runQueuedCalls();
        EXPECT_EQ(content->cursorForPosition(QPoint(1, 1)).position(), 0);
        // The wheel over it scrolls the drawer, not the text out of its own sight.
        QWheelEvent wheel(QPointF(5, 5), content->viewport()->mapToGlobal(QPointF(5, 5)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(content->viewport(), &wheel);
        EXPECT_EQ(content->cursorForPosition(QPoint(1, 1)).position(), 0);
    }
}

} // namespace
} // namespace mivo
