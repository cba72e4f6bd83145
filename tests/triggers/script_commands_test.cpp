#include "model/catalog/trigger_keys.h"
#include "platform/script_command_listener.h"
#include "triggers/script_commands.h"

#include <gtest/gtest.h>

namespace mivo::test {
namespace {

QJsonValue parsed(const char* text) {
    const auto reading = readScriptCommandPayload(QString::fromUtf8(text));
    EXPECT_TRUE(reading.value) << text << ": " << reading.refusal.toStdString();
    return reading.value.value_or(QJsonValue());
}

TEST(ScriptCommandValues, FollowTheValueRules) {
    using D = RuleComponentValue::Dictionary;
    const struct {
        const char* json;
        RuleComponentValue expected;
    } cases[] = {
        {"2.5", RuleComponentValue::number(2.5)},
        {"3", RuleComponentValue::integer(3)},
        {"3.0", RuleComponentValue::integer(3)},
        {"-0.5", RuleComponentValue::number(-0.5)},
        {"9007199254740993", RuleComponentValue::integer(9007199254740993LL)},
        {"1e300", RuleComponentValue::number(1e300)},
        {"true", RuleComponentValue::boolean(true)},
        {"null", RuleComponentValue::null()},
        {"\"x\"", RuleComponentValue::string(QStringLiteral("x"))},
        {"[1, \"x\", 2.5, 3.0, true, null, [1], {\"a\":1}]",
         RuleComponentValue::stringList({"1", "x", "2.5", "3", "true", "null", "[1]", "{\"a\":1}"})},
        {"{\"inner\": {\"n\": 4.0, \"t\": \"y\"}}",
         RuleComponentValue::dictionary(
             D{{"inner", RuleComponentValue::dictionary(D{{"n", RuleComponentValue::integer(4)},
                                                          {"t", RuleComponentValue::string("y")}})}})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scriptCommandValue(parsed(c.json)), c.expected) << c.json;
    }
}

TEST(ScriptCommandInvocation, TakesRecordsOnlyAndKeepsParameterAndCaller) {
    const struct {
        const char* payload;
        std::size_t entries;
    } cases[] = {{"", 0}, {"[1, 2]", 0}, {"5", 0}, {"\"text\"", 0}, {"{}", 0}, {"{\"a\": 1, \"b\": [2]}", 2}};
    for (const auto& c : cases) {
        const auto reading =
            readScriptCommand(QStringLiteral("python"), QStringLiteral("5"), QString::fromUtf8(c.payload));
        ASSERT_TRUE(reading.command) << c.payload;
        ScriptCommand command = *reading.command;
        command.callerProcessID = 42;
        const auto invocation = scriptTriggerInvocation(command);
        EXPECT_EQ(invocation.componentKey.rawValue(), TriggerKeys::scriptPython);
        EXPECT_EQ(invocation.parameter, QStringLiteral("5"));
        EXPECT_EQ(invocation.payload.size(), c.entries) << c.payload;
        EXPECT_EQ(invocation.callerProcessID, 42);
    }
}

TEST(ScriptCommandReading, RefusesWhatIsPastTheBoundsOrNoJson) {
    const auto nested = [](int levels) {
        QString text;
        for (int i = 0; i < levels; ++i) {
            text += QStringLiteral("{\"a\":");
        }
        text += QStringLiteral("1");
        text += QString(levels, u'}');
        return text;
    };
    const QString filler = QStringLiteral("{\"a\":\"%1\"}");
    const struct {
        QString kind;
        QString payload;
        bool accepted;
        QString parameter = {};
    } cases[] = {
        {"shell", nested(8), true},
        {"shell", nested(9), false},
        {"shell", QStringLiteral("[[[[[[[[1]]]]]]]]"), true},
        {"shell", QStringLiteral("[[[[[[[[[1]]]]]]]]]"), false},
        {"shell", filler.arg(QString(64 * 1024 - 8, u'x')), true},
        {"shell", filler.arg(QString(64 * 1024 - 7, u'x')), false},
        {"shell", QStringLiteral("{\"a\": 1"), false},
        {"shell", QStringLiteral("1] , [2"), false},
        {"shell", QStringLiteral("1, 2"), false},
        {"apple-script", QString(), true},
        {"Shell", QString(), false},
        {"ruby", QString(), false},
        // The parameter, in UTF-8 bytes.
        {"shell", QString(), true, QString(64 * 1024, u'x')},
        {"shell", QString(), false, QString(64 * 1024 + 1, u'x')},
        {"shell", QString(), true, QString(32 * 1024, QChar(0x00e9))},
        {"shell", QString(), false, QString(32 * 1024, QChar(0x00e9)) + u'x'},
        {"shell", QString(), false, QString(60 * 1024 * 1024, u'x')},
    };
    for (const auto& c : cases) {
        const auto reading = readScriptCommand(c.kind, c.parameter, c.payload);
        EXPECT_EQ(reading.command.has_value(), c.accepted)
            << c.kind.toStdString() << " " << c.payload.left(40).toStdString() << " parameter of "
            << c.parameter.size();
        EXPECT_EQ(reading.refusal.isEmpty(), c.accepted);
    }
    EXPECT_EQ(readScriptCommand("shell", QString(64 * 1024 + 1, u'x'), QString()).refusal,
              "The parameter is larger than 64 KiB.");
}

TEST(OpenUrlsLimits, SixteenLinksOfEightKiBAtMost) {
    EXPECT_FALSE(openUrlsRefusal({}));
    EXPECT_FALSE(openUrlsRefusal(QStringList(16, QString(8 * 1024, u'a'))));
    EXPECT_TRUE(openUrlsRefusal(QStringList(17, QStringLiteral("mivo://x"))));
    EXPECT_TRUE(openUrlsRefusal({QString(8 * 1024 + 1, u'a')}));
    // Bytes count, not characters.
    EXPECT_TRUE(openUrlsRefusal({QString(4 * 1024 + 1, QChar(0x00e9))}));
}

TEST(OpenUrlsLimits, SixtyFourLinksWaitAtMost) {
    const QStringList one{QStringLiteral("mivo://x")};
    EXPECT_FALSE(openUrlsRefusal(QStringList(16, one[0]), 48));
    EXPECT_TRUE(openUrlsRefusal(QStringList(16, one[0]), 49));
    EXPECT_FALSE(openUrlsRefusal(one, 63));
    EXPECT_EQ(openUrlsRefusal(one, 64),
              "64 links are waiting to be opened already, and at most 64 can wait; try again once Mivo "
              "has taken them up.");
    // Asking for the window alone adds nothing that waits.
    EXPECT_FALSE(openUrlsRefusal({}, 64));
}

} // namespace
} // namespace mivo::test
