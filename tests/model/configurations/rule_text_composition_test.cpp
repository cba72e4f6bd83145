#include "model/configurations/rule_text_composition.h"
#include "model/test_values.h"

#include <QTimeZone>
#include <cmath>
#include <gtest/gtest.h>

using namespace mivo;
using test::value;

namespace {

#define NODE "11111111-2222-3333-4444-555555555555"
#define INSTANCE "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"
#define CLIPBOARD R"("variableSource": "common", "variableKey": "common.clipboard-text")"

RuleVariableReference commonReference(const char* key) {
    return {RuleVariableReference::Source::common, std::nullopt, std::nullopt, QString::fromUtf8(key)};
}

} // namespace

TEST(RuleTextFragmentTest, DecodesEncodesAndChecksCompleteness) {
    const struct {
        const char* stored;
        RuleTextFragmentSource source;
        bool hasReference;
        bool isConfigured;
        const char* encoded;
    } cases[] = {
        {"null", RuleTextFragmentSource::customText, false, false, R"({"source":"custom-text","text":""})"},
        {R"("hello")", RuleTextFragmentSource::customText, false, false,
         R"({"source":"custom-text","text":""})"},
        {"{}", RuleTextFragmentSource::customText, false, false, R"({"source":"custom-text","text":""})"},
        // Blanks are content; the text is not trimmed.
        {R"({"source": "custom-text", "text": " "})", RuleTextFragmentSource::customText, false, true,
         R"({"source":"custom-text","text":" "})"},
        {R"({"source": "bogus", "text": "a"})", RuleTextFragmentSource::customText, false, true,
         R"({"source":"custom-text","text":"a"})"},
        {R"({"source": "custom-text", "text": 4})", RuleTextFragmentSource::customText, false, false,
         R"({"source":"custom-text","text":""})"},
        // The source is trimmed.
        {R"({"source": " variable ", )" CLIPBOARD "}", RuleTextFragmentSource::variable, true, true,
         R"({"source":"variable","variableKey":"common.clipboard-text","variableSource":"common"})"},
        // The reference is kept in a custom-text fragment but not written back.
        {R"({"source": "custom-text", "text": "a", )" CLIPBOARD "}", RuleTextFragmentSource::customText, true,
         true, R"({"source":"custom-text","text":"a"})"},
        {R"({"source": "variable", "text": "a"})", RuleTextFragmentSource::variable, false, false,
         R"({"source":"variable"})"},
        // A common variable that names a producer is not configured.
        {R"({"source": "variable", "producerNodeID": ")" NODE R"(", )" CLIPBOARD "}",
         RuleTextFragmentSource::variable, true, false,
         R"({"producerNodeID":")" NODE
         R"(","source":"variable","variableKey":"common.clipboard-text","variableSource":"common"})"},
        // A trigger reference with one producer id does not read at all.
        {R"({"source": "variable", "variableSource": "trigger", "variableKey": "trigger.x", "producerNodeID": ")" NODE
         R"("})",
         RuleTextFragmentSource::variable, false, false, R"({"source":"variable"})"},
        {R"({"source": "variable", "variableSource": "trigger", "variableKey": "trigger.x", "producerNodeID": ")" NODE
         R"(", "producerInstanceID": ")" INSTANCE R"("})",
         RuleTextFragmentSource::variable, true, true,
         R"({"producerInstanceID":")" INSTANCE R"(","producerNodeID":")" NODE
         R"(","source":"variable","variableKey":"trigger.x","variableSource":"trigger"})"},
    };
    for (const auto& c : cases) {
        const RuleTextFragment fragment = RuleTextFragment::fromComponentValue(value(c.stored));
        EXPECT_EQ(fragment.source, c.source) << c.stored;
        EXPECT_EQ(fragment.variable.has_value(), c.hasReference) << c.stored;
        EXPECT_EQ(fragment.isConfigured(), c.isConfigured) << c.stored;
        EXPECT_EQ(test::text(fragment.componentValue()), c.encoded) << c.stored;
    }
    EXPECT_EQ(test::text(RuleTextFragment::defaultComponentValue()), R"({"source":"custom-text","text":""})");
}

TEST(RuleTextCompositionTest, ReadsArraysOfFragments) {
    EXPECT_TRUE(RuleTextComposition::fromComponentValue(value("null")).fragments.empty());
    EXPECT_TRUE(RuleTextComposition::fromComponentValue(value(R"("text")")).fragments.empty());
    EXPECT_TRUE(RuleTextComposition::fromComponentValue(value("{}")).fragments.empty());

    const RuleTextComposition composition = RuleTextComposition::fromComponentValue(
        value(R"([{"source": "custom-text", "text": "Hi ", )" CLIPBOARD
              R"(}, 5, {"source": "variable", )" CLIPBOARD "}]"));
    ASSERT_EQ(composition.fragments.size(), 3u);
    EXPECT_EQ(composition.fragments[0].customText, "Hi ");
    EXPECT_EQ(composition.fragments[1], RuleTextFragment{});
    EXPECT_EQ(composition.fragments[2].source, RuleTextFragmentSource::variable);
    // Only variable fragments contribute references.
    EXPECT_EQ(composition.variableReferences(), std::vector{commonReference("common.clipboard-text")});
    EXPECT_EQ(test::text(composition.componentValue()),
              R"([{"source":"custom-text","text":"Hi "},{"source":"custom-text","text":""},)"
              R"({"source":"variable","variableKey":"common.clipboard-text","variableSource":"common"}])");
    EXPECT_EQ(test::text(RuleTextComposition{}.componentValue()), "[]");
    EXPECT_EQ(test::text(RuleTextComposition::defaultComponentValue()),
              R"([{"source":"custom-text","text":""}])");
}

TEST(RuleTextCompositionTest, ParameterCompleteness) {
    const RuleTextFragment text{RuleTextFragmentSource::customText, QStringLiteral("a"), std::nullopt};
    const RuleTextFragment empty{};
    constexpr auto single = RuleValueCardinality::single;
    constexpr auto multiple = RuleValueCardinality::multiple;
    const struct {
        RuleValueCardinality cardinality;
        bool isRequired;
        std::vector<RuleTextFragment> fragments;
        bool configured;
    } cases[] = {
        {multiple, true, {}, false},
        {multiple, false, {}, true},
        {single, false, {}, true},
        {single, true, {text}, true},
        {single, true, {text, text}, false},
        {multiple, true, {text, text}, true},
        {multiple, true, {text, empty}, false},
        {multiple, false, {empty}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(textFragmentsAreConfigured(c.cardinality, c.isRequired, c.fragments), c.configured)
            << static_cast<int>(c.cardinality) << c.isRequired << c.fragments.size();
    }
}

TEST(RuleTextCompositionTest, NumberTexts) {
    const std::pair<double, const char*> cases[] = {
        {3.0, "3"},
        {-12.0, "-12"},
        {-0.0, "0"},
        {2.5, "2.5"},
        {0.0001, "0.0001"},
        {-123.456, "-123.456"},
        {0.1, "0.1"},
        {1e-5, "1e-05"},
        {-2.5e-7, "-2.5e-07"},
        {1e18, "1000000000000000000"},
        {1e19, "1e+19"},
        {1e20, "1e+20"},
        {9223372036854775808.0, "9.223372036854776e+18"},
        {-9223372036854775808.0, "-9223372036854775808"},
        {123456789.125, "123456789.125"},
        {1e300, "1e+300"},
        {INFINITY, "inf"},
        {-INFINITY, "-inf"},
        {NAN, "nan"},
    };
    for (const auto& [number, expected] : cases) {
        EXPECT_EQ(numberText(number), expected) << number;
    }
}

TEST(RuleTextCompositionTest, TextValues) {
    const auto textValue = [](const RuleComponentValue& value,
                              const RuleValueSchema& schema = RuleValueSchema::text()) {
        return mivo::textValue(value, schema);
    };
    EXPECT_EQ(textValue(value("3")), "3");
    EXPECT_EQ(textValue(value(R"({"$number": 3})")), "3");
    EXPECT_EQ(textValue(value(R"({"$number": 2.5})")), "2.5");
    // The largest integer goes through its nearest double.
    EXPECT_EQ(textValue(RuleComponentValue::integer(std::numeric_limits<qint64>::max())),
              "9.223372036854776e+18");
    EXPECT_EQ(textValue(value("true")), "true");
    EXPECT_EQ(textValue(value("false")), "false");
    EXPECT_EQ(textValue(value(R"(" a ")")), " a ");
    EXPECT_EQ(textValue(RuleComponentValue::stringList({"a", "b"})), "a\nb");
    EXPECT_EQ(textValue(RuleComponentValue::stringList({})), "");
    EXPECT_EQ(textValue(value(R"({"$app": {"name": "Files", "bundleIdentifier": "org.gnome.Nautilus"}})")),
              "Files");
    EXPECT_EQ(textValue(value(R"({"$app": {"bundleIdentifier": "org.gnome.Nautilus", "path": "/x"}})")),
              "org.gnome.Nautilus");
    EXPECT_EQ(textValue(value(R"({"$app": {"path": "/usr/share/applications/x.desktop"}})")),
              "/usr/share/applications/x.desktop");
    EXPECT_EQ(textValue(value(R"({"$app": {}})")), std::nullopt);
    EXPECT_EQ(textValue(value("{}")), std::nullopt);
    EXPECT_EQ(textValue(value("[1]")), std::nullopt);
    EXPECT_EQ(textValue(value("null")), std::nullopt);

    const QDateTime local(QDate(2024, 3, 9), QTime(7, 5, 3), QTimeZone::systemTimeZone());
    EXPECT_EQ(textValue(RuleComponentValue::date(local)), "2024-03-09");
    EXPECT_EQ(textValue(RuleComponentValue::date(local), RuleValueSchema::dateTime()), "2024-03-09 07:05:03");
    EXPECT_EQ(textValue(RuleComponentValue::date(local), RuleValueSchema::date()), "2024-03-09");
    EXPECT_EQ(textValue(RuleComponentValue::time(local)), "07:05:03");
}
