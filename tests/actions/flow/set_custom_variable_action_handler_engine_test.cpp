#include "actions/flow/set_custom_variable_action_handler.h"
#include "flow_action_test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using V = RuleLoggerLoggedValue;

class SetCustomVariableActionTest : public ::testing::Test {
protected:
    SimulatedClock clock;
    RuleComponentCatalog catalog{
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all()).definitions(),
        clock};
    SetCustomVariableActionHandler handler;
    test::CommonValues common =
        std::make_shared<QHash<QString, RuleComponentValue>>(QHash<QString, RuleComponentValue>{
            {QStringLiteral("common.clipboard-text"), RuleComponentValue::string(QStringLiteral("world"))},
            {QStringLiteral("common.battery-level"), RuleComponentValue::integer(40)}});
    const QUuid instance = QUuid::fromString(QStringLiteral("{ABCDEF01-2345-4678-9ABC-DEF012345678}"));
    const QString outputKey =
        QStringLiteral("action.set-custom-variable.abcdef01-2345-4678-9abc-def012345678.value");

    RuleActionContext context(const char* type, std::optional<RuleComponentValue> payload) {
        RuleComponentValue::Dictionary value;
        if (payload) {
            value.emplace(QStringLiteral("payload"), *payload);
        }
        return test::flowContext(
            catalog, "action.variable.set-custom",
            {{QStringLiteral("name"), RuleComponentValue::string(QStringLiteral("Greeting"))},
             {QStringLiteral("type"), RuleComponentValue::string(QString::fromUtf8(type))},
             {QStringLiteral("value"), RuleComponentValue::dictionary(std::move(value))}},
            common, instance);
    }
};

TEST_F(SetCustomVariableActionTest, EachTypeStoresItsValueUnderTheInstancesLowerCaseKey) {
    QTemporaryDir folder;
    const QString image = QDir(folder.path()).filePath(QStringLiteral("photo.png"));
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, QTimeZone::utc());
    RuleApplicationReference editor;
    editor.bundleIdentifier = QStringLiteral("org.gnome.TextEditor");
    const RuleComponentValue text =
        RuleTextComposition{
            {RuleTextFragment{RuleTextFragmentSource::customText, QStringLiteral("Hello, "), std::nullopt},
             RuleTextFragment{
                 RuleTextFragmentSource::variable, {}, test::commonReference("common.clipboard-text")}}}
            .componentValue();
    struct Case {
        const char* type;
        RuleComponentValue payload;
        RuleComponentValue stored;
    };
    const Case cases[] = {
        {"text", text, RuleComponentValue::string(QStringLiteral("Hello, world"))},
        {"number", RuleComponentValue::number(2.5), RuleComponentValue::number(2.5)},
        {"number", test::sourcedVariable(test::commonReference("common.battery-level")),
         RuleComponentValue::number(40)},
        {"boolean",
         RuleComponentValue::dictionary(
             {{QStringLiteral("source"), RuleComponentValue::string(QStringLiteral("boolean"))},
              {QStringLiteral("boolean"), RuleComponentValue::boolean(true)}}),
         RuleComponentValue::boolean(true)},
        {"date", RuleComponentValue::date(moment), RuleComponentValue::date(moment)},
        {"time", RuleComponentValue::time(moment), RuleComponentValue::time(moment)},
        {"application", RuleComponentValue::application(editor), RuleComponentValue::application(editor)},
        {"image",
         RuleComponentValue::dictionary(
             {{QStringLiteral("source"), RuleComponentValue::string(QStringLiteral("image"))},
              {QStringLiteral("path"), RuleComponentValue::string(image)}}),
         RuleComponentValue::string(image)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const RuleActionExecutionResult result = test::runTask(handler.execute(context(c.type, c.payload)));
        EXPECT_EQ(result.outputs, (RuleComponentValue::Dictionary{{outputKey, c.stored}}));
        EXPECT_EQ(
            test::asLogged(result.logDetails),
            (RuleLoggerDetails{
                {QStringLiteral("operation"), V::string(QStringLiteral("set_custom_variable"))},
                {QStringLiteral("type"), V::string(QString::fromUtf8(c.type))},
                {QStringLiteral("verification"), V::string(QStringLiteral("value_stored_for_execution"))}}));
        EXPECT_EQ(result.outcome, RuleActionOutcome::succeeded({QStringLiteral("custom_variable_set"), {}}));
    }
}

TEST_F(SetCustomVariableActionTest, APayloadThatDoesNotFitItsTypeIsAMissingValue) {
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, QTimeZone::utc());
    struct Case {
        const char* type;
        std::optional<RuleComponentValue> payload;
        const char* code;
    };
    const Case cases[] = {
        {"text", RuleComponentValue::array({}), "action_missing_parameter"},
        {"text", test::customText(QString()), "action_missing_parameter"},
        {"number", RuleComponentValue::string(QStringLiteral("3")), "action_missing_parameter"},
        {"date", RuleComponentValue::time(moment), "action_missing_parameter"},
        {"time", RuleComponentValue::date(moment), "action_missing_parameter"},
        {"application", RuleComponentValue::application({}), "action_missing_parameter"},
        {"colour", RuleComponentValue::string(QStringLiteral("red")), "action_missing_parameter"},
        {"text", std::nullopt, "action_missing_parameter"},
        {"boolean", test::sourcedVariable(test::commonReference("common.clipboard-text")),
         "action_invalid_output"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const std::optional<test::ThrownError> thrown =
            test::runTask(test::codedErrorOf(handler.execute(context(c.type, c.payload))));
        ASSERT_TRUE(thrown);
        EXPECT_EQ(thrown->code, QString::fromUtf8(c.code));
    }
}

} // namespace
} // namespace mivo
