#include "model/json/json_coding.h"
#include "model/json/json_writer.h"
#include "model/qt_printers.h"
#include "model/schema/rule_value_schema.h"
#include "platform/sim/memory_settings.h"
#include "shared/localization.h"
#include "support/string_tables_fixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace mivo;

namespace {

using Op = RuleValueOperator;

RuleValueSchema decode(const char* json) {
    return RuleValueSchema::fromJson(QJsonDocument::fromJson(json).object());
}

QByteArray encode(const RuleValueSchema& schema) { return writeJson(schema.toJson(), JsonLayout::Compact); }

const QList<Op> kTextOperators{Op::equals,     Op::notEquals, Op::contains,     Op::doesNotContain,
                               Op::startsWith, Op::endsWith,  Op::matchesRegex, Op::isEmpty};

} // namespace

TEST(RuleValueSchemaTest, AStringSchemaDerivesItsDefaultsAndWritesEveryKeyButTheAbsentOnes) {
    const RuleValueSchema schema = decode(R"({"valueType":"string"})");
    EXPECT_EQ(schema.cardinality, RuleValueCardinality::single);
    EXPECT_TRUE(schema.options.isEmpty());
    EXPECT_FALSE(schema.fields.has_value());
    EXPECT_EQ(schema.operators, kTextOperators);
    EXPECT_EQ(schema.display, RuleValueDisplay::textField);
    EXPECT_FALSE(schema.unit || schema.range);
    EXPECT_EQ(schema.numberInput, RuleValueNumberInput::decimal);
    EXPECT_FALSE(schema.isNullable);
    EXPECT_EQ(schema, RuleValueSchema(RuleValueType::string));
    EXPECT_EQ(encode(schema), R"({"cardinality":"single","display":"textField","isNullable":false,)"
                              R"("numberInput":"decimal","operators":["equals","notEquals","contains",)"
                              R"("doesNotContain","startsWith","endsWith","matchesRegex","isEmpty"],)"
                              R"("options":[],"valueType":"string"})");
}

TEST(RuleValueSchemaTest, OptionsOverrideTheTypeDefaultsAndSuppliedOperatorsAreKept) {
    const RuleValueSchema withOptions =
        decode(R"({"valueType":"boolean","options":[{"key":"on","title":"On"}]})");
    EXPECT_EQ(withOptions.operators, (QList<Op>{Op::equals, Op::notEquals}));
    EXPECT_EQ(withOptions.display, RuleValueDisplay::menu);

    EXPECT_TRUE(decode(R"({"valueType":"dictionary","operators":[]})").operators.isEmpty());
    EXPECT_EQ(decode(R"({"valueType":"dictionary"})").operators, QList<Op>{Op::exists});

    // Operators and display are derived independently of each other.
    const RuleValueSchema displayOnly(
        RuleValueSchema::Init{.valueType = RuleValueType::date, .display = RuleValueDisplay::dateTimePicker});
    EXPECT_EQ(displayOnly.operators.size(), 6);
    EXPECT_EQ(displayOnly.display, RuleValueDisplay::dateTimePicker);

    const struct {
        RuleValueType type;
        QList<Op> operators;
        RuleValueDisplay display;
    } defaults[] = {
        {RuleValueType::application, {Op::isApplication, Op::isNotApplication}, RuleValueDisplay::appPicker},
        {RuleValueType::array, {}, RuleValueDisplay::unsupported},
        {RuleValueType::stringList,
         {Op::contains, Op::doesNotContain, Op::isEmpty},
         RuleValueDisplay::tokenList},
        {RuleValueType::time,
         {Op::equals, Op::notEquals, Op::lessThan, Op::lessThanOrEqual, Op::greaterThan,
          Op::greaterThanOrEqual},
         RuleValueDisplay::timePicker},
        {RuleValueType::integer,
         {Op::equals, Op::notEquals, Op::lessThan, Op::lessThanOrEqual, Op::greaterThan,
          Op::greaterThanOrEqual},
         RuleValueDisplay::numberField},
    };
    for (const auto& d : defaults) {
        const RuleValueSchema schema(d.type);
        EXPECT_EQ(schema.operators, d.operators) << rawName(d.type).toStdString();
        EXPECT_EQ(schema.display, d.display) << rawName(d.type).toStdString();
    }
}

TEST(RuleValueSchemaTest, AnEmptyFieldListSurvivesARoundTripAndDiffersFromNone) {
    RuleValueSchema empty(RuleValueType::dictionary);
    empty.fields = QList<RuleValueField>{};
    EXPECT_TRUE(encode(empty).contains(R"("fields":[])"));
    const RuleValueSchema back = RuleValueSchema::fromJson(empty.toJson());
    ASSERT_TRUE(back.fields.has_value());
    EXPECT_TRUE(back.fields->isEmpty());
    EXPECT_EQ(back, empty);
    EXPECT_NE(back, RuleValueSchema(RuleValueType::dictionary));
}

TEST(RuleValueSchemaTest, ApplicationOperatorsUseTheirStoredNames) {
    EXPECT_EQ(ruleValueOperatorFromRawValue("is"), Op::isApplication);
    EXPECT_EQ(ruleValueOperatorFromRawValue("is_not"), Op::isNotApplication);
    EXPECT_EQ(ruleValueOperatorFromRawValue("isApplication"), std::nullopt);
    EXPECT_EQ(rawValue(Op::isNotApplication), "is_not");
    EXPECT_EQ(allRuleValueOperators().size(), 19);
    EXPECT_EQ(allRuleValueDisplays().size(), 53);
    for (RuleValueDisplay display : allRuleValueDisplays()) {
        EXPECT_EQ(ruleValueDisplayFromRawValue(rawValue(display)), display);
    }
    EXPECT_EQ(decode(R"({"valueType":"application","operators":["is_not","is"]})").operators,
              (QList<Op>{Op::isNotApplication, Op::isApplication}));
}

TEST(RuleValueSchemaTest, MalformedSchemasFailWithTheKeyPath) {
    const struct {
        const char* json;
        const char* path;
    } cases[] = {
        {R"({"cardinality":"single"})", "valueType"},
        {R"({"valueType":"text"})", "valueType"},
        {R"({"valueType":"string","cardinality":"Single"})", "cardinality"},
        {R"({"valueType":"application","operators":["isApplication"]})", "operators[0]"},
        {R"({"valueType":"string","options":[{"key":"a"}]})", "options[0].title"},
        {R"({"valueType":"dictionary","fields":[{"id":"a","title":"A","schema":{"valueType":"string","display":7}}]})",
         "fields[0].schema.display"},
        {R"({"valueType":"number","range":{"minimum":"0"}})", "range.minimum"},
        {R"({"valueType":"string","isNullable":"no"})", "isNullable"},
        {R"({"valueType":"string","unit":{"key":"k"}})", "unit.title"},
    };
    for (const auto& c : cases) {
        try {
            decode(c.json);
            ADD_FAILURE() << "decoded " << c.json;
        } catch (const RuleDecodingError& error) {
            EXPECT_EQ(error.path(), QString::fromLatin1(c.path)) << c.json;
        }
    }
    // A null member counts as missing; unknown keys are ignored.
    EXPECT_EQ(decode(R"({"valueType":"string","unit":null,"options":null,"extra":1})"),
              RuleValueSchema(RuleValueType::string));
}

TEST(RuleValueSchemaTest, NestedFieldsWithDefaultsRoundTrip) {
    RuleValueSchema schema(RuleValueSchema::Init{
        .valueType = RuleValueType::dictionary,
        .options = {{"a", "A", QStringLiteral("Explains"), QStringLiteral("an a")}},
        .fields =
            QList<RuleValueField>{
                {"width", "Width", RuleValueSchema(RuleValueType::number), RuleComponentValue::number(1.5)},
                {"kind", "Kind", RuleValueSchema(RuleValueType::string), std::nullopt}},
        .unit = RuleValueUnit{"points", "Points", std::nullopt},
        .range = RuleValueRange{std::nullopt, 10.5, 0.5},
        .numberInput = RuleValueNumberInput::integer,
        .isNullable = true,
    });
    const QByteArray text = encode(schema);
    EXPECT_EQ(RuleValueSchema::fromJson(QJsonDocument::fromJson(text).object()), schema)
        << text.toStdString();
    EXPECT_TRUE(text.contains(R"("defaultValue":{"type":"number","value":1.5})"));
    EXPECT_TRUE(text.contains(R"("range":{"maximum":10.5,"step":0.5})"));
    EXPECT_TRUE(text.contains(R"("unit":{"key":"points","title":"Points"})"));
}

TEST(RuleValueRangeTest, AcceptsNumbersWithinTheBoundsOnAStep) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    const std::optional<double> none;
    const struct {
        RuleValueRange range;
        double value;
        bool accepted;
    } cases[] = {
        {{0, 100, 5}, 35, true},          {{0, 100, 5}, 100, true},
        {{0, 100, 5}, 36, false},         {{0, 100, 5}, 105, false},
        {{0, 100, 5}, -5, false},         {{none, none, 0.1}, 0.3, true},
        {{none, none, 0.1}, 0.35, false}, {{1, none, 2}, 3, true},
        {{1, none, 2}, 4, false},         {{none, none, none}, -1e300, true},
        {{none, none, none}, inf, false}, {{none, none, none}, nan, false},
        {{0, 10, 0}, 3.3, true},          {{0, 10, -1}, 3.3, true},
        {{0, 10, -1}, 11, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.range.accepts(c.value), c.accepted) << c.value;
    }
    const RuleValueRange withNan{nan, none, none};
    EXPECT_NE(withNan, withNan);
}

TEST(SentenceCasedTest, LowersOrdinaryWordsAndKeepsAcronymsAndInnerCapitals) {
    const struct {
        const char* title;
        const char* expected;
    } cases[] = {
        {"Right Half", "right half"},
        {"All Applications", "all applications"},
        {"Wi-Fi", "Wi-Fi"},
        {"HEX", "HEX"},
        {"PNG Image", "PNG image"},
        {"A Window", "A window"},
        {"(Beta) Build", "(Beta) build"},
        {"iPhone 15", "iPhone 15"},
        {"  Fixed \t (pt) ", "fixed (pt)"},
        {"Ärger Über", "ärger über"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sentenceCased(QString::fromUtf8(c.title)), QString::fromUtf8(c.expected)) << c.title;
    }
}

namespace {

class LocalizedSentenceTitleTest : public ::testing::Test {
protected:
    test::ScopedStringTables tables{
        {"zh-Hans/RuleCopy.json",
         R"({"option.a.title": "Translated Title", "option.b.title": "乙", "option.b.sentence": "乙句"})"}};
    MemorySettings& settings = tables.settings;
};

} // namespace

TEST_F(LocalizedSentenceTitleTest, ATranslatedTitleNeverFallsBackToTheEnglishSentenceTitle) {
    const RuleValueOption a{"a", "Right Half", std::nullopt, QStringLiteral("the right half")};
    const RuleValueOption b{"b", "Bee", std::nullopt, QStringLiteral("a bee")};
    const RuleValueOption c{"c", "All Applications", std::nullopt, std::nullopt};
    EXPECT_EQ(a.localizedSentenceTitle(), "the right half");
    EXPECT_EQ(c.localizedSentenceTitle(), "all applications");

    settings.setValue("appLanguage", "zh-Hans");
    EXPECT_EQ(a.localizedSentenceTitle(), "translated title");
    EXPECT_EQ(b.localizedSentenceTitle(), QString::fromUtf8("乙句"));
    EXPECT_EQ(c.localizedSentenceTitle(), "all applications");
}
