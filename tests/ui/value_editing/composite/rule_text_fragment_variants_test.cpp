#include "composite_test_support.h"
#include "model/configurations/rule_text_composition.h"
#include "ui/value_editing/composite/rule_text_fragment_variants.h"

namespace mivo {
namespace {

using namespace test;
using TextEditor = RuleInlineValueVariant::TextEditor;
using VariableEditor = RuleInlineValueVariant::VariableEditor;

RuleTextCompositionValueConfiguration composition(RuleValueDisplay display) {
    RuleValueSchema schema = RuleValueSchema::textOrVariableSource(RuleValueCardinality::multiple);
    schema.display = display;
    return {schema, {}, std::nullopt};
}

TEST(TextFragmentVariants, TextThenVariableThenTextComesBackEmpty) {
    RecordedValue item(RuleTextFragment::defaultComponentValue());
    EXPECT_EQ(item.value, dictionary({{"source", text("custom-text")}, {"text", text("")}}));
    const auto variants =
        textFragmentValueVariants(item.binding(), composition(RuleValueDisplay::textComposition));
    EXPECT_EQ(variantIDs(variants), QStringList({"custom-text", "variable"}));
    EXPECT_EQ(variantOf(variants, "custom-text").title, "Text");
    EXPECT_EQ(variantOf(variants, "variable").title, "Choose Variable");

    editorOf<TextEditor>(variants, "custom-text").text.set("  two spaces  ");
    EXPECT_EQ(item.value, dictionary({{"source", text("custom-text")}, {"text", text("  two spaces  ")}}));
    variants.selection.set("variable");
    EXPECT_EQ(item.value, dictionary({{"source", text("variable")}}));
    const int writes = item.writes.size();
    variants.selection.set("variable");
    variants.selection.set("unknown");
    EXPECT_EQ(item.writes.size(), writes);
    variants.selection.set("custom-text");
    EXPECT_EQ(item.value, dictionary({{"source", text("custom-text")}, {"text", text("")}}));
    EXPECT_EQ(editorOf<TextEditor>(variants, "custom-text").text.get(), "");
}

TEST(TextFragmentVariants, ChoosingAVariableSelectsTheVariableForm) {
    RecordedValue item(text("plain string"));
    const auto variants =
        textFragmentValueVariants(item.binding(), composition(RuleValueDisplay::textComposition));
    EXPECT_EQ(variants.selection.get(), "custom-text");
    EXPECT_EQ(editorOf<TextEditor>(variants, "custom-text").text.get(), "");
    editorOf<VariableEditor>(variants, "variable").selection.set(commonReference("common.clipboard"));
    EXPECT_EQ(variants.selection.get(), "variable");
    EXPECT_EQ(editorOf<VariableEditor>(variants, "variable").selection.get(),
              commonReference("common.clipboard"));
}

TEST(TextFragmentVariants, VariablesOfferedByComposition) {
    RecordedValue item;
    const auto offered = [&](RuleValueDisplay display) {
        return offeredKeys(editorOf<VariableEditor>(
                               textFragmentValueVariants(item.binding(), composition(display)), "variable"),
                           variableOfEverySchema());
    };
    EXPECT_EQ(offered(RuleValueDisplay::stringComposition),
              QStringList({"file", "image", "folder", "either", "text"}));
    const QStringList text = offered(RuleValueDisplay::textComposition);
    EXPECT_TRUE(text.contains("number"));
    EXPECT_TRUE(text.contains("application"));
    EXPECT_TRUE(text.contains("list"));
    EXPECT_FALSE(text.contains("array"));
    EXPECT_FALSE(text.contains("dictionary"));
}

TEST(TextFragmentVariants, PlaceholderComesFromTheCallerThenTheTextFieldThenValue) {
    RuleTextCompositionValueConfiguration configuration = composition(RuleValueDisplay::textComposition);
    configuration.schema.fields =
        QList<RuleValueField>{{"text", "Message", RuleValueSchema::text(), std::nullopt}};
    EXPECT_EQ(textFragmentPlaceholder(configuration), "Message");
    configuration.valuePlaceholder = "Subject";
    EXPECT_EQ(textFragmentPlaceholder(configuration), "Subject");
    configuration.valuePlaceholder.reset();
    configuration.schema.fields.reset();
    EXPECT_EQ(textFragmentPlaceholder(configuration), "Value");
}

} // namespace
} // namespace mivo
