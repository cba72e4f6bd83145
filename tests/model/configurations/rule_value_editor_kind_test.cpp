#include "model/configurations/rule_spatial_target_kind.h"
#include "model/configurations/rule_value_editor_kind.h"
#include "platform/sim/memory_settings.h"
#include "shared/localization.h"

#include <gtest/gtest.h>

using namespace mivo;

TEST(RuleValueEditorKindTest, FollowsTheValueTypeAndSplitsStringsByOptions) {
    const struct {
        RuleValueType type;
        bool hasOptions;
        RuleValueEditorKind kind;
    } cases[] = {
        {RuleValueType::string, true, RuleValueEditorKind::enumString},
        {RuleValueType::string, false, RuleValueEditorKind::string},
        {RuleValueType::stringList, true, RuleValueEditorKind::stringList},
        {RuleValueType::application, false, RuleValueEditorKind::application},
        {RuleValueType::array, false, RuleValueEditorKind::array},
        {RuleValueType::boolean, true, RuleValueEditorKind::boolean},
        {RuleValueType::integer, false, RuleValueEditorKind::integer},
        {RuleValueType::number, false, RuleValueEditorKind::number},
        {RuleValueType::date, false, RuleValueEditorKind::date},
        {RuleValueType::time, false, RuleValueEditorKind::time},
        {RuleValueType::dictionary, false, RuleValueEditorKind::dictionary},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ruleValueEditorKind(c.type, c.hasOptions), c.kind) << rawName(c.type).toStdString();
    }
}

TEST(RuleValueEditorKindTest, OnlyThePresenceOfOptionsSplitsStrings) {
    const RuleValueSchema withOption(
        RuleValueSchema::Init{.valueType = RuleValueType::string,
                              .options = {RuleValueOption{"a", "A", std::nullopt, std::nullopt}}});
    EXPECT_EQ(editorKind(withOption), RuleValueEditorKind::enumString);
    EXPECT_EQ(localizedTitle(editorKind(withOption)), "Enum String");
    const RuleValueSchema withoutOptions(RuleValueSchema::Init{.valueType = RuleValueType::string});
    EXPECT_EQ(editorKind(withoutOptions), RuleValueEditorKind::string);
    EXPECT_EQ(localizedTitle(editorKind(withoutOptions)), "Text");
    EXPECT_EQ(editorKind(RuleValueSchema::windowTarget()), RuleValueEditorKind::dictionary);
}

TEST(RuleValueEditorKindTest, TitlesInBothLanguages) {
    MemorySettings settings;
    installLocalizationSettings(&settings);
    EXPECT_EQ(localizedTitle(RuleValueEditorKind::string), "Text");
    EXPECT_EQ(localizedTitle(RuleValueEditorKind::enumString), "Enum String");
    EXPECT_EQ(localizedTitle(RuleValueEditorKind::stringList), "String List");
    settings.setValue(QStringLiteral("appLanguage"), QStringLiteral("zh-Hans"));
    EXPECT_EQ(localizedTitle(RuleValueEditorKind::string), QString::fromUtf8("文本"));
    EXPECT_EQ(localizedTitle(RuleValueEditorKind::enumString), QString::fromUtf8("枚举文本"));
    installLocalizationSettings(nullptr);
}

TEST(RuleSpatialTargetKindTest, RawValues) {
    EXPECT_EQ(allCases<RuleSpatialTargetKind>(),
              (std::vector{RuleSpatialTargetKind::screen, RuleSpatialTargetKind::window}));
    EXPECT_EQ(rawValue(RuleSpatialTargetKind::window), "window");
    EXPECT_EQ(fromRawValue<RuleSpatialTargetKind>(u"screen"), RuleSpatialTargetKind::screen);
    EXPECT_EQ(fromRawValue<RuleSpatialTargetKind>(u"Window"), std::nullopt);
    EXPECT_EQ(option(RuleSpatialTargetKind::window),
              (RuleValueOption{"window", "Window", std::nullopt, "window"}));
    EXPECT_EQ(option(RuleSpatialTargetKind::screen),
              (RuleValueOption{"screen", "Screen", std::nullopt, "screen"}));
}
