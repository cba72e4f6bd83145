#include "model/presentation/rule_component_description.h"
#include "model/presentation_test_support.h"
#include "model/qt_printers.h"
#include "shared/localization.h"

#include <gtest/gtest.h>

using namespace mivo;
using namespace mivo::test;

namespace {

using Part = RuleComponentDescriptionPart;
using Template = RuleSentenceTemplateSegment;

RuleParameterDefinition parameter(const QString& id, const QString& title) {
    RuleParameterDefinition definition;
    definition.id = id;
    definition.title = title;
    return definition;
}

RuleComponentDefinition definition(std::optional<QString> summary,
                                   QString description = QStringLiteral("Waits.")) {
    RuleComponentDefinition result;
    result.key = RuleComponentKey(QStringLiteral("action.test.sentence"));
    result.kind = RuleComponentKind::action;
    result.title = QStringLiteral("Test");
    result.description = std::move(description);
    result.inlineSummary = std::move(summary);
    result.parameters = {parameter(QStringLiteral("duration"), QStringLiteral("Duration")),
                         parameter(QStringLiteral("unit"), QStringLiteral("Unit"))};
    return result;
}

QStringList segmentIdentities(const QList<RuleComponentDescriptionSegment>& segments) {
    QStringList result;
    for (const auto& segment : segments) {
        result.append(segment.identity());
    }
    return result;
}

class ComponentSentenceTest : public ::testing::Test {
protected:
    void SetUp() override { installLocalizationSettings(nullptr); }
};

TEST_F(ComponentSentenceTest, TemplatesParseIntoTrimmedTextAndPlaceholders) {
    const auto parsed = Template::parse(QStringLiteral("Delay for {duration} {unit}"));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, (QList<Template>{{Template::Kind::text, QStringLiteral("Delay for")},
                                        {Template::Kind::component, QStringLiteral("duration")},
                                        {Template::Kind::component, QStringLiteral("unit")}}));

    const auto alone = Template::parse(QStringLiteral("{ a{b }"));
    ASSERT_TRUE(alone);
    EXPECT_EQ(*alone, (QList<Template>{{Template::Kind::component, QStringLiteral(" a{b ")}}));

    const auto closing = Template::parse(QStringLiteral("Wait } {unit} ."));
    ASSERT_TRUE(closing);
    EXPECT_EQ(closing->first().value, QStringLiteral("Wait }"));
    EXPECT_EQ(closing->last(), (Template{Template::Kind::text, QStringLiteral(".")}));
}

TEST_F(ComponentSentenceTest, UnusableTemplatesParseToNothing) {
    const QSet<QString> allowed{QStringLiteral("duration")};
    for (const char* text : {"", "   ", "Wait {", "Wait {duration", "Wait {}", "Wait {other}"}) {
        EXPECT_FALSE(Template::parse(QString::fromUtf8(text), allowed)) << text;
    }
    EXPECT_TRUE(Template::parse(QStringLiteral("Wait {other}")));
}

TEST_F(ComponentSentenceTest, SkeletonFallsBackToTheDescriptionOrThePrompt) {
    EXPECT_EQ(segmentIdentities(summarySegments(definition(QStringLiteral("Delay for {duration} {unit}.")))),
              (QStringList{"text:Delay for", "parameter:duration", "parameter:unit", "text:."}));
    EXPECT_EQ(segmentIdentities(summarySegments(definition(QStringLiteral("Delay {missing}")))),
              QStringList{"text:Waits."});
    EXPECT_EQ(segmentIdentities(summarySegments(definition(std::nullopt, QStringLiteral("  ")))),
              QStringList{"text:Configure this action"});
}

TEST_F(ComponentSentenceTest, TextPiecesCountOnlyTextSegments) {
    const auto segments = summarySegments(definition(QStringLiteral("Set {duration} to {unit}")));
    EXPECT_EQ(RuleComponentDescriptionSegment::textPiece(0, segments), QStringLiteral("Set"));
    EXPECT_EQ(RuleComponentDescriptionSegment::textPiece(1, segments), QStringLiteral("to"));
    EXPECT_EQ(RuleComponentDescriptionSegment::textPiece(5, segments), QString());
    EXPECT_EQ(RuleComponentDescriptionSegment::textPiece(-1, segments), QString());
}

TEST_F(ComponentSentenceTest, PlainTextClosesUpPunctuationOnly) {
    struct Case {
        QList<Part> parts;
        QString expected;
    };
    const QList<Case> cases = {
        {{Part::tag(QStringLiteral("5"), true), Part::text(QStringLiteral("seconds")),
          Part::text(QStringLiteral("."))},
         QStringLiteral("5 seconds.")},
        {{Part::text(QStringLiteral("at")), Part::tag(QStringLiteral("50"), true),
          Part::text(QStringLiteral("%)。"))},
         QStringLiteral("at 50%)。")},
        {{Part::text(QStringLiteral("a")), Part::text(QStringLiteral(",b"))}, QStringLiteral("a ,b")},
        {{Part::text(QStringLiteral("a")), Part::tag(QString(), false), Part::text(QStringLiteral("b"))},
         QStringLiteral("a  b")},
        {{Part::text(QStringLiteral(".")), Part::text(QStringLiteral("a"))}, QStringLiteral(". a")},
        {{Part::parameterSlot(parameter(QStringLiteral("unit"), QStringLiteral("Unit"))),
          Part::variableTag(QStringLiteral("Title"), true, false),
          Part::unsupportedTag(QStringLiteral("Old"), {})},
         QStringLiteral("Unit Title Old")},
        {{}, QString()},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(Part::plainText(test.parts), test.expected);
    }
}

TEST_F(ComponentSentenceTest, PlaceholderTextFollowsTheEditorKind) {
    EXPECT_EQ(placeholderText(RuleValueSchema::application()), QStringLiteral("Application"));
    EXPECT_EQ(placeholderText(RuleValueSchema::windowTarget()), QStringLiteral("Structured value"));
    EXPECT_EQ(placeholderText(RuleValueSchema::count()), QStringLiteral("0"));
    EXPECT_EQ(placeholderText(RuleValueSchema::textList()), QStringLiteral("Comma-separated values"));
    EXPECT_EQ(placeholderText(RuleValueSchema::imageFormat()), QStringLiteral("Value"));
}

TEST_F(ComponentSentenceTest, SimplifiedChineseHasTheSharedWords) {
    for (const char* key :
         {"value.redacted", "value.structured", "value.string-list-placeholder",
          "variable.unavailable-reference-help", "component.trigger.schedule.date-time.weekly.template"}) {
        EXPECT_NE(localizedAppStringIn(AppLanguage::SimplifiedChinese, QString::fromUtf8(key), QString()),
                  localizedAppStringIn(AppLanguage::English, QString::fromUtf8(key), QString()))
            << key;
    }
}

} // namespace
