#include "model/pinned_locale.h"
#include "model/presentation/rule_number_condition_configuration.h"
#include "model/presentation/value_renderers.h"
#include "model/presentation_test_support.h"
#include "model/qt_printers.h"
#include "model/test_values.h"
#include "shared/localization.h"

#include <QUuid>
#include <gtest/gtest.h>

using namespace mivo;
using namespace mivo::test;

namespace {

using Value = RuleComponentValue;

class ValueRenderersTest : public PinnedLocaleTest {
protected:
    void SetUp() override {
        PinnedLocaleTest::SetUp();
        installLocalizationSettings(nullptr);
        scope.variables.insert(QStringLiteral("title"),
                               {QStringLiteral("Window Title"), RuleValueSchema::text()});
        scope.variables.insert(QStringLiteral("count"), {QStringLiteral("Count"), RuleValueSchema::count()});
        scope.availabilityHelps.insert(QStringLiteral("title"), QStringLiteral("Only sometimes."));
    }
    FakeVariableLookup scope;
};

TEST_F(ValueRenderersTest, VariableTagsMarkMissingVariablesWithTheBoldTitle) {
    int providerCalls = 0;
    const RuleVariableInfoHelpProvider provider = [&](const RuleLookedUpVariable& variable) {
        ++providerCalls;
        return std::optional(QStringLiteral("About ") + variable.title);
    };
    const auto found =
        variableReferenceDescription(commonReference(QStringLiteral("title")), scope, provider);
    ASSERT_EQ(found.parts.size(), 1);
    EXPECT_EQ(describe(found.parts), QStringList{"var(Window Title)"});
    EXPECT_EQ(found.parts[0].availabilityHelp, QStringLiteral("Only sometimes."));
    EXPECT_EQ(found.parts[0].infoHelp, QStringLiteral("About Window Title"));
    EXPECT_FALSE(found.parts[0].unavailableHelp);

    const auto missing =
        variableReferenceDescription(commonReference(QStringLiteral("gone")), scope, provider);
    EXPECT_EQ(describe(missing.parts), QStringList{"var?!(Catalogue gone)"});
    EXPECT_EQ(missing.parts[0].unavailableHelp,
              QStringLiteral("**Catalogue gone** is unavailable. Replace or remove it."));
    EXPECT_FALSE(missing.parts[0].infoHelp);
    EXPECT_EQ(providerCalls, 1);
}

TEST_F(ValueRenderersTest, SourcedNumbersReadInTheLocale) {
    const Value::Dictionary values = {
        {QStringLiteral("width"), Value::number(1920.5)},
        {QStringLiteral("scale"), Value::integer(50)},
        {QStringLiteral("broken"), value(R"({"source": "number"})")},
        {QStringLiteral("bound"),
         value(
             R"({"source": "variable", "variable": {"variableSource": "common", "variableKey": "count"}})")},
        {QStringLiteral("lost"),
         value(R"({"source": "variable", "variable": {"variableSource": "common", "variableKey": "gone"}})")},
    };
    const QList<std::tuple<const char*, RulePreviewText>> cases = {
        {"width", {QStringLiteral("1,920.5"), true}}, {"scale", {QStringLiteral("50"), true}},
        {"broken", {QStringLiteral("7"), false}},     {"absent", {QStringLiteral("7"), false}},
        {"bound", {QStringLiteral("Count"), true}},   {"lost", {QStringLiteral("Catalogue gone"), false}},
    };
    for (const auto& [key, expected] : cases) {
        EXPECT_EQ(sourcedNumberText(QString::fromUtf8(key), 7, values, scope), expected) << key;
    }
    EXPECT_EQ(sentenceNumberText(0.12345), QStringLiteral("0.123"));
}

TEST_F(ValueRenderersTest, TruncatedPreviewsCollapseSpacesAndCountCharacters) {
    const QString fallback = QStringLiteral("Script");
    EXPECT_EQ(truncatedPreviewText(Value::string(QString(36, u'a')), fallback),
              (RulePreviewText{QString(36, u'a'), true}));
    EXPECT_EQ(truncatedPreviewText(Value::string(QString(37, u'a')), fallback),
              (RulePreviewText{QString(33, u'a') + QStringLiteral("..."), true}));
    EXPECT_EQ(truncatedPreviewText(Value::string(QStringLiteral("  a \n\t b  ")), fallback),
              (RulePreviewText{QStringLiteral("a b"), true}));
    // Every kind of white space collapses, not only the ASCII kinds: no-break spaces and line
    // separators inside a pasted text would otherwise stretch or break the one-line preview.
    EXPECT_EQ(truncatedPreviewText(Value::string(QStringLiteral("a\u00A0\u00A0b\u2028c\u3000 d")), fallback),
              (RulePreviewText{QStringLiteral("a b c d"), true}));
    EXPECT_EQ(truncatedPreviewText(Value::string(QStringLiteral(" \n ")), fallback),
              (RulePreviewText{fallback, false}));
    EXPECT_EQ(truncatedPreviewText(Value::integer(3), fallback), (RulePreviewText{fallback, false}));
    // Flags made of two code points each count as one character and are never cut apart.
    const QString flags = QString(37, u'x').replace(u'x', QStringLiteral("\U0001F1E9\U0001F1EA"));
    const RulePreviewText cut = truncatedPreviewText(Value::string(flags), fallback);
    EXPECT_EQ(cut.text, flags.left(33 * 4) + QStringLiteral("..."));
}

TEST_F(ValueRenderersTest, RedactionHidesTextsButKeepsNumbersAndDates) {
    EXPECT_EQ(redactedPreviewText(Value::stringList({QStringLiteral("a")})), QStringLiteral("1 values"));
    EXPECT_FALSE(redactedPreviewText(Value::stringList({})));
    EXPECT_FALSE(redactedPreviewText(Value::string(QString())));
    EXPECT_EQ(previewText(RuleValueSchema::text(), Value::string(QStringLiteral("secret")),
                          QStringLiteral("Text"), true, true),
              (RulePreviewText{QStringLiteral("Redacted"), true}));
    EXPECT_EQ(previewText(RuleValueSchema::boolean(), Value::boolean(true), QString(), true, true).text,
              RuleValueSchema::boolean().displayText(Value::boolean(true), QString()));
    EXPECT_EQ(
        previewText(RuleValueSchema::count(), Value::integer(1200), QString(), false, true),
        (RulePreviewText{RuleValueSchema::count().displayText(Value::integer(1200), QString()), false}));
    const Value date = Value::date(QDateTime(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC));
    EXPECT_EQ(previewText(RuleValueSchema::date(), date, QString(), true, true).text,
              RuleValueSchema::date().displayText(date, QString()));
}

// A choice from a closed list is the catalogue's own word: redaction shows it, and keeps
// hiding any other text under the same schema.
TEST_F(ValueRenderersTest, RedactionShowsAChoiceFromTheOptions) {
    const RuleValueSchema layout(
        RuleValueSchema::Init{.valueType = RuleValueType::string,
                              .options = {{QStringLiteral("vertical"), QStringLiteral("Vertical"),
                                           std::nullopt, QStringLiteral("vertical")}},
                              .operators = QList<RuleValueOperator>{},
                              .display = RuleValueDisplay::compactMenu});
    const struct {
        const char* name;
        Value value;
        QString shown;
    } cases[] = {
        {"an option", Value::string(QStringLiteral("vertical")), QStringLiteral("vertical")},
        {"an option with spaces", Value::string(QStringLiteral(" vertical ")), QStringLiteral("vertical")},
        {"another case", Value::string(QStringLiteral("Vertical")), QStringLiteral("Redacted")},
        {"free text", Value::string(QStringLiteral("my own text")), QStringLiteral("Redacted")},
        {"a list", Value::stringList({QStringLiteral("vertical")}), QStringLiteral("1 values")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(previewText(layout, c.value, QStringLiteral("Layout"), true, true).text, c.shown) << c.name;
    }
}

TEST_F(ValueRenderersTest, PreviewsFollowTheDisplay) {
    const auto schemaWith = [](RuleValueDisplay display) {
        return RuleValueSchema(RuleValueSchema::Init{.valueType = RuleValueType::string, .display = display});
    };
    const QString fallback = QStringLiteral("Fallback");
    const auto shown = [&](RuleValueDisplay display, const Value& value, bool redacts = false) {
        return previewText(schemaWith(display), value, fallback, true, redacts).text;
    };
    const Value end = Value::string(QStringLiteral("24:00:00"));
    EXPECT_EQ(shown(RuleValueDisplay::scheduleEndBoundaryTime, end), QStringLiteral("24:00:00"));
    EXPECT_EQ(shown(RuleValueDisplay::scheduleBoundaryTime, end), QStringLiteral("23:00:00"));
    EXPECT_EQ(shown(RuleValueDisplay::scheduleBoundaryTime, end, true), QStringLiteral("23:00:00"));
    EXPECT_EQ(
        shown(RuleValueDisplay::folderPicker, Value::string(QStringLiteral("/home/ada/Pictures/Trips"))),
        displayPathText(QStringLiteral("/home/ada/Pictures/Trips"), fallback));
    EXPECT_EQ(shown(RuleValueDisplay::folderPicker, Value::string(QStringLiteral("/home/ada/x")), true),
              QStringLiteral("Redacted"));
    EXPECT_EQ(shown(RuleValueDisplay::folderPicker, Value::integer(1)), fallback);
    EXPECT_EQ(shown(RuleValueDisplay::shortcut,
                    Value::string(QStringLiteral("keycode:40;modifiers:command,shift;display:K"))),
              QStringLiteral("Shift+Super+K"));
    EXPECT_EQ(shown(RuleValueDisplay::shortcut,
                    Value::string(QStringLiteral("keycode:40;modifiers:shift;display:K"))),
              fallback);
}

TEST_F(ValueRenderersTest, TextCompositionsJoinFragments) {
    const Value composition = value(R"([{"source": "custom-text", "text": "Hello "},
                                        {"source": "variable", "variableSource": "common", "variableKey": "title"}])");
    const auto rendered = textCompositionDescription(composition, scope, false, QStringLiteral("Text"),
                                                     QStringLiteral("with"), std::nullopt, std::nullopt);
    EXPECT_EQ(describe(rendered.parts), (QStringList{"text(with)", "tag(Hello )", "var(Window Title)"}));
    EXPECT_EQ(rendered.text, QStringLiteral("with Hello Window Title"));
    EXPECT_EQ(rendered.parts[2].availabilityHelp, QStringLiteral("Only sometimes."));

    const auto redacted = textCompositionDescription(composition, scope, true, QStringLiteral("Text"),
                                                     std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(redacted.text, QStringLiteral("RedactedWindow Title"));

    const Value number =
        value(R"([{"source": "variable", "variableSource": "common", "variableKey": "count"}])");
    const auto strict = textCompositionDescription(number, scope, false, QStringLiteral("Text"), std::nullopt,
                                                   std::nullopt, RuleValueType::string);
    EXPECT_EQ(describe(strict.parts), QStringList{"var?!(Count)"});
    EXPECT_TRUE(strict.parts[0].unavailableHelp);

    const auto empty = textCompositionDescription(value("[]"), scope, false, QStringLiteral("Text"),
                                                  QStringLiteral("with"), std::nullopt, std::nullopt);
    EXPECT_TRUE(empty.parts.isEmpty());
    EXPECT_EQ(empty.text, QString());

    const Value blanks =
        value(R"([{"source": "custom-text", "text": ""}, {"source": "custom-text", "text": ""}])");
    EXPECT_EQ(describe(textCompositionDescription(blanks, scope, false, QStringLiteral("Text"), std::nullopt,
                                                  QStringLiteral("More"), std::nullopt)
                           .parts),
              (QStringList{"tag?(Text)", "tag?(More)"}));
}

TEST_F(ValueRenderersTest, RuleTargetsNameTheRule) {
    const QUuid current = QUuid::createUuid();
    const QUuid other = QUuid::createUuid();
    RuleValueDisplayContext context;
    context.ruleTitlesByID = {{current, QStringLiteral("Morning")}, {other, QStringLiteral("Evening")}};
    context.currentRuleID = current;
    const auto idValue = [](const QUuid& id) {
        return Value::string(id.toString(QUuid::WithoutBraces).toUpper());
    };
    EXPECT_EQ(describe(ruleTargetDescription(idValue(current), context).parts),
              QStringList{"tag(Morning (Current))"});
    EXPECT_EQ(describe(ruleTargetDescription(idValue(other), context).parts), QStringList{"tag(Evening)"});
    EXPECT_EQ(describe(ruleTargetDescription(idValue(QUuid::createUuid()), context).parts),
              QStringList{"unsupported(Unavailable Rule)"});
    EXPECT_EQ(describe(ruleTargetDescription(idValue(other), RuleValueDisplayContext{}).parts),
              QStringList{"tag(Rule)"});
    EXPECT_EQ(describe(ruleTargetDescription(Value::string(QStringLiteral("not-a-uuid")), {}).parts),
              QStringList{"tag?(Rule)"});
}

TEST_F(ValueRenderersTest, NumberConditionsShowTheNumberOnlyForComparisons) {
    const RuleValueSchema& battery = RuleValueSchema::batteryLevelCondition();
    const auto unchanged = numberConditionDescription(battery, Value());
    EXPECT_EQ(describe(unchanged.parts), QStringList{"tag?(changes)"});

    const auto below =
        numberConditionDescription(battery, value(R"({"operator": "fallsBelow", "value": 20})"));
    ASSERT_EQ(below.parts.size(), 3);
    EXPECT_EQ(describe(below.parts.mid(0, 2)), (QStringList{"tag(falls below)", "tag(20)"}));
    EXPECT_EQ(below.parts[2].kind, RuleComponentDescriptionPart::Kind::text);
    EXPECT_EQ(below.text, QStringLiteral("falls below 20") + below.parts[2].title);

    const auto asText =
        numberConditionDescription(battery, value(R"({"operator": "reaches", "value": "20"})"));
    EXPECT_FALSE(asText.parts[1].isConfigured);

    const auto unknown = numberConditionDescription(battery, value(R"({"operator": "explodes"})"));
    EXPECT_EQ(unknown.parts[0].title, QStringLiteral("Operator"));

    const RuleValueSchema onlyOptions(RuleValueSchema::Init{
        .valueType = RuleValueType::dictionary,
        .fields = QList<RuleValueField>{{QStringLiteral("operator"), QStringLiteral("Operator"),
                                         RuleValueSchema::batteryLevelOperator(), std::nullopt}}});
    EXPECT_EQ(describe(numberConditionDescription(onlyOptions, Value()).parts), QStringList{"tag?(Value)"});
}

} // namespace
