#include "component_views_fixture.h"
#include "model/configurations/rule_image_source_configuration.h"
#include "model/configurations/rule_sourced_value.h"
#include "model/json/json_coding.h"
#include "ui/component_views/rule_boolean_value_editor.h"
#include "ui/component_views/rule_component_instance_editor_view.h"
#include "ui/component_views/rule_control_action_editor.h"
#include "ui/component_views/rule_set_custom_variable_action_editor.h"
#include "ui/component_views/rule_show_content_action_editor.h"
#include "ui/component_views/rule_special_value_editors.h"
#include "ui/component_views/rule_wait_until_action_editor.h"
#include "ui/controls/rule_inline_boolean_toggle.h"
#include "ui/controls/rule_inline_control_shell.h"
#include "ui/controls/rule_inline_enum_picker.h"
#include "ui/controls/text/rule_inline_typed_string_field.h"
#include "ui/ui_test_support.h"
#include "ui/value_editing/composite/rule_composite_editor_widgets.h"
#include "ui/value_editing/rule_inline_variant_value_editor.h"
#include "ui/value_editing/value_editing_test_support.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using Value = RuleComponentValue;
using test::ComponentViewsFixture;
using test::HeldInstance;
using test::instanceOf;

/// The titles of the check-marked entries.
QStringList checked(const QList<FloatingContextMenuItem>& items) {
    QStringList titles;
    for (const FloatingContextMenuItem& item : items) {
        if (item.systemImage == QStringLiteral("checkmark")) {
            titles << item.title;
        }
    }
    return titles;
}

const FloatingContextMenuItem* entry(const QList<FloatingContextMenuItem>& items, const QString& title) {
    for (const FloatingContextMenuItem& item : items) {
        if (item.title == title) {
            return &item;
        }
    }
    return nullptr;
}

Value variableForm(const RuleVariableReference& reference) {
    return Value::dictionary({{"source", Value::string("variable")},
                              {"variable", RuleVariableReference::componentValue(reference)}});
}

const RuleAvailableVariable& flagVariable() {
    static const RuleAvailableVariable variable =
        test::commonVariable("common.test-flag", "Test Flag", RuleValueSchema(RuleValueType::boolean));
    return variable;
}

/// Types `text` into the first text field under `widget`, replacing what it shows.
void typeInto(QWidget* widget, const QString& text) {
    auto* content = widget->findChild<RuleInlineTypedStringContent*>();
    ASSERT_NE(content, nullptr);
    widget->window()->activateWindow();
    content->setFocus();
    content->selectAll();
    QTest::keyClicks(content, text);
    test::runQueuedCalls();
}

Value customTexts(const QString& text) {
    return Value::array(
        {Value::dictionary({{"source", Value::string("custom-text")}, {"text", Value::string(text)}})});
}

/// An image source stored first as `stored`, then switched to a folder.
Value folderSource(const Value& stored) {
    RuleImageSourceConfiguration configuration = RuleImageSourceConfiguration::fromComponentValue(stored);
    configuration.source = RuleImageSourceKind::folder;
    return configuration.componentValue();
}

RuleVariableScope scopeOf(QList<RuleAvailableVariable> variables) {
    RuleVariableScope scope;
    scope.commonVariables = std::move(variables);
    return scope;
}

class SpecialEditorsTest : public ::testing::Test {
protected:
    ComponentViewsFixture fixture;

    RuleSpecialActionEditorInputs inputs(HeldInstance& held, const QString& key, RuleVariableScope scope = {},
                                         std::optional<QUuid> ruleID = std::nullopt) {
        return {fixture.services,
                *fixture.catalog.definition(RuleComponentKey(key)),
                ruleID,
                std::move(scope),
                held.binding(),
                ValueBinding<std::optional<QString>>{[] { return std::optional<QString>(); },
                                                     [](const std::optional<QString>&) {
                                                     }}};
    }
};

// The Boolean value editor.

TEST_F(SpecialEditorsTest, BooleanEditorReadsEveryFormAndWritesPlainBooleans) {
    struct Case {
        const char* name;
        Value stored;
        QString label;
        QStringList checkedEntries;
    };
    const QList<Case> cases = {
        {"null", Value::null(), "False", {}},
        {"plain true", Value::boolean(true), "True", {"True"}},
        {"plain false", Value::boolean(false), "False", {"False"}},
        {"sourced true",
         Value::dictionary({{"source", Value::string("boolean")}, {"boolean", Value::boolean(true)}}),
         "True",
         {"True"}},
        {"a variable", variableForm(flagVariable().reference), "False", {"Variable"}},
        {"a cleared variable", Value::dictionary({{"source", Value::string("variable")}}), "False", {}},
        {"a text", Value::string("yes"), "False", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::RecordedValue value(c.stored);
        EXPECT_EQ(RuleBooleanValueEditing::labelText(value.value), c.label);
        EXPECT_EQ(checked(RuleBooleanValueEditing::menuItems(fixture.settings, scopeOf({flagVariable()}),
                                                             value.binding())),
                  c.checkedEntries);
    }

    // Choosing writes the plain Boolean, whatever was stored.
    test::RecordedValue sourced(
        Value::dictionary({{"source", Value::string("boolean")}, {"boolean", Value::boolean(true)}}));
    entry(RuleBooleanValueEditing::menuItems(fixture.settings, {}, sourced.binding()), "True")->action();
    EXPECT_EQ(sourced.value, Value::boolean(true));
    test::RecordedValue empty;
    entry(RuleBooleanValueEditing::menuItems(fixture.settings, {}, empty.binding()), "False")->action();
    EXPECT_EQ(empty.value, Value::boolean(false));
}

TEST_F(SpecialEditorsTest, BooleanEditorVariableChoiceAndClearing) {
    test::RecordedValue value(Value::boolean(true));
    const RuleVariableSelection reference = RuleBooleanValueEditing::referenceBinding(value.binding());
    reference.set(flagVariable().reference);
    EXPECT_EQ(value.value, variableForm(flagVariable().reference));
    reference.set(std::nullopt);
    EXPECT_EQ(value.value, Value::dictionary({{"source", Value::string("variable")}}));
    EXPECT_EQ(RuleBooleanValueEditing::labelText(value.value), "False");

    // Without reusable Boolean variables the submenu says so.
    const auto items = RuleBooleanValueEditing::menuItems(
        fixture.settings,
        scopeOf({test::commonVariable("common.test-level", "Level", RuleValueSchema(RuleValueType::number))}),
        value.binding());
    const FloatingContextMenuItem* variable = entry(items, "Variable");
    ASSERT_TRUE(variable && variable->submenuItems);
    ASSERT_EQ(variable->submenuItems->size(), 1);
    EXPECT_EQ(variable->submenuItems->first().title, QStringLiteral("No Variables Available"));

    // The widget shows the variable's label while one is chosen, the text otherwise.
    test::RecordedValue shown(variableForm(flagVariable().reference));
    RuleBooleanValueEditor editor(fixture.clock, fixture.settings, shown.binding(),
                                  scopeOf({flagVariable()}));
    EXPECT_NE(editor.variableLabel(), nullptr);
    EXPECT_EQ(editor.textLabel(), nullptr);
    shown.value = Value::null();
    editor.refresh();
    EXPECT_EQ(editor.variableLabel(), nullptr);
    ASSERT_NE(editor.textLabel(), nullptr);
    EXPECT_EQ(editor.textLabel()->text(), "False");
}

// The wait-until editor.

RuleAvailableVariable variableWithOperators(const QString& key, QList<RuleValueOperator> operators) {
    RuleValueSchema schema(RuleValueType::string);
    schema.operators = std::move(operators);
    return test::commonVariable(key, key, schema);
}

TEST_F(SpecialEditorsTest, WaitUntilVariableChoiceAndClearing) {
    const RuleAvailableVariable exists =
        variableWithOperators("common.test-exists", {RuleValueOperator::exists, RuleValueOperator::equals});
    const RuleAvailableVariable equals =
        variableWithOperators("common.test-equals", {RuleValueOperator::equals});
    const RuleAvailableVariable triggerName =
        variableWithOperators("common.trigger-name", {RuleValueOperator::equals});
    HeldInstance held{instanceOf("action.control.wait-until", {{"timeoutDuration", Value::number(5)},
                                                               {"timeoutUnit", Value::string("seconds")},
                                                               {"stray", Value::string("x")}})};
    test::UndoGroupingRecorder undo;
    undo.held = &held;
    const RuleWaitUntilEditing editing{held.binding(), scopeOf({triggerName, exists, equals}), &fixture.clock,
                                       undo.action()};

    // "common.trigger-name" is never offered.
    QStringList offered;
    for (const auto& variable : editing.waitVariableScope().commonVariables) {
        offered << variable.reference.key;
    }
    EXPECT_EQ(offered, (QStringList{"common.test-exists", "common.test-equals"}));

    editing.variableSelection().set(exists.reference);
    EXPECT_EQ(held.keys(),
              (QStringList{"operator", "timeoutDuration", "timeoutUnit", "variableKey", "variableSource"}));
    EXPECT_EQ(*held.entry("operator"), Value::string("exists"));
    EXPECT_EQ(editing.variableSelection().get(), exists.reference);

    editing.variableSelection().set(equals.reference);
    EXPECT_EQ(*held.entry("operator"), Value::string("equals"));
    EXPECT_EQ(*held.entry("operand"), Value::string(""));
    EXPECT_EQ(*held.entry("timeoutDuration"), Value::number(5));
    EXPECT_EQ(*held.entry("timeoutUnit"), Value::string("seconds"));

    // A reference the wait scope does not hold clears the condition, as clearing does.
    editing.variableSelection().set(triggerName.reference);
    EXPECT_EQ(held.keys(), (QStringList{"timeoutDuration", "timeoutUnit"}));
    editing.variableSelection().set(equals.reference);
    editing.variableSelection().set(std::nullopt);
    EXPECT_EQ(held.keys(), (QStringList{"timeoutDuration", "timeoutUnit"}));

    // Every choice is one undo group under a key of its own.
    EXPECT_EQ(undo.keys.size(), 5);
    EXPECT_EQ(QSet<QString>(undo.keys.begin(), undo.keys.end()).size(), 5);
    EXPECT_EQ(undo.writesPerGroup.first(), 1);
    EXPECT_EQ(undo.writesPerGroup.last(), 4); // source, key, operator, operand
}

TEST_F(SpecialEditorsTest, WaitUntilOperatorUsesTheVariablesDefaultAndTimeoutReadsItsDefault) {
    const RuleAvailableVariable equals =
        variableWithOperators("common.test-equals", {RuleValueOperator::equals, RuleValueOperator::isEmpty});
    HeldInstance held{instanceOf("action.control.wait-until")};
    const RuleWaitUntilEditing editing{held.binding(), scopeOf({equals}), &fixture.clock, {}};
    const RuleComponentDefinition& definition =
        *fixture.catalog.definition(RuleComponentKey("action.control.wait-until"));
    const RuleParameterDefinition* timeout = nullptr;
    for (const auto& parameter : definition.parameters) {
        if (parameter.id == "timeoutDuration") {
            timeout = &parameter;
        }
    }
    ASSERT_NE(timeout, nullptr);
    EXPECT_EQ(sourcedNumber(editing.conditionValueBinding(*timeout).get()), 1.0);

    // Building the editor writes nothing.
    RuleWaitUntilActionEditor editor(inputs(held, "action.control.wait-until", scopeOf({equals})));
    editor.resize(480, 160);
    editor.show();
    test::runQueuedCalls();
    EXPECT_EQ(held.writes, 0);
    EXPECT_EQ(editor.card()->configuration().title, "Wait Until");

    editing.variableSelection().set(equals.reference);
    RuleParameterDefinition operatorParameter =
        test::parameterWith("operator", RuleValueSchema(RuleValueType::string));
    editing.conditionValueBinding(operatorParameter).set(Value::string("isEmpty"));
    EXPECT_EQ(held.entry("operand"), nullptr);
    editing.conditionValueBinding(operatorParameter).set(Value::string("equals"));
    EXPECT_EQ(*held.entry("operand"), Value::string(""));
}

// The show-content editor.

TEST_F(SpecialEditorsTest, ShowContentKindsAndPayloads) {
    HeldInstance held{instanceOf("action.feedback.show-text-or-image")};
    RuleShowContentActionEditor editor(inputs(held, "action.feedback.show-text-or-image"));
    const RuleShowContentEditing editing = editor.editing();
    EXPECT_EQ(editing.contentKind().get(), "text");
    EXPECT_EQ(editor.kindPicker()->configuration().title, "text");
    EXPECT_EQ(held.writes, 0);

    const Value typed = Value::array(
        {Value::dictionary({{"source", Value::string("custom-text")}, {"text", Value::string("Hi")}})});
    editing.payloadBinding().set(typed);
    EXPECT_EQ(*held.entry("content"),
              Value::dictionary({{"type", Value::string("text")}, {"payload", typed}}));

    // The shown kind changes nothing; a real change resets the payload.
    editing.contentKind().set("text");
    EXPECT_EQ(held.writes, 1);
    editing.contentKind().set("image");
    EXPECT_EQ(editing.payloadBinding().get(), RuleShowContentEditing::defaultImagePayload());
    editing.contentKind().set("image");
    EXPECT_EQ(held.writes, 2);
    editing.contentKind().set("text");
    EXPECT_EQ(editing.payloadBinding().get(), RuleShowContentEditing::defaultTextPayload());
    editor.refresh();
    EXPECT_EQ(editor.kindPicker()->configuration().title, "text");

    // An unknown type edits as text; the first edit rewrites it.
    held.instance.configuration.values["content"] = Value::dictionary(
        {{"type", Value::string("video")}, {"payload", typed}, {"extra", Value::integer(1)}});
    EXPECT_FALSE(editing.isImageContent());
    editing.contentKind().set("text");
    EXPECT_EQ(held.writes, 3);
    editing.payloadBinding().set(typed);
    EXPECT_EQ(*held.entry("content"),
              Value::dictionary({{"type", Value::string("text")}, {"payload", typed}}));
}

TEST_F(SpecialEditorsTest, ShowContentTextAndImageEditorsWriteTheContent) {
    HeldInstance held{instanceOf("action.feedback.show-text-or-image")};
    RuleShowContentActionEditor editor(inputs(held, "action.feedback.show-text-or-image"));
    editor.resize(560, 200);
    editor.show();
    test::runQueuedCalls();

    // No content still shows one empty text; typing stores the whole content.
    auto* piece = qobject_cast<RuleWrappingSentencePiece*>(editor.textEditor());
    ASSERT_NE(piece, nullptr);
    auto* text = qobject_cast<RuleInlineVariantValueEditor*>(piece->content());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->itemEditors().size(), 1);
    EXPECT_EQ(held.writes, 0);
    typeInto(text, "Hi");
    EXPECT_EQ(*held.entry("content"),
              Value::dictionary({{"type", Value::string("text")}, {"payload", customTexts("Hi")}}));

    // The items flow as one piece of the sentence, a row as tall as the kind picker, and the
    // sentence makes room for an added item.
    EXPECT_EQ(piece->height(), editor.kindPicker()->height());
    EXPECT_EQ(piece->geometry().center().y(), editor.kindPicker()->geometry().center().y());
    const int oneItem = piece->width();
    ASSERT_NE(text->addButton(), nullptr);
    text->addButton()->click();
    editor.refresh();
    test::runQueuedCalls();
    EXPECT_EQ(text->itemEditors().size(), 2);
    EXPECT_GT(piece->width(), oneItem);
    EXPECT_EQ(piece->height(), editor.kindPicker()->height());

    editor.kindPicker()->choose("image");
    editor.refresh();
    EXPECT_EQ(editor.textEditor(), nullptr);
    ASSERT_NE(editor.imageControls(), nullptr);
    ASSERT_EQ(editor.imageControls()->partSlots().size(), 1);
    auto* source =
        qobject_cast<RuleInlineVariantValueItemEditor*>(editor.imageControls()->partSlots().first().widget);
    ASSERT_NE(source, nullptr);
    source->chooseVariant("folder");
    const Value folder = folderSource(RuleShowContentEditing::defaultImagePayload());
    EXPECT_EQ(editor.editing().payloadBinding().get(), folder);

    // A folder brings its selection and filters, led by "from the"; they edit the same payload.
    editor.refresh();
    const QList<RuleInlinePartSlot>& imageSlots = editor.imageControls()->partSlots();
    ASSERT_EQ(imageSlots.size(), 8);
    EXPECT_EQ(imageSlots.first().part.text, "from the");
    auto* type = qobject_cast<RuleInlineEnumPicker*>(imageSlots.last().widget);
    ASSERT_NE(type, nullptr);
    type->choose("png");
    EXPECT_EQ(RuleImageSourceConfiguration::fromComponentValue(editor.editing().payloadBinding().get()).type,
              RuleImageFolderType::png);
    EXPECT_TRUE(editor.editing().isImageContent());
}

TEST_F(SpecialEditorsTest, SetCustomVariableValueEditorsWriteThePayload) {
    struct Case {
        const char* type;
        std::function<void(RuleSetCustomVariableActionEditor&)> edit;
        Value payload;
    };
    const QList<Case> cases = {
        {"text", [](auto& editor) { typeInto(editor.valueEditor(), "Hi"); }, customTexts("Hi")},
        {"number",
         [](auto& editor) {
             ASSERT_NE(qobject_cast<RuleNumericValueEditorWidget*>(editor.valueEditor()), nullptr);
             typeInto(editor.valueEditor(), "12.5");
         },
         Value::number(12.5)},
        {"image",
         [](auto& editor) {
             ASSERT_NE(editor.imageControls(), nullptr);
             auto* source = qobject_cast<RuleInlineVariantValueItemEditor*>(editor.valueEditor());
             ASSERT_NE(source, nullptr);
             source->chooseVariant("folder");
         },
         folderSource(Value::null())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        HeldInstance held{instanceOf("action.variable.set-custom",
                                     {{"type", Value::string(c.type)},
                                      {"value", Value::dictionary({{"note", Value::string("kept")}})}})};
        RuleSetCustomVariableActionEditor editor(inputs(held, "action.variable.set-custom"));
        editor.resize(560, 200);
        editor.show();
        test::runQueuedCalls();
        c.edit(editor);
        EXPECT_EQ(*held.entry("value"),
                  Value::dictionary({{"payload", c.payload}, {"note", Value::string("kept")}}));
        // The editor follows the stored value, built anew only when a folder brings more controls.
        QWidget* shown = editor.valueEditor();
        editor.refresh();
        if (editor.imageControls()) {
            EXPECT_EQ(editor.imageControls()->partSlots().size(), 8);
            EXPECT_EQ(editor.imageControls()->partSlots().first().part.text, "the");
        } else {
            EXPECT_EQ(editor.valueEditor(), shown);
        }
    }
}

TEST_F(SpecialEditorsTest, TheInstanceEditorFollowsItsOwnEditsWithoutTheHost) {
    HeldInstance held{instanceOf("action.feedback.show-text-or-image")};
    RuleComponentInstanceEditorInputs editorInputs;
    editorInputs.nodeKind = RuleNodeKind::action;
    editorInputs.instance = held.binding();
    editorInputs.triggerPickerParameterID = {[] { return std::optional<QString>(); },
                                             [](const std::optional<QString>&) {
                                             }};
    RuleComponentInstanceEditorView view(fixture.services, editorInputs);
    auto* editor = dynamic_cast<RuleShowContentActionEditor*>(view.content());
    ASSERT_NE(editor, nullptr);
    editor->kindPicker()->choose("image");
    test::runQueuedCalls();
    EXPECT_EQ(editor->kindPicker()->configuration().title, "image");
    EXPECT_EQ(view.builds(), 1);
}

TEST_F(SpecialEditorsTest, ShowContentStickyWindow) {
    HeldInstance held{instanceOf("action.feedback.show-text-or-image")};
    RuleShowContentActionEditor editor(inputs(held, "action.feedback.show-text-or-image"));
    EXPECT_EQ(editor.editing().stickyWindowBinding().get(), Value::boolean(false));
    EXPECT_EQ(held.entry("withStickyWindow"), nullptr);
    EXPECT_EQ(editor.sentenceTexts(), (QStringList{"Show", "in a Mivo panel, and"}));
    editor.stickyToggle()->toggle();
    EXPECT_EQ(*held.entry("withStickyWindow"), Value::boolean(true));
}

// The control-rule editor.

AutomationRule ruleNamed(int n, QString title, std::optional<QUuid> group = std::nullopt) {
    AutomationRule rule;
    rule.id = QUuid(QStringLiteral("AAAAAAAA-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
    rule.title = std::move(title);
    rule.metadata.groupID = group;
    rule.metadata.rootOrder = n;
    return rule;
}

TEST_F(SpecialEditorsTest, ControlRuleOptionsAndTitles) {
    const AutomationRule current = ruleNamed(1, "Morning");
    const AutomationRule other = ruleNamed(2, "Evening");
    const AutomationRule orphan = ruleNamed(3, "Lost", QUuid::createUuid());
    fixture.rules = {current, other, orphan};
    HeldInstance held{instanceOf("action.control.stop-rule")};
    RuleControlActionEditor editor(inputs(held, "action.control.stop-rule", {}, current.id));
    EXPECT_EQ(editor.verbLabel()->text(), "Stop");
    EXPECT_EQ(editor.rulePicker()->configuration().title, "Rule");
    QStringList titles;
    for (const auto& option : editor.rulePicker()->configuration().options) {
        titles << option.title;
    }
    // The rule whose group is gone is not offered.
    EXPECT_EQ(titles, (QStringList{"Morning (Current)", "Evening"}));

    editor.rulePicker()->choose(uuidText(other.id));
    EXPECT_EQ(*held.entry("targetRuleID"), Value::string(uuidText(other.id)));
    editor.refresh();
    EXPECT_EQ(editor.rulePicker()->configuration().title, "Evening");

    // Deleted, then restored: the title follows without a write.
    const int writes = held.writes;
    fixture.rules = {current};
    fixture.announceRuleChange();
    EXPECT_EQ(editor.rulePicker()->configuration().title, "Unavailable Rule");
    fixture.rules = {current, other};
    fixture.announceRuleChange();
    EXPECT_EQ(editor.rulePicker()->configuration().title, "Evening");
    EXPECT_EQ(held.writes, writes);

    // A lower-case id still names its rule, but no entry is checked.
    held.instance.configuration.values["targetRuleID"] = Value::string(uuidText(current.id).toLower());
    editor.refresh();
    EXPECT_EQ(editor.rulePicker()->configuration().title, "Morning (Current)");
    EXPECT_TRUE(checked(editor.rulePicker()->menuItems()).isEmpty());

    // A target that is no string reads as none.
    held.instance.configuration.values["targetRuleID"] = Value::integer(3);
    editor.refresh();
    EXPECT_EQ(editor.rulePicker()->configuration().title, "Rule");
}

// The set-custom-variable editor.

TEST_F(SpecialEditorsTest, SetCustomVariableReadsInTheOrderOfItsSentence) {
    HeldInstance held{instanceOf("action.variable.set-custom",
                                 {{"name", Value::string("Total")},
                                  {"type", Value::string("number")},
                                  {"value", Value::dictionary({{"payload", Value::integer(5)}})}})};
    RuleSetCustomVariableActionEditor editor(inputs(held, "action.variable.set-custom"));
    editor.resize(560, 200);
    editor.show();
    test::runQueuedCalls();
    // "Set {name} to {value} as {type}", as the node on the canvas reads.
    QStringList pieces;
    const QLayout* flow = editor.card()->description()->layout();
    ASSERT_NE(flow, nullptr);
    for (int i = 0; i < flow->count(); ++i) {
        const QWidget* piece = flow->itemAt(i)->widget();
        if (const auto* word = qobject_cast<const QLabel*>(piece)) {
            pieces.append(word->text());
        } else {
            pieces.append(piece == editor.nameField()     ? QStringLiteral("<name>")
                          : piece == editor.typePicker()  ? QStringLiteral("<type>")
                          : piece == editor.valueEditor() ? QStringLiteral("<value>")
                                                          : QStringLiteral("<other>"));
        }
    }
    EXPECT_EQ(pieces, (QStringList{"Set", "<name>", "to", "<value>", "as", "<type>"}));
}

TEST_F(SpecialEditorsTest, SetCustomVariableTypeChanges) {
    HeldInstance held{instanceOf("action.variable.set-custom")};
    test::UndoGroupingRecorder undo;
    undo.held = &held;
    const RuleSetCustomVariableEditing editing{held.binding(), undo.action()};
    RuleSetCustomVariableActionEditor editor(inputs(held, "action.variable.set-custom"));
    EXPECT_EQ(editor.typePicker()->configuration().title, "text");
    EXPECT_TRUE(checked(editor.typePicker()->menuItems()).isEmpty());

    editing.typeBinding().set("text");
    EXPECT_EQ(held.writes, 0);
    EXPECT_EQ(held.entry("type"), nullptr);

    const Value text = Value::array(
        {Value::dictionary({{"source", Value::string("custom-text")}, {"text", Value::string("a")}})});
    held.instance.configuration.values["value"] =
        Value::dictionary({{"payload", text}, {"note", Value::string("kept")}});
    editing.typeBinding().set("number");
    EXPECT_EQ(*held.entry("type"), Value::string("number"));
    EXPECT_EQ(*held.entry("value"),
              Value::dictionary({{"payload", Value::null()}, {"note", Value::string("kept")}}));
    EXPECT_EQ(undo.writesPerGroup, (QList<int>{2}));

    editing.payloadBinding().set(Value::number(4));
    editing.typeBinding().set("number");
    EXPECT_EQ(editing.payloadBinding().get(), Value::number(4));
    editing.typeBinding().set("misspelt");
    EXPECT_EQ(*held.entry("type"), Value::string("number"));

    editing.typeBinding().set("boolean");
    EXPECT_EQ(editing.payloadBinding().get(), Value::boolean(false));
    EXPECT_EQ(undo.keys.size(), 2);
    EXPECT_NE(undo.keys[0], undo.keys[1]);
    editor.refresh();
    auto* boolean = qobject_cast<RuleBooleanValueEditor*>(editor.valueEditor());
    ASSERT_NE(boolean, nullptr);
    EXPECT_EQ(boolean->textLabel()->text(), "False");
}

TEST_F(SpecialEditorsTest, SetCustomVariableNameAndPayload) {
    HeldInstance held{
        instanceOf("action.variable.set-custom", {{"value", Value::string("not a dictionary")}})};
    const RuleSetCustomVariableEditing editing{held.binding(), {}};
    EXPECT_EQ(editing.payloadBinding().get(), Value::null());
    editing.payloadBinding().set(Value::number(1));
    EXPECT_EQ(*held.entry("value"), Value::dictionary({{"payload", Value::number(1)}}));
    editing.nameBinding().set("  spaced ");
    EXPECT_EQ(*held.entry("name"), Value::string("  spaced "));
    editing.nameBinding().set("");
    EXPECT_EQ(*held.entry("name"), Value::string(""));
}

} // namespace
} // namespace mivo
