#include "composite_test_support.h"
#include "model/configurations/rule_keyboard_input.h"
#include "ui/value_editing/composite/rule_keyboard_input_editor.h"

namespace mivo {
namespace {

using namespace test;
using Kind = RuleComponentInlineEditorPart::Kind;
using TextEditor = RuleInlineValueVariant::TextEditor;
using KeystrokeEditor = RuleInlineValueVariant::KeystrokeEditor;

const RuleParameterDefinition inputs = parameterWith("inputs", RuleValueSchema::keyboardInputSequence());

RuleComponentValue textSteps(int count) {
    return RuleComponentValue::array(
        RuleComponentValue::Array(count, RuleKeyboardInputItem::defaultComponentValue()));
}

QList<Kind> partKinds(CompositeFixture& fixture) {
    QList<Kind> kinds;
    for (const RuleComponentInlineEditorPart& part : keyboardInputParts(inputs, fixture.context())) {
        kinds.append(part.kind);
    }
    return kinds;
}

TEST(KeyboardInputEditor, PartsAndListRules) {
    struct Case {
        const char* name;
        RuleComponentValue stored;
        int items;
        bool addable;
        bool removable;
    };
    const QList<Case> cases = {
        {"nothing stored", RuleComponentValue(), 1, true, false},
        {"one step", textSteps(1), 1, true, false},
        {"two steps", textSteps(2), 2, true, true},
        {"100 steps", textSteps(100), 100, false, true},
    };
    for (const Case& c : cases) {
        CompositeFixture fixture(c.stored);
        QList<Kind> expected(c.items, Kind::keyboardInputItem);
        if (c.addable) {
            expected.append(Kind::keyboardInputAdd);
        }
        EXPECT_EQ(partKinds(fixture), expected) << c.name;
        const auto collection = keyboardInputCollection(inputs, fixture.context());
        EXPECT_EQ(bool(collection.removeItemAction(0)), c.removable) << c.name;
    }
}

TEST(KeyboardInputEditor, AnEmptyValueTakesItsFirstStepFromTyping) {
    CompositeFixture fixture;
    const auto collection = keyboardInputCollection(inputs, fixture.context());
    const auto variants = keyboardInputValueVariants(collection.itemBinding(0));
    EXPECT_EQ(variants.selection.get(), "text");
    const auto& field = editorOf<TextEditor>(variants, "text");
    EXPECT_EQ(field.placeholder, "Text");
    EXPECT_TRUE(field.preservesWhitespace);
    EXPECT_EQ(variantOf(variants, "key").title, "Record Keystroke");
    field.text.set("a");
    EXPECT_EQ(fixture.stored.value,
              RuleComponentValue::array({dictionary({{"source", text("text")}, {"text", text("a")}})}));

    CompositeFixture empty;
    keyboardInputCollection(inputs, empty.context()).addItem();
    EXPECT_EQ(empty.stored.value, textSteps(1));
    EXPECT_EQ(partKinds(empty), QList<Kind>({Kind::keyboardInputItem, Kind::keyboardInputAdd}));

    CompositeFixture full(textSteps(100));
    keyboardInputCollection(inputs, full.context()).addItem();
    EXPECT_TRUE(full.stored.writes.isEmpty());
}

TEST(KeyboardInputEditor, RecordingInATextStepMakesAKeyStepHoldingOnlyTheKeystroke) {
    RecordedValue item(dictionary({{"source", text("text")}, {"text", text("hello")}}));
    const auto variants = keyboardInputValueVariants(item.binding());
    const RuleKeystroke& keystroke = RuleKeystroke::paste();
    editorOf<KeystrokeEditor>(variants, "key").keystroke.set(keystroke);
    const RuleKeyboardInputItem stored = RuleKeyboardInputItem::fromComponentValue(item.value);
    EXPECT_EQ(stored.source, RuleKeyboardInputSource::key);
    EXPECT_EQ(stored.keystroke, keystroke);
    EXPECT_EQ(item.value.asDictionary()->size(), 2u);
    EXPECT_FALSE(item.value.asDictionary()->contains("text"));
    EXPECT_EQ(variants.selection.get(), "key");

    const int writes = item.writes.size();
    variants.selection.set("key");
    variants.selection.set("mouse");
    EXPECT_EQ(item.writes.size(), writes);
    variants.selection.set("text");
    EXPECT_EQ(item.value, RuleKeyboardInputItem::defaultComponentValue()) << "the earlier text is not kept";
}

} // namespace
} // namespace mivo
