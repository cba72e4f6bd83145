#include "model/configurations/text_transform_options.h"
#include "model/configurations/window_target_options.h"
#include "model/qt_printers.h"
#include "model/schema/condition_phrases_basic.h"

#include <gtest/gtest.h>

using namespace mivo;

TEST(OptionListsTest, TextTransformsMatchTheirRawValuesExactly) {
    ASSERT_EQ(allCases<RuleTextTransform>().size(), 9u);
    for (RuleTextTransform transform : allCases<RuleTextTransform>()) {
        EXPECT_EQ(textTransformFromRawValue(rawValue(transform)), transform);
        EXPECT_EQ(textTransformOptions(transform).key, rawValue(transform));
    }
    EXPECT_EQ(textTransformFromRawValue("uppercase"), RuleTextTransform::uppercase);
    EXPECT_EQ(textTransformFromRawValue("Uppercase"), std::nullopt);
    EXPECT_EQ(
        textTransformOptions(RuleTextTransform::base64Encode),
        (RuleValueOption{"base64Encode", "Base64 Encode", std::nullopt, QStringLiteral("Base64 encode")}));
}

TEST(OptionListsTest, WindowScopesAndPresetsInCaseOrder) {
    const QList<RuleValueOption> scopes = ruleWindowTargetScopeOptions();
    ASSERT_EQ(scopes.size(), 2);
    EXPECT_EQ(scopes[0], (RuleValueOption{"last-used", "Last Used Window", std::nullopt,
                                          QStringLiteral("last used window")}));
    EXPECT_EQ(scopes[1].key, "all-windows");
    EXPECT_EQ(fromRawValue<RuleWindowTargetScope>(u"all-windows"), RuleWindowTargetScope::all);
    EXPECT_EQ(fromRawValue<RuleWindowTargetScope>(u" all-windows"), std::nullopt);

    QStringList keys;
    for (const RuleValueOption& option : ruleWindowPositionPresetOptions()) {
        keys.append(option.key);
    }
    EXPECT_EQ(keys, (QStringList{"left-half", "right-half", "top-half", "bottom-half"}));
    EXPECT_EQ(option(RuleWindowPositionPreset::bottomHalf).sentenceTitle, "bottom half");
    EXPECT_EQ(fromRawValue<RuleWindowPositionPreset>(u"right-half"), RuleWindowPositionPreset::rightHalf);
    EXPECT_EQ(fromRawValue<RuleWindowPositionPreset>(u"Right-Half"), std::nullopt);
}

TEST(OptionListsTest, ThresholdPhrasesAndFirstLetterCapitals) {
    EXPECT_EQ(numberThresholdModeTitle("fallsToOrBelow"), "falls to or below");
    EXPECT_EQ(numberThresholdModeTitle("risesAbove"), "rises above");
    EXPECT_EQ(numberThresholdModeTitle("fallsbelow"), "changes");
    EXPECT_EQ(numberThresholdModeTitle(""), "changes");

    EXPECT_EQ(capitalizingFirstLetter("falls to or below"), "Falls to or below");
    EXPECT_EQ(capitalizingFirstLetter(""), "");
    EXPECT_EQ(capitalizingFirstLetter(QString::fromUtf8("ßtraße")), QString::fromUtf8("SStraße"));
    EXPECT_EQ(capitalizingFirstLetter(QString::fromUtf8("e\u0301cole")), QString::fromUtf8("E\u0301cole"));
    EXPECT_EQ(capitalizingFirstLetter(QString::fromUtf8("低于")), QString::fromUtf8("低于"));
}
