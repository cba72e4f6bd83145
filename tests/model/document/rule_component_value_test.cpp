#include "model/catalog/trigger_keys.h"
#include "model/document/rule_component_instance.h"
#include "model/document/rule_component_value.h"
#include "model/document/rule_document_limits.h"
#include "model/json/json_coding.h"
#include "model/json/json_writer.h"

#include <QJsonDocument>
#include <gtest/gtest.h>
#include <limits>

using namespace mivo;

namespace {

using Value = RuleComponentValue;

Value read(const char* json) { return Value::fromJson(QJsonDocument::fromJson(json).object()); }

QByteArray write(const Value& value) { return writeJson(value.toJson(), JsonLayout::Compact); }

Value roundTrip(const Value& value) {
    return Value::fromJson(QJsonDocument::fromJson(write(value)).object());
}

Value nestedArrays(int depth) {
    Value value = Value::integer(1);
    for (int i = 1; i < depth; ++i) {
        value = Value::array({value});
    }
    return value;
}

} // namespace

TEST(RuleComponentValueTest, EveryCaseRoundTripsThroughJson) {
    const QDateTime instant(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
    const Value values[] = {
        Value::application(
            {std::nullopt, QStringLiteral("org.gnome.Terminal"), QStringLiteral("/usr/share/x.desktop")}),
        Value::array({Value::dictionary({{"k", Value::array({Value::integer(1), Value::null()})}})}),
        Value::boolean(false),
        Value::integer(std::numeric_limits<qint64>::max()),
        Value::integer(9007199254740993LL),
        Value::number(0.1),
        Value::number(2),
        Value::string(QStringLiteral("a/b \"c\"")),
        Value::stringList({"", "x,y"}),
        Value::date(instant),
        Value::time(instant),
        Value::dictionary({{"x", Value::integer(1)}, {"y", Value::null()}}),
        Value::null(),
    };
    for (const Value& value : values) {
        const Value back = roundTrip(value);
        EXPECT_EQ(back, value) << write(value).toStdString();
        EXPECT_EQ(write(back), write(value));
    }
}

TEST(RuleComponentValueTest, WrittenFormKeepsTheTagAndOmitsWhatIsAbsent) {
    EXPECT_EQ(write(Value::null()), R"({"type":"null"})");
    EXPECT_EQ(write(Value::number(2)), R"({"type":"number","value":2})");
    EXPECT_EQ(write(Value::application({std::nullopt, std::nullopt, QStringLiteral("/p")})),
              R"({"type":"application","value":{"path":"\/p"}})");
    EXPECT_EQ(write(Value::date(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 600), Qt::UTC))),
              R"({"type":"date","value":"2024-01-02T03:04:05Z"})");
}

TEST(RuleComponentValueTest, ReadingFollowsTheTag) {
    EXPECT_EQ(read(R"({"type":"null","value":5})"), Value::null());
    EXPECT_EQ(read(R"({"type":"null"})"), Value::null());
    const Value two = read(R"({"type":"number","value":2})");
    ASSERT_NE(two.asNumber(), nullptr);
    EXPECT_EQ(*two.asNumber(), 2.0);
    EXPECT_EQ(write(two), R"({"type":"number","value":2})");
    EXPECT_EQ(read(R"({"type":"integer","value":2.0})"), Value::integer(2));
    const Value empty = read(R"({"type":"application","value":{},"extra":1})");
    EXPECT_EQ(empty, Value::application({}));
    EXPECT_TRUE(empty.isEmptyValue());
    EXPECT_EQ(read(R"({"type":"date","value":"2024-01-02T03:04:05.678+02:00"})"),
              Value::date(QDateTime(QDate(2024, 1, 2), QTime(1, 4, 5, 678), Qt::UTC)));
}

TEST(RuleComponentValueTest, MalformedValuesFailTheRead) {
    const char* cases[] = {
        R"({"type":"integer","value":2.5})",
        R"({"type":"integer","value":9223372036854775808})",
        R"({"type":"boolean","value":1})",
        R"({"type":"string"})",
        R"({"type":"string","value":null})",
        R"({"value":"x"})",
        R"({"type":"String","value":"x"})",
        R"({"type":"stringList","value":["a",1]})",
        R"({"type":"array","value":[{"type":"integer","value":"1"}]})",
        R"({"type":"dictionary","value":{"a":{"type":"nope"}}})",
        R"({"type":"application","value":{"name":3}})",
        R"({"type":"date","value":"yesterday"})",
    };
    for (const char* json : cases) {
        EXPECT_THROW(read(json), RuleDecodingError) << json;
    }
    try {
        read(
            R"({"type":"array","value":[{"type":"integer","value":1},{"type":"dictionary","value":{"k":{"type":"x"}}}]})");
        ADD_FAILURE();
    } catch (const RuleDecodingError& error) {
        EXPECT_EQ(error.path(), "value[1].value.k.type");
    }
}

TEST(RuleComponentValueTest, NestingIsBoundedInMemoryAndOnReading) {
    EXPECT_EQ(nestedArrays(kRuleMaximumValueLevels).depth(), kRuleMaximumValueLevels);
    EXPECT_THROW(Value::array({nestedArrays(kRuleMaximumValueLevels)}), RuleCodedError);
    EXPECT_THROW(Value::dictionary({{"k", nestedArrays(kRuleMaximumValueLevels)}}), RuleCodedError);

    QByteArray json = R"({"type":"integer","value":1})";
    for (int i = 1; i < kRuleMaximumValueLevels; ++i) {
        json = R"({"type":"array","value":[)" + json + "]}";
    }
    EXPECT_EQ(read(json), nestedArrays(kRuleMaximumValueLevels));
    json = R"({"type":"array","value":[)" + json + "]}";
    EXPECT_THROW(read(json), RuleDecodingError);
}

TEST(RuleComponentValueTest, NonFiniteNumbersAreRefused) {
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        try {
            Value::number(bad);
            ADD_FAILURE();
        } catch (const RuleCodedError& error) {
            EXPECT_EQ(error.code(), "non_finite_number");
        }
    }
}

TEST(RuleComponentValueTest, EqualityKeepsCasesApart) {
    const QDateTime instant(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
    EXPECT_NE(Value::integer(7), Value::number(7));
    EXPECT_NE(Value::date(instant), Value::time(instant));
    EXPECT_EQ(Value::date(instant), Value::date(instant.toOffsetFromUtc(3600)));
    EXPECT_EQ(Value::number(0.0), Value::number(-0.0));
    EXPECT_NE(Value::array({Value::integer(1), Value::integer(2)}),
              Value::array({Value::integer(2), Value::integer(1)}));
    EXPECT_EQ(Value::dictionary({{"a", Value::null()}}), Value::dictionary({{"a", Value::null()}}));
    EXPECT_NE(Value::dictionary({{"a", Value::null()}}), Value::dictionary({{"b", Value::null()}}));
    EXPECT_NE(Value::string("a"), Value::string("A"));
}

TEST(RuleComponentValueTest, MatchesIntegerValueAndEmptiness) {
    for (const Value& value : {Value::integer(7), Value::number(7.0)}) {
        EXPECT_TRUE(value.matches(RuleValueType::integer));
        EXPECT_TRUE(value.matches(RuleValueType::number));
        EXPECT_FALSE(value.matches(RuleValueType::string));
        EXPECT_EQ(value.integerValue(), 7);
    }
    EXPECT_TRUE(Value::stringList({}).matches(RuleValueType::stringList));
    EXPECT_FALSE(Value::date({}).matches(RuleValueType::time));
    for (RuleValueType type : allRuleValueTypes()) {
        EXPECT_FALSE(Value::null().matches(type));
    }
    EXPECT_EQ(Value::number(3.5).integerValue(), std::nullopt);
    EXPECT_EQ(Value::number(-3.0).integerValue(), -3);
    EXPECT_EQ(Value::integer(std::numeric_limits<qint64>::max()).integerValue(), std::nullopt);
    EXPECT_EQ(Value::integer(std::numeric_limits<qint64>::min()).integerValue(),
              std::numeric_limits<qint64>::min());
    EXPECT_EQ(Value::string("3").integerValue(), std::nullopt);

    const struct {
        Value value;
        bool empty;
    } cases[] = {
        {Value::string(" \n\t"), true},
        {Value::string(" a "), false},
        {Value::stringList({"  ", "\n"}), true},
        {Value::stringList({}), true},
        {Value::stringList({"", "a"}), false},
        {Value::array({Value::null()}), false},
        {Value::array({}), true},
        {Value::dictionary({}), true},
        {Value::application({QStringLiteral(" "), std::nullopt, std::nullopt}), true},
        {Value::application(
             {std::nullopt, RuleApplicationReference::anyApplicationBundleIdentifier(), std::nullopt}),
         false},
        {Value::null(), true},
        {Value::boolean(false), false},
        {Value::integer(0), false},
        {Value::date({}), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.isEmptyValue(), c.empty) << write(c.value).toStdString();
    }
}

TEST(RuleComponentValueTest, RuleValueTypeNames) {
    QStringList names;
    for (RuleValueType type : allRuleValueTypes()) {
        names << rawName(type);
        EXPECT_EQ(ruleValueTypeFromRawName(rawName(type)), type);
    }
    EXPECT_EQ(names.join(','),
              "application,array,boolean,integer,number,string,stringList,date,time,dictionary");
    EXPECT_EQ(ruleValueTypeFromRawName("null"), std::nullopt);
    EXPECT_THROW(ruleValueTypeFromJson(QJsonValue("Integer")), RuleDecodingError);
}

TEST(RuleComponentKeyTest, RetiredKeysMapOnReadingOnly) {
    const struct {
        const char* stored;
        const char* current;
    } cases[] = {
        {"action.desktop.toggle", "action.desktop.toggle-showing-desktop"},
        {"action.desktop.toggle-showing-desktop", "action.desktop.toggle-showing-desktop"},
        {"trigger.application-window.window-focus-changed", TriggerKeys::focusedWindowChanged.data()},
        {"trigger.application-window.window-focus-changed.windowTitle",
         "trigger.application-window.focused-window-changed.windowTitle"},
        {"trigger.application-window.window-focus-changedX",
         "trigger.application-window.window-focus-changedX"},
        {"action.integration.safari.select-next-window", "action.integration.safari.switch-next-window"},
        {"action.integration.safari.select-previous-window",
         "action.integration.safari.switch-previous-window"},
        {"Action.desktop.toggle", "Action.desktop.toggle"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RuleComponentKey::fromJson(QJsonValue(c.stored)).rawValue(), c.current) << c.stored;
    }
    EXPECT_EQ(RuleComponentKey("action.desktop.toggle").rawValue(), "action.desktop.toggle");
    EXPECT_EQ(qHash(RuleComponentKey("a.b")), qHash(RuleComponentKey("a.b")));
}

TEST(RuleComponentInstanceTest, ReadsMapsKeysCompletesAndComparesByEveryField) {
    const QByteArray json = R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","key":"action.desktop.toggle",
        "configuration":{"values":{"n":{"type":"integer","value":1}},"other":1},"extra":true})";
    int completed = 0;
    const RuleComponentInstance instance = RuleComponentInstance::fromJson(
        QJsonDocument::fromJson(json).object(), [&](RuleComponentInstance& read) {
            ++completed;
            read.configuration.values.emplace("filled", Value::boolean(true));
        });
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(instance.key.rawValue(), "action.desktop.toggle-showing-desktop");
    EXPECT_EQ(instance.configuration.values.size(), 2u);
    EXPECT_EQ(writeJson(instance.toJson(), JsonLayout::Compact),
              QByteArray(R"({"configuration":{"values":{"filled":{"type":"boolean","value":true},)"
                         R"("n":{"type":"integer","value":1}}},"id":"0F8FAD5B-D9CB-469F-A165-70867728950E",)"
                         R"("key":"action.desktop.toggle-showing-desktop"})"));

    RuleComponentInstance other = instance;
    other.id = QUuid::createUuid();
    EXPECT_NE(other, instance);
    other = instance;
    other.configuration.values["n"] = Value::number(1);
    EXPECT_NE(other, instance);

    for (const char* bad : {R"({"key":"k","configuration":{"values":{}}})",
                            R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","configuration":{"values":{}}})",
                            R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","key":"k"})",
                            R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","key":"k","configuration":{}})",
                            R"({"id":"nope","key":"k","configuration":{"values":{}}})"}) {
        EXPECT_THROW(RuleComponentInstance::fromJson(QJsonDocument::fromJson(bad).object()),
                     RuleDecodingError)
            << bad;
    }
}
