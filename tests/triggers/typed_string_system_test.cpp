#include "platform/linux/x11_keyboard_monitor.h"
#include "platform/linux/xtest_input_injector.h"
#include "support/process_lines.h"
#include "triggers/script_trigger_engine_fixture.h"
#include "triggers/typed_string_trigger_provider.h"

#include <QProcess>
#include <memory>

namespace mivo::test {
namespace {

/// The engine on the X11 keyboard monitor and the XTest injector; keys come from xdotool,
/// through the X server like a keyboard's, into a real focused line edit.
class TypedStringSystemTest : public ScriptTriggerEngineFixture {
protected:
    TypedStringSystemTest() {
        platform.keyboardMonitor = keyboard.get();
        platform.input = input.get();
        engine = makeEngine({recorder}, makeTriggerProviders({platform, dispatcher, *commonVariables}));
    }

    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "no X display";
        }
    }

    void TearDown() override {
        ScriptTriggerEngineFixture::TearDown();
        engine.reset(); // its provider stops the watch before the monitor goes
    }

    static AutomationRule typedStringRule(const QString& target) {
        AutomationRule rule = ruleOf({nodeOf(RuleNodeKind::action, {instanceOf(kStepKey)})}, target);
        rule.ruleData.instances = {
            instanceOf(TypedStringTriggerProvider::key(),
                       {{QStringLiteral("strings"), RuleComponentValue::string(target)},
                        {QStringLiteral("matchCase"), RuleComponentValue::string(QStringLiteral("exact"))}})};
        return rule;
    }

    static void xdotool(const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("xdotool"), arguments);
        ASSERT_TRUE(process.waitForFinished(10000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }

    std::unique_ptr<X11KeyboardMonitor> keyboard = std::make_unique<X11KeyboardMonitor>();
    std::unique_ptr<XTestInputInjector> input = std::make_unique<XTestInputInjector>();
};

TEST_F(TypedStringSystemTest, TypingTheTargetRunsTheRuleAndErasesIt) {
    const AutomationRule rule = typedStringRule(QStringLiteral("abc"));
    arm({rule});
    ASSERT_TRUE(engine->runtime().statuses().value(rule.id).isListening)
        << engine->runtime().statuses().value(rule.id).lastErrorCode.value_or(QString()).toStdString();

    QProcess target;
    target.start(QStringLiteral(MIVO_TYPING_TARGET), {});
    ASSERT_TRUE(target.waitForStarted());
    ASSERT_TRUE(waitForLine(target, [](const QString& line) { return line == u"ready"; }));

    xdotool({QStringLiteral("type"), QStringLiteral("xabc")});
    const auto runs = runsAfter(1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].ruleID, rule.id);
    const RuleComponentValue typed =
        runs[0].event.payload.values.at(QStringLiteral("trigger.input.text-typed.typedString"));
    ASSERT_TRUE(typed.asString());
    EXPECT_TRUE(typed.asString()->endsWith(u"abc")) << typed.asString()->toStdString();

    QString last;
    waitForLine(
        target, [&](const QString&) { return last == u"x"; }, &last);
    target.write("close\n");
    waitForLine(
        target, [](const QString&) { return false; }, &last);
    target.waitForFinished(5000);
    EXPECT_EQ(last.toStdString(), "x");

    // A click into the field between "ab" and "c" ends the typing.
    target.start(QStringLiteral(MIVO_TYPING_TARGET), {});
    ASSERT_TRUE(target.waitForStarted());
    ASSERT_TRUE(waitForLine(target, [](const QString& line) { return line == u"ready"; }));
    xdotool({QStringLiteral("type"), QStringLiteral("ab")});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    xdotool({QStringLiteral("type"), QStringLiteral("c")});
    EXPECT_TRUE(runsAfter(0).empty());
    target.write("close\n");
    target.waitForFinished(5000);
}

} // namespace
} // namespace mivo::test
