#include "model/presentation/condition_presentation.h"
#include "model/qt_printers.h"
#include "platform/sim/memory_settings.h"
#include "shared/localization.h"

#include <gtest/gtest.h>

using namespace mivo;
using namespace Qt::StringLiterals;
using S = RuleValueSchema;
using Op = RuleValueOperator;

namespace {

RuleValueSchema schemaOf(RuleValueType type, QList<RuleValueOption> options = {}) {
    return RuleValueSchema(RuleValueSchema::Init{.valueType = type, .options = std::move(options)});
}

RuleValueSchema numberWithUnit(RuleValueUnit unit) {
    return RuleValueSchema(
        RuleValueSchema::Init{.valueType = RuleValueType::number, .unit = std::move(unit)});
}

} // namespace

TEST(ConditionPresentationTest, OperandKindTitleFollowsTheSchemaAndTheRegularExpressionWins) {
    RuleValueOption option;
    option.key = u"a"_s;
    option.title = u"A"_s;
    struct Case {
        std::optional<Op> op;
        RuleValueSchema schema;
        QString expected;
    };
    const std::vector<Case> cases{
        {Op::matchesRegex, S::number(), u"Regular Expression"_s},
        {Op::matchesRegex, S::text(), u"Regular Expression"_s},
        {std::nullopt, S::application(), u"Application"_s},
        {Op::equals, S::boolean(), u"Option"_s},
        {Op::equals, schemaOf(RuleValueType::string, {option}), u"Option"_s},
        {Op::equals, S::text(), u"Text"_s},
        {Op::equals, S::dateTime(), u"Date and Time"_s},
        {Op::equals, S::date(), u"Date"_s},
        {Op::lessThan, S::percentage(), u"Percentage"_s},
        // Another unit named "percent" with another symbol is no percentage.
        {Op::lessThan, numberWithUnit({u"percent"_s, u"Percent"_s, u"pc"_s}), u"Number"_s},
        {Op::lessThan, schemaOf(RuleValueType::integer), u"Number"_s},
        {Op::equals, S::time(), u"Time"_s},
        {Op::equals, schemaOf(RuleValueType::stringList), u"Text"_s},
        {Op::equals, schemaOf(RuleValueType::dictionary), u"Text"_s},
        {Op::equals, schemaOf(RuleValueType::array), u"Text"_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(operandKindTitle(c.op, c.schema), c.expected) << c.expected.toStdString();
    }
}

TEST(ConditionPresentationTest, OperandKindTitlesAreTranslated) {
    MemorySettings settings;
    settings.setValue(u"appLanguage"_s, u"zh-Hans"_s);
    installLocalizationSettings(&settings);
    EXPECT_EQ(operandKindTitle(Op::equals, S::dateTime()), u"日期和时间"_s);
    EXPECT_EQ(operandKindTitle(Op::matchesRegex, S::text()), u"正则表达式"_s);
    installLocalizationSettings(nullptr);
}

TEST(ConditionPresentationTest, PrefixOnlyForOrderingTruthAndPresence) {
    for (Op op : {Op::lessThan, Op::lessThanOrEqual, Op::greaterThan, Op::greaterThanOrEqual, Op::isTrue,
                  Op::isFalse, Op::exists}) {
        EXPECT_TRUE(needsConditionPrefix(S::number(), op));
        EXPECT_TRUE(needsConditionPrefix(S::dateTime(), op));
    }
    for (Op op : {Op::equals, Op::notEquals, Op::contains, Op::matchesRegex, Op::isEmpty, Op::isRunning,
                  Op::isAnyOf, Op::isApplication}) {
        EXPECT_FALSE(needsConditionPrefix(S::number(), op));
        EXPECT_FALSE(needsConditionPrefix(S::date(), op));
    }
}

TEST(ConditionPresentationTest, AnUnreadableConditionIsAnUnknownCondition) {
    const RuleComponentUnavailablePresentation presentation = unreadableConditionPresentation();
    EXPECT_EQ(presentation.status, u"Unknown condition"_s);
    EXPECT_EQ(presentation.title, std::nullopt);
    EXPECT_EQ(presentation.previewText, u"Unknown condition"_s);
    EXPECT_EQ(presentation.validationMessage, u"Select a valid condition."_s);
    EXPECT_EQ(presentation.detail, RuleComponentUnavailableDetail::updateOrReplace);
}
