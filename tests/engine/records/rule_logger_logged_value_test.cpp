#include "engine/records/rule_logger_logged_value.h"
#include "logged_value_printer.h"
#include "model/document/rule_component_value.h"
#include "model/json/json_coding.h"
#include "model/scoped_time_zone.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <limits>

using namespace mivo;

namespace {

using Value = RuleLoggerLoggedValue;

Value readLiteral(const QByteArray& text) {
    return Value::fromJson(QJsonDocument::fromJson("[" + text + "]").array().at(0));
}

struct TextDescription {
    qint64 length;
    qint64 utf8ByteLength;
    bool whitespace;
    bool lineBreak;
    bool nonASCII;
    bool precomposed;
};

Value description(const TextDescription& d) {
    return Value::object({
        {"type", Value::string("string")},
        {"length", Value::integer(d.length)},
        {"utf8ByteLength", Value::integer(d.utf8ByteLength)},
        {"containsWhitespace", Value::boolean(d.whitespace)},
        {"containsLineBreak", Value::boolean(d.lineBreak)},
        {"containsNonASCII", Value::boolean(d.nonASCII)},
        {"usesCanonicalPrecomposition", Value::boolean(d.precomposed)},
        {"redacted", Value::boolean(true)},
    });
}

} // namespace

TEST(RuleLoggerLoggedValueTest, ReadsEachJsonKindInTheSpecifiedOrder) {
    const struct {
        QByteArray json;
        Value expected;
    } cases[] = {
        {"null", Value::null()},
        {"true", Value::boolean(true)},
        {"7", Value::integer(7)},
        {"2.0", Value::integer(2)},
        {"1e3", Value::integer(1000)},
        {"-0.0", Value::integer(0)},
        {"9223372036854775807", Value::integer(std::numeric_limits<qint64>::max())},
        {"9223372036854775808", Value::number(9223372036854775808.0)},
        {"2.5", Value::number(2.5)},
        {R"("a/b")", Value::string("a/b")},
        {R"({"b":[1,"x",null],"a":{}})",
         Value::object({{"a", Value::object({})},
                        {"b", Value::array({Value::integer(1), Value::string("x"), Value::null()})}})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readLiteral(c.json), c.expected) << c.json.toStdString();
        EXPECT_EQ(Value::fromJson(c.expected.toJson()), c.expected) << c.json.toStdString();
    }
    try {
        Value::fromJson(QJsonValue(QJsonValue::Undefined));
        FAIL() << "an undefined value was read";
    } catch (const RuleDecodingError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Unsupported logged value."));
    }
}

TEST(RuleLoggerLoggedValueTest, EqualityKeepsCasesApartAndNaNEqualsNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(Value::integer(1), Value::number(1.0));
    EXPECT_NE(Value::number(nan), Value::number(nan));
    EXPECT_NE(Value::array({Value::number(nan)}), Value::array({Value::number(nan)}));
    EXPECT_EQ(Value::null(), Value());
    EXPECT_NE(Value::object({{"a", Value::null()}}), Value::object({}));
}

TEST(RuleLoggerLoggedValueTest, RedactedTextsDescribeLengthsAndCharacterClasses) {
    const QString precomposed = QString::fromUtf8("caf\u00e9s\n");
    const struct {
        QString text;
        TextDescription expected;
    } cases[] = {
        {QString(), {0, 0, false, false, false, true}},
        {QStringLiteral("plain"), {5, 5, false, false, false, true}},
        {precomposed, {6, 7, true, true, true, true}},
        {precomposed.normalized(QString::NormalizationForm_D), {6, 8, true, true, true, false}},
        {QStringLiteral("\r\n"), {1, 2, true, true, false, true}},
        {QString::fromUtf8("\U0001F600 ok"), {4, 7, true, false, true, true}},
        {QString::fromUtf8("\u2028"), {1, 3, true, true, true, true}},
        {QString::fromUtf8("a\u00a0b"), {3, 4, true, false, true, true}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Value::redactedText(c.text), description(c.expected)) << c.text.toStdString();
    }
}

TEST(RuleLoggerLoggedValueTest, PlainAndRedactedConversionsOfConfiguredValues) {
    test::ScopedTimeZone zone("UTC-2");
    const QDateTime instant(QDate(2025, 3, 14), QTime(8, 26, 53, 589), QTimeZone::utc());
    const RuleComponentValue texts = RuleComponentValue::stringList({"a", "b"});
    const RuleComponentValue dictionary =
        RuleComponentValue::dictionary({{"x", RuleComponentValue::string("s")},
                                        {"y", RuleComponentValue::string("t")},
                                        {"z", RuleComponentValue::integer(3)}});
    const RuleComponentValue application = RuleComponentValue::application(
        {.name = "Terminal", .bundleIdentifier = "", .path = "/usr/share/applications/terminal.desktop"});
    const struct {
        RuleComponentValue value;
        Value plain;
        Value redacted;
    } cases[] = {
        {application, Value::object({{"appName", Value::string("Terminal")}}),
         Value::object({{"appName", Value::string("Terminal")}})},
        {RuleComponentValue::application({}), Value::object({}), Value::object({})},
        {RuleComponentValue::integer(4), Value::integer(4), Value::integer(4)},
        {RuleComponentValue::number(0.5), Value::number(0.5), Value::number(0.5)},
        {RuleComponentValue::date(instant), Value::string("2025-03-14T08:26:53.589Z"),
         Value::string("2025-03-14T08:26:53.589Z")},
        {RuleComponentValue::time(instant), Value::string("10:26:53"), Value::string("10:26:53")},
        {texts, Value::array({Value::string("a"), Value::string("b")}),
         Value::object({{"type", Value::string("string-list")}, {"count", Value::integer(2)}})},
        {RuleComponentValue::array({texts}),
         Value::array({Value::array({Value::string("a"), Value::string("b")})}),
         Value::object({{"type", Value::string("array")}, {"count", Value::integer(1)}})},
        {dictionary,
         Value::object({{"x", Value::string("s")}, {"y", Value::string("t")}, {"z", Value::integer(3)}}),
         Value::object({{"type", Value::string("dictionary")}, {"count", Value::integer(3)}})},
        {RuleComponentValue::string("hi"), Value::string("hi"),
         description({2, 2, false, false, false, true})},
        {RuleComponentValue::null(), Value::null(), Value::null()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Value::make(c.value), c.plain) << c.value.typeName().toStdString();
        EXPECT_EQ(Value::redacted(c.value), c.redacted) << c.value.typeName().toStdString();
    }
}

TEST(RuleLoggerLoggedValueTest, ApiLogLinesAccumulateAndReplaceOtherCases) {
    RuleLoggerDetails details;
    appendAPILogLine("open", "ok", details);
    appendAPILogLine("read", "3 bytes", details);
    EXPECT_EQ(details.at("apiLog"), Value::string("open: ok\nread: 3 bytes"));

    details["apiLog"] = Value::integer(4);
    appendAPILogLine("close", "done", details);
    EXPECT_EQ(details.at("apiLog"), Value::string("close: done"));
}
