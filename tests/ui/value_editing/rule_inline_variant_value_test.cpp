#include "ui/value_editing/rule_inline_value_variant.h"
#include "ui/value_editing/rule_inline_variant_value_collection.h"
#include "value_editing_test_support.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using test::RecordedValue;

RuleComponentValue items(int count) {
    RuleComponentValue::Array elements;
    for (int index = 0; index < count; ++index) {
        elements.push_back(RuleComponentValue::string(QString::number(index)));
    }
    return RuleComponentValue::array(elements);
}

QList<int> indices(int count) {
    QList<int> list;
    for (int index = 0; index < count; ++index) {
        list.append(index);
    }
    return list;
}

TEST(VariantValueCollection, ShowsAddsAndRemovesWithinTheLimits) {
    struct Case {
        const char* name;
        RuleValueCardinality cardinality;
        RuleComponentValue stored;
        qint64 minimum;
        std::optional<qint64> maximum;
        QList<int> indices;
        bool canAdd;
        QList<bool> removable;
    };
    const auto multiple = RuleValueCardinality::multiple;
    const QList<Case> cases = {
        {"string, minimum 0", multiple, RuleComponentValue::string("x"), 0, std::nullopt, {}, true, {}},
        {"empty, minimum 1", multiple, items(0), 1, std::nullopt, {0}, true, {false}},
        {"three of at most 3", multiple, items(3), 1, 3, {0, 1, 2}, false, {true, true, true}},
        {"one of minimum 1", multiple, items(1), 1, std::nullopt, {0}, true, {false}},
        {"keyboard at 100", multiple, items(100), 1, 100, indices(100), false, {true}},
        {"single", RuleValueCardinality::single, items(3), 0, std::nullopt, {0}, false, {false}},
    };
    for (const Case& c : cases) {
        RecordedValue stored(c.stored);
        const RuleInlineVariantValueCollection collection{
            c.cardinality, stored.binding(), RuleComponentValue::string("new"), c.maximum, c.minimum};
        EXPECT_EQ(collection.itemIndices(), c.indices) << c.name;
        EXPECT_EQ(collection.canAddItem(), c.canAdd) << c.name;
        for (int index = 0; index < c.removable.size(); ++index) {
            EXPECT_EQ(bool(collection.removeItemAction(index)), c.removable[index]) << c.name << " " << index;
        }
    }
}

TEST(VariantValueCollection, WritesItemsInPlaceAtTheEndOrNotAtAll) {
    RecordedValue stored(items(2));
    const RuleInlineVariantValueCollection collection{RuleValueCardinality::multiple, stored.binding(),
                                                      RuleComponentValue::string("new"), std::nullopt, 0};
    collection.itemBinding(5).set(RuleComponentValue::string("far"));
    EXPECT_EQ(stored.value, items(2));
    EXPECT_EQ(collection.itemBinding(5).get(), RuleComponentValue::string("new"));
    collection.itemBinding(2).set(RuleComponentValue::string("2"));
    EXPECT_EQ(stored.value, items(3));

    stored.value = RuleComponentValue::string("x");
    collection.itemBinding(0).set(RuleComponentValue::string("0"));
    EXPECT_EQ(stored.value, items(1));
    collection.removeItemAction(0)();
    EXPECT_EQ(stored.value, items(0));
    collection.addItem();
    EXPECT_EQ(stored.value, RuleComponentValue::array({RuleComponentValue::string("new")}));
}

struct VariantFixture {
    QString selection = "missing";
    std::optional<QString> openPicker;
    std::optional<RuleApplicationReference> application;
    std::optional<RuleKeystroke> keystroke;
    std::optional<RuleVariableReference> variable;
    QString text;
    QString path;

    QList<RuleInlineValueVariant> variants() {
        using V = RuleInlineValueVariant;
        V::FileSystemEditor files{"Path", bindingOver(path), RuleInlineFileSelectionMode::file, {}, "Choose"};
        V::VariableEditor variableEditor;
        variableEditor.selection = bindingOver(variable);
        variableEditor.fileSystemReplacement =
            std::make_shared<V::FileSystemReplacement>(V::FileSystemReplacement{"file", files});
        V::TextEditor textEditor;
        textEditor.placeholder = "Text";
        textEditor.text = bindingOver(text);
        return {
            {"app", "Application",
             V::ApplicationEditor{"pickerA", "Application", bindingOver(openPicker),
                                  bindingOver(application)}},
            {"key", "Keystroke", V::KeystrokeEditor{bindingOver(keystroke)}},
            {"text", "Text", textEditor},
            {"file", "File", files},
            {"variable", "Variable", variableEditor},
        };
    }
};

TEST(VariantItemModel, ASelectionNamingNoVariantShowsTheFirstAndChecksNothing) {
    VariantFixture fixture;
    RuleInlineVariantItemModel model(fixture.variants(), bindingOver(fixture.selection));
    ASSERT_NE(model.selectedVariant(), nullptr);
    EXPECT_EQ(model.selectedVariant()->id, "app");
    for (const auto& variant : model.variants()) {
        EXPECT_FALSE(model.isChecked(variant)) << variant.id.toStdString();
    }
    EXPECT_EQ(fixture.selection, "missing");

    RuleInlineVariantItemModel empty({}, bindingOver(fixture.selection));
    EXPECT_EQ(empty.selectedVariant(), nullptr);
}

TEST(VariantItemModel, ChoosingFormsOpensPickersAndStartsAndEndsRecording) {
    VariantFixture fixture;
    RuleInlineVariantItemModel model(fixture.variants(), bindingOver(fixture.selection));

    model.chooseVariant("app");
    EXPECT_EQ(fixture.selection, "app");
    EXPECT_EQ(fixture.openPicker, "pickerA");
    EXPECT_TRUE(model.isControlActive());

    model.chooseVariant("key");
    EXPECT_EQ(fixture.openPicker, std::nullopt);
    EXPECT_TRUE(model.isKeystrokeRecording);
    model.isKeystrokeRecording = false;
    model.chooseVariant("key");
    EXPECT_TRUE(model.isKeystrokeRecording);

    model.chooseVariant("text");
    EXPECT_FALSE(model.isKeystrokeRecording);
    EXPECT_TRUE(model.isChecked(*model.selectedVariant()));
}

TEST(VariantItemModel, PickingAVariableSelectsItsFormAndEndsTextFocus) {
    VariantFixture fixture;
    fixture.selection = "text";
    RuleInlineVariantItemModel model(fixture.variants(), bindingOver(fixture.selection));
    model.isTextFocused = true;
    const auto submenu = model.variableMenuSelection("variable");
    EXPECT_FALSE(submenu.get());
    const RuleVariableReference reference{RuleVariableReference::Source::common, std::nullopt, std::nullopt,
                                          "common.clipboard"};
    submenu.set(reference);
    EXPECT_EQ(fixture.selection, "variable");
    EXPECT_EQ(fixture.variable, reference);
    EXPECT_FALSE(model.isTextFocused);
    EXPECT_EQ(submenu.get(), reference);
}

TEST(VariantItemModel, ReplacementPathSelectsTheFileFormUnlessCancelled) {
    VariantFixture fixture;
    fixture.selection = "variable";
    RuleInlineVariantItemModel model(fixture.variants(), bindingOver(fixture.selection));
    model.chooseReplacementPath("variable", std::nullopt);
    EXPECT_EQ(fixture.selection, "variable");
    model.chooseReplacementPath("variable", "/tmp/a.txt");
    EXPECT_EQ(fixture.path, "/tmp/a.txt");
    EXPECT_EQ(fixture.selection, "file");
}

} // namespace
} // namespace mivo
