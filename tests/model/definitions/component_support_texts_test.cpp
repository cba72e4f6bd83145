#include "model/definitions/component_support_texts.h"
#include "model/qt_printers.h"
#include "model/schema/rule_value_schema.h"
#include "platform/sim/memory_settings.h"
#include "shared/localization.h"
#include "support/string_tables_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mivo;
using namespace Qt::StringLiterals;

namespace {

RuleValueSchema numberSchema(std::optional<RuleValueRange> range, RuleValueNumberInput input) {
    return RuleValueSchema(
        RuleValueSchema::Init{.valueType = RuleValueType::number, .range = range, .numberInput = input});
}

} // namespace

TEST(ComponentSupportTextsTest, EnglishTextsNameTheKindAndTitle) {
    EXPECT_EQ(deprecatedPreviewText(RuleComponentKind::action, u"Open URL"_s),
              u"Deprecated action: “Open URL”"_s);
    EXPECT_EQ(unavailableComponentIncompleteMessage(RuleComponentKind::condition, std::nullopt),
              u"Select a valid condition."_s);
    EXPECT_EQ(unavailableComponentIncompleteMessage(RuleComponentKind::action, u"Open URL"_s),
              u"Remove or replace deprecated “Open URL”."_s);
    EXPECT_EQ(unsupportedStatusText(RuleComponentKind::trigger), u"Unsupported trigger"_s);
    EXPECT_EQ(configureComponentPrompt(RuleComponentKind::trigger), u"Configure this trigger"_s);
    EXPECT_EQ(unsupportedTextReferenceMessage(u"Window"_s),
              u"Selected Variable **Window** cannot be used as text."_s);
    EXPECT_EQ(waitUntilParameterTitles(),
              (QStringList{u"What to watch"_s, u"When to continue"_s, u"Timeout"_s}));
}

TEST(ComponentSupportTextsTest, OnlyTriggerVariablesCarryTheAvailabilityNote) {
    EXPECT_EQ(triggerVariableAvailabilityText(RuleVariableReference::Source::trigger, u"App Name"_s,
                                              u"App Launched"_s),
              u"**App Name** is only available when the **App Launched** trigger runs. Otherwise, it returns "
              u"an empty "
              u"value."_s);
    EXPECT_EQ(triggerVariableAvailabilityText(RuleVariableReference::Source::action, u"A"_s, u"B"_s),
              std::nullopt);
    EXPECT_EQ(triggerVariableAvailabilityText(RuleVariableReference::Source::common, u"A"_s, u"B"_s),
              std::nullopt);
}

TEST(ComponentSupportTextsTest, RangeNotesAppearWhenAVariableCanLeaveTheParametersRange) {
    const QString volumeNote = u"Values outside 0–100 are reset to the nearest limit."_s;
    const QString distanceNote = u"The Rule stops if Distance is not a whole number from 1 to 100,000."_s;
    const auto integer = RuleValueNumberInput::integer;
    const auto decimal = RuleValueNumberInput::decimal;
    const struct {
        const char* parameter;
        RuleValueSchema schema;
        std::optional<QString> expected;
    } cases[] = {
        {"volume", numberSchema(RuleValueRange{0, 100, 1}, integer), std::nullopt},
        {"volume", numberSchema(RuleValueRange{0, 150, 1}, integer), volumeNote},
        {"volume", numberSchema(std::nullopt, integer), volumeNote},
        {"volume", numberSchema(RuleValueRange{std::nullopt, 100, 1}, integer), volumeNote},
        {"distance", numberSchema(RuleValueRange{1, 100000, 1}, integer), std::nullopt},
        {"distance", numberSchema(RuleValueRange{1, 100000, 1}, decimal), distanceNote},
        {"distance", numberSchema(RuleValueRange{0, 100000, 1}, integer), distanceNote},
        {"duration", numberSchema(std::nullopt, decimal), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(variableRangeInfoText(QString::fromUtf8(c.parameter), c.schema), c.expected) << c.parameter;
    }
}

TEST(ComponentSupportTextsTest, ATranslationWithOtherPlaceholdersIsNotUsed) {
    test::ScopedStringTables tables{
        {"zh-Hans/RuleCopy.json",
         R"({"component.unknown": "未知组件", "component.unsupported-status": "不支持的{kind}"})"}};
    tables.settings.setValue(u"appLanguage"_s, u"zh-Hans"_s);

    EXPECT_EQ(unknownComponentTitle(RuleComponentKind::action), u"Unknown action"_s);
    EXPECT_EQ(unsupportedStatusText(RuleComponentKind::trigger), u"不支持的trigger"_s);
}
