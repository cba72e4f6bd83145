#include "composite_test_support.h"
#include "ui/value_editing/composite/rule_number_condition_editor.h"

namespace mivo {
namespace {

using namespace test;
using Kind = RuleComponentInlineEditorPart::Kind;

const RuleParameterDefinition level = parameterWith("level", RuleValueSchema::batteryLevelCondition());

QList<Kind> partKinds(const QList<RuleComponentInlineEditorPart>& parts) {
    QList<Kind> kinds;
    for (const RuleComponentInlineEditorPart& part : parts) {
        kinds.append(part.kind);
    }
    return kinds;
}

TEST(NumberConditionEditor, TheDefaultOperatorHidesAndRemovesTheNumber) {
    CompositeFixture fixture(dictionary({}));
    EXPECT_EQ(partKinds(numberConditionParts(level, fixture.context())),
              QList<Kind>{Kind::numberConditionOperator});
    const RuleNumberConditionOperatorEditor editor{level.schema, fixture.stored.binding()};
    const auto picker = editor.pickerConfiguration();
    ASSERT_TRUE(picker);
    const RuleValueField& operatorField = level.schema.fields->front();
    EXPECT_EQ(picker->title, operatorField.schema.options.front().localizedSentenceTitle());
    EXPECT_EQ(picker->options.size(), operatorField.schema.options.size());
    EXPECT_EQ(picker->options.front().id, "changes");
    EXPECT_TRUE(picker->sizesControlToWidestOption);
    EXPECT_FALSE(picker->dividerAfterOptionID);

    editor.selection().set("fallsBelow");
    EXPECT_EQ(fixture.stored.value, dictionary({{"operator", text("fallsBelow")}}));
    const auto parts = numberConditionParts(level, fixture.context());
    ASSERT_EQ(partKinds(parts),
              QList<Kind>({Kind::numberConditionOperator, Kind::numberConditionValue, Kind::text}));
    EXPECT_EQ(parts[1].field->id, "value");
    EXPECT_EQ(parts[2].text, "%");

    fixture.stored.value = dictionary({{"operator", text("fallsBelow")},
                                       {"value", RuleComponentValue::number(20)},
                                       {"other", text("kept")}});
    editor.selection().set("changes");
    EXPECT_EQ(fixture.stored.value, dictionary({{"operator", text("changes")}, {"other", text("kept")}}));
}

TEST(NumberConditionEditor, AnUnknownOperatorKeepsTheNumberAndTitlesThePickerWithTheField) {
    CompositeFixture fixture(
        dictionary({{"operator", text("wobbles")}, {"value", RuleComponentValue::number(5)}}));
    EXPECT_EQ(partKinds(numberConditionParts(level, fixture.context())),
              QList<Kind>({Kind::numberConditionOperator, Kind::numberConditionValue, Kind::text}));
    const RuleNumberConditionOperatorEditor editor{level.schema, fixture.stored.binding()};
    EXPECT_EQ(editor.pickerConfiguration()->title, level.schema.fields->front().title);
    EXPECT_EQ(editor.selection().get(), "wobbles");
}

TEST(NumberConditionEditor, ASchemaWithoutOperatorsIsOneComponentPart) {
    CompositeFixture fixture;
    const RuleParameterDefinition plain = parameterWith("plain", RuleValueSchema::number());
    EXPECT_EQ(partKinds(numberConditionParts(plain, fixture.context())), QList<Kind>{Kind::component});
    EXPECT_FALSE(
        (RuleNumberConditionOperatorEditor{plain.schema, fixture.stored.binding()}.pickerConfiguration()));
}

} // namespace
} // namespace mivo
