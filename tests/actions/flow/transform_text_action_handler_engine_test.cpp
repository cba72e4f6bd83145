#include "actions/flow/transform_text_action_handler.h"
#include "flow_action_test_support.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using V = RuleLoggerLoggedValue;

class TransformTextActionTest : public ::testing::Test {
protected:
    SimulatedClock clock;
    RuleComponentCatalog catalog{
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all()).definitions(),
        clock};
    TransformTextActionHandler handler;
    test::CommonValues common = std::make_shared<QHash<QString, RuleComponentValue>>();

    RuleActionContext context(std::optional<RuleComponentValue> source, RuleComponentValue transform) {
        RuleComponentValue::Dictionary values{{QStringLiteral("transform"), std::move(transform)}};
        if (source) {
            values.emplace(QStringLiteral("source"), *source);
        }
        return test::flowContext(catalog, "action.text.transform", std::move(values), common);
    }
    RuleActionContext context(const QString& text, const char* transform) {
        return context(test::customText(text), RuleComponentValue::string(QString::fromUtf8(transform)));
    }
    QString transformed(const QString& text, const char* transform) {
        const RuleActionExecutionResult result = test::runTask(handler.execute(context(text, transform)));
        return *result.outputs.at(QStringLiteral("action.transform-text.text-result")).asString();
    }
};

TEST_F(TransformTextActionTest, EachTransformGivesItsText) {
    struct Case {
        QString text;
        const char* transform;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("  \t "), "trim", QString()},
        {QStringLiteral("\n hello \r\n"), "trim", QStringLiteral("hello")},
        {QStringLiteral("stra\u00dfe"), "uppercase", QStringLiteral("STRASSE")},
        {QStringLiteral("\u00c9T\u00c9"), "lowercase", QStringLiteral("\u00e9t\u00e9")},
        {QStringLiteral("hELLO wORLD"), "capitalizeWords", QStringLiteral("Hello World")},
        {QStringLiteral("a\r\n\rb\nc"), "normalizeLineEndings", QStringLiteral("a\n\nb\nc")},
        {QStringLiteral("hi"), "base64Encode", QStringLiteral("aGk=")},
        {QStringLiteral("aGk="), "base64Decode", QStringLiteral("hi")},
        {QStringLiteral("a b&c=d-e/f"), "urlEncode", QStringLiteral("a%20b%26c%3Dd-e/f")},
        {QStringLiteral("a+b%20c"), "urlDecode", QStringLiteral("a+b c")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transform);
        EXPECT_EQ(transformed(c.text, c.transform), c.expected);
    }
}

TEST_F(TransformTextActionTest, AnEmptyVariableTransformsToTheEmptyTextAndLogsNoText) {
    common->insert(QStringLiteral("common.clipboard-text"), RuleComponentValue::string(QString()));
    for (const char* transform : {"trim", "uppercase", "base64Decode", "urlDecode", "urlEncode"}) {
        SCOPED_TRACE(transform);
        const RuleActionExecutionResult result =
            test::runTask(handler.execute(context(test::variableText("common.clipboard-text"),
                                                  RuleComponentValue::string(QString::fromUtf8(transform)))));
        EXPECT_EQ(result.outputs,
                  (RuleComponentValue::Dictionary{{QStringLiteral("action.transform-text.text-result"),
                                                   RuleComponentValue::string(QString())}}));
        EXPECT_EQ(test::asLogged(result.logDetails),
                  (RuleLoggerDetails{
                      {QStringLiteral("operation"), V::string(QStringLiteral("transform_text"))},
                      {QStringLiteral("transform"), V::string(QString::fromUtf8(transform))},
                      {QStringLiteral("source"),
                       V::object({{QStringLiteral("kind"), V::string(QStringLiteral("variable"))},
                                  {QStringLiteral("resolvedValueType"), V::string(QStringLiteral("string"))},
                                  {QStringLiteral("variableSource"), V::string(QStringLiteral("common"))},
                                  {QStringLiteral("variableKey"),
                                   V::string(QStringLiteral("common.clipboard-text"))}})},
                      {QStringLiteral("inputUTF8ByteLength"), V::integer(0)},
                      {QStringLiteral("outputUTF8ByteLength"), V::integer(0)},
                      {QStringLiteral("verification"), V::string(QStringLiteral("output_produced"))},
                  }));
        EXPECT_EQ(result.outcome, RuleActionOutcome::succeeded({QStringLiteral("text_transformed"), {}}));
    }
    const RuleActionExecutionResult accented =
        test::runTask(handler.execute(context(QStringLiteral("caf\u00e9s"), "uppercase")));
    EXPECT_EQ(accented.logDetails.at(QStringLiteral("inputUTF8ByteLength")), V::integer(6));
    EXPECT_EQ(accented.logDetails.at(QStringLiteral("outputUTF8ByteLength")), V::integer(6));
}

TEST_F(TransformTextActionTest, UnusableSettingsAndTextsFailWithTheirCodes) {
    const RuleComponentValue two =
        RuleTextComposition{
            {RuleTextFragment{RuleTextFragmentSource::customText, QStringLiteral("a"), std::nullopt},
             RuleTextFragment{
                 RuleTextFragmentSource::variable, {}, test::commonReference("common.clipboard-text")}}}
            .componentValue();
    const RuleComponentValue trim = RuleComponentValue::string(QStringLiteral("trim"));
    struct Case {
        const char* label;
        std::optional<RuleComponentValue> source;
        RuleComponentValue transform;
        const char* code;
        const char* message;
        RuleLoggerDetails extra;
    };
    const char* invalidEncoded = "The source text is not valid for the selected decoding operation.";
    const Case cases[] = {
        {"no source", std::nullopt, trim, "action_missing_parameter", nullptr, {}},
        {"empty text",
         test::customText(QString()),
         trim,
         "transform_text_invalid_source",
         "Text source is not configured.",
         {}},
        {"two fragments", two, trim, "transform_text_invalid_source", "Text source is not configured.", {}},
        {"no fragments",
         RuleComponentValue::array({}),
         RuleComponentValue::integer(1),
         "transform_text_invalid_source",
         "Text source is not configured.",
         {}},
        {"other case",
         test::customText(QStringLiteral("x")),
         RuleComponentValue::string(QStringLiteral("Trim")),
         "action_missing_parameter",
         nullptr,
         {}},
        {"not a string",
         test::customText(QStringLiteral("x")),
         RuleComponentValue::integer(1),
         "action_missing_parameter",
         nullptr,
         {}},
        {"line break",
         test::customText(QStringLiteral("aGk=\n")),
         RuleComponentValue::string(QStringLiteral("base64Decode")),
         "transform_text_invalid_encoded_text",
         invalidEncoded,
         {{QStringLiteral("transform"), V::string(QStringLiteral("base64Decode"))}}},
        {"not UTF-8",
         test::customText(QStringLiteral("/w==")),
         RuleComponentValue::string(QStringLiteral("base64Decode")),
         "transform_text_invalid_encoded_text",
         invalidEncoded,
         {{QStringLiteral("transform"), V::string(QStringLiteral("base64Decode"))}}},
        {"bad escape",
         test::customText(QStringLiteral("100%zz")),
         RuleComponentValue::string(QStringLiteral("urlDecode")),
         "transform_text_invalid_encoded_text",
         invalidEncoded,
         {{QStringLiteral("transform"), V::string(QStringLiteral("urlDecode"))}}},
        {"unknown variable",
         test::variableText("common.nothing-like-it"),
         trim,
         "transform_text_source_unavailable",
         "The selected text Variable is unavailable.",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::optional<test::ThrownError> thrown =
            test::runTask(test::codedErrorOf(handler.execute(context(c.source, c.transform))));
        ASSERT_TRUE(thrown);
        EXPECT_EQ(thrown->code, QString::fromUtf8(c.code));
        if (c.message == nullptr) {
            continue;
        }
        EXPECT_EQ(thrown->message, QString::fromUtf8(c.message));
        RuleLoggerDetails details = c.extra;
        details.insert_or_assign(QStringLiteral("operation"), V::string(QStringLiteral("transform_text")));
        details.insert_or_assign(QStringLiteral("verification"),
                                 V::string(QStringLiteral("output_not_produced")));
        details.insert_or_assign(QStringLiteral("errorCode"), V::string(QString::fromUtf8(c.code)));
        EXPECT_EQ(test::asLogged(thrown->details), details);
    }
}

TEST_F(TransformTextActionTest, AVariableNeedingARefusedPermissionFailsWithItsRequest) {
    RuleActionContext refused = context(test::variableText("common.focused-window-title"),
                                        RuleComponentValue::string(QStringLiteral("trim")));
    refused.permissions.unsatisfied = [](const QList<RuleSystemPermissionRequirement>& requirements) {
        QList<RuleSystemPermissionState> states;
        for (RuleSystemPermissionRequirement requirement : requirements) {
            states.append({requirement, RuleSystemPermissionStatus::denied});
        }
        return states;
    };
    const std::optional<test::ThrownError> thrown =
        test::runTask(test::codedErrorOf(handler.execute(refused)));
    ASSERT_TRUE(thrown);
    EXPECT_EQ(thrown->code, QStringLiteral("transform_text_permission_unavailable"));
    EXPECT_EQ(thrown->message, QStringLiteral("Allow Accessibility access."));
}

} // namespace
} // namespace mivo
