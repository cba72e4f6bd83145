#include "ui/value_editing/rule_component_inline_description.h"
#include "ui/value_editing/rule_inline_sentence_part_settings.h"
#include "value_editing_test_support.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

RuleParameterDefinition parameterWith(QString id, RuleValueSchema schema) {
    return test::parameterWith(std::move(id), std::move(schema), "Message");
}

using Part = RuleComponentInlineEditorPart;
using Kind = RuleComponentInlineEditorPart::Kind;

TEST(InlineDescription, PlainTextJoinsWordsBySingleSpaces) {
    const auto name = parameterWith("name", RuleValueSchema::typedString());
    const QList<RuleComponentDescriptionSegment> segments = {
        RuleComponentDescriptionSegment::text("  Show   the"),
        RuleComponentDescriptionSegment::parameter(name),
        RuleComponentDescriptionSegment::text("text ,  now"),
    };
    EXPECT_EQ(plainSentenceText(segments), "Show the text, now");
    EXPECT_EQ(plainSentenceText({}), "");
}

TEST(InlineDescription, SentencePartsAreWordsAndParameterRuns) {
    RuleComponentInstance instance;
    RuleComponentEditorPresentationContext context;
    context.instance = bindingOver(instance);
    const auto region = parameterWith("size", RuleValueSchema::regionSize());
    const auto name = parameterWith("name", RuleValueSchema::typedString());
    context.presentation.segments = {
        RuleComponentDescriptionSegment::text("Crop"), RuleComponentDescriptionSegment::parameter(region),
        RuleComponentDescriptionSegment::text("as"), RuleComponentDescriptionSegment::parameter(name)};
    const QList<Part> parts = sentenceParts(context);
    QList<Kind> kinds;
    for (const Part& part : parts) {
        kinds.append(part.kind);
    }
    EXPECT_EQ(kinds, (QList<Kind>{Kind::text, Kind::text, Kind::regionSize, Kind::text, Kind::component}));
    EXPECT_TRUE(hasEditableParts(parts));
    EXPECT_FALSE(hasEditableParts({Part::word("a"), Part::lineBreak()}));
}

TEST(InlineDescription, WordFlagsKeepLabelsAndPunctuationWithTheirControls) {
    struct Case {
        Part part;
        RuleComponentSentencePieceFlags flags;
    };
    const QList<Case> cases = {
        {Part::word("to:"), {.joinsNext = true}},
        {Part::word(","), {.joinsPrevious = true}},
        {Part::word(")."), {.joinsPrevious = true}},
        {Part::word(",and"), {}},
        {Part::lineBreak(), {.startsNewRow = true, .joinsNext = true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sentencePieceFlags(c.part), c.flags) << c.part.text.toStdString();
    }
}

TEST(InlineDescription, EachParameterPartNamesItsParameterAndControl) {
    ComponentEditorAnalyticsContext outer;
    outer.componentKey = RuleComponentKey("action.text.type");
    const Part control = Part::of(Kind::component, parameterWith("name", RuleValueSchema::typedString()));
    const auto named = partAnalyticsContext(control, outer);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->parameterID, "name");
    EXPECT_EQ(named->controlType, analyticsControlType(RuleValueDisplay::typedString));
    EXPECT_EQ(partAnalyticsContext(Part::word("x"), outer), outer);
    EXPECT_FALSE(partAnalyticsContext(control, std::nullopt));
}

TEST(InlineSentencePartSettings, CapturePurposePlaceholdersAndKeyboardLimits) {
    EXPECT_EQ(capturePurpose(RuleComponentKey("action.image.recognize-text-on-screen")),
              RuleScreenRegionCapturePurpose::ocr);
    EXPECT_EQ(capturePurpose(RuleComponentKey("action.image.capture-screenshot")),
              RuleScreenRegionCapturePurpose::screenshot);

    auto message = parameterWith("message", RuleValueSchema::stringComposition());
    message.additionalItemPlaceholder = "More text";
    message.schema.cardinality = RuleValueCardinality::multiple;
    EXPECT_EQ(textCompositionItemPlaceholder(message, 0), "Message");
    EXPECT_EQ(textCompositionItemPlaceholder(message, 1), "More text");

    RuleComponentValue stored = RuleComponentValue::array({});
    const auto keys = keyboardInputCollection(bindingOver(stored));
    EXPECT_EQ(keys.itemIndices(), QList<int>{0});
    keys.addItem();
    EXPECT_FALSE(keys.removeItemAction(0));
    EXPECT_FALSE(
        textCompositionAddTitle(message, textCompositionCollection(message, bindingOver(stored), 0)));
    RuleComponentValue empty;
    EXPECT_EQ(textCompositionAddTitle(message, textCompositionCollection(message, bindingOver(empty), 0)),
              std::optional<QString>("Message"));
}

} // namespace
} // namespace mivo
