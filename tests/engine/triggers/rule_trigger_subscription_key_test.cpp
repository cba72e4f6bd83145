#include "engine/configuration/rule_typed_configuration.h"
#include "engine/triggers/rule_trigger_reconcile_failure.h"
#include "engine/triggers/rule_trigger_subscription_key.h"
#include "model/catalog/trigger_keys.h"
#include "trigger_test_catalog.h"

#include <gtest/gtest.h>

namespace mivo {
using namespace Qt::StringLiterals;
namespace {

using Dictionary = RuleComponentValue::Dictionary;
using V = RuleComponentValue;

V text(const char* s) { return V::string(QString::fromUtf8(s)); }

class RuleTriggerSubscriptionKeyTest : public ::testing::Test {
protected:
    RuleTriggerSubscriptionKey keyOf(const char* componentKey, Dictionary values) {
        return RuleTriggerSubscriptionKey::make(
            test::TriggerTestCatalog::instance(QString::fromLatin1(componentKey), std::move(values)),
            fixture.catalog);
    }

    test::TriggerTestCatalog fixture;
};

TEST_F(RuleTriggerSubscriptionKeyTest, SignaturesAndWhatTheyReadBackAs) {
    const V level = V::dictionary({{"below", V::integer(20)}, {"mode", text("Level")}});
    struct Case {
        const char* componentKey;
        Dictionary values;
        QString signature;
        Dictionary readBack;
    };
    const std::vector<Case> cases = {
        {"trigger.test.xw",
         {{"x", text("k")}, {"w", V::stringList({"shift", "command"})}},
         "w=sl:command,shift&x=s:k",
         {{"x", text("k")}, {"w", V::stringList({"command", "shift"})}}},
        {"trigger.test.xw",
         {{"x", text("K")}, {"w", V::stringList({"Shift", "Command"})}},
         "w=sl:Command,Shift&x=s:K",
         {{"x", text("k")}, {"w", V::stringList({"command", "shift"})}}},
        {"trigger.test.filter",
         {{"filter", level}},
         "filter=dict:{below=i:20&mode=s:Level}",
         {{"filter", V::dictionary({{"below", V::integer(20)}, {"mode", text("level")}})}}},
        {"trigger.test.number", {{"n", V::integer(2)}}, "n=i:2", {{"n", V::integer(2)}}},
        {"trigger.test.number", {{"n", V::number(2)}}, "n=n:2.0", {{"n", V::number(2)}}},
        {"trigger.test.xw", {{"x", text("a&b")}}, "x=s:a\\&b", {{"x", text("a&b")}}},
        {"trigger.test.xw", {{"x", text("a=b}c")}}, "x=s:a\\=b\\}c", {{"x", text("a=b}c")}}},
        {"trigger.test.xw", {{"x", V::null()}, {"undeclared", text("y")}}, "x=null", {{"x", V::null()}}},
        {"trigger.test.xw", {}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signature.toStdString());
        const auto key = keyOf(c.componentKey, c.values);
        EXPECT_EQ(key.componentKey.rawValue(), QString::fromLatin1(c.componentKey));
        EXPECT_EQ(key.signature, c.signature);
        EXPECT_EQ(key.configuredParameters(fixture.clock.now()), c.readBack);
    }
}

TEST_F(RuleTriggerSubscriptionKeyTest, TextsThatDifferInCaseGiveDifferentKeys) {
    const auto upper = keyOf(TriggerKeys::inputFolderContentsChanged.data(), {{"folder", text("/tmp/Box")}});
    const auto lower = keyOf(TriggerKeys::inputFolderContentsChanged.data(), {{"folder", text("/tmp/box")}});
    EXPECT_NE(upper, lower);
    EXPECT_EQ(upper.signature, QStringLiteral("folder:/tmp/Box\u001Fchange:added"));
    EXPECT_NE(keyOf("trigger.test.xw", {{"x", text("K")}}), keyOf("trigger.test.xw", {{"x", text("k")}}));
}

TEST_F(RuleTriggerSubscriptionKeyTest, TypedTextKeysHaveTheirOwnForm) {
    const auto key = keyOf(TriggerKeys::inputTextTyped.data(),
                           {{"strings", text("Hello")}, {"matchCase", text("ignore")}});
    EXPECT_EQ(key.signature, u"target:SGVsbG8=&match-case:ignore");
    EXPECT_TRUE(key.configuredParameters(fixture.clock.now()).empty());
}

TEST_F(RuleTriggerSubscriptionKeyTest, FailuresOfMakingAKey) {
    const auto failureOf = [&](const char* componentKey, Dictionary values) -> QString {
        try {
            keyOf(componentKey, std::move(values));
        } catch (const RuleCodedError& error) {
            return error.code() + u' ' + error.message();
        }
        return QStringLiteral("no failure");
    };
    EXPECT_EQ(failureOf("trigger.test.unknown", {}),
              u"trigger_definition_unavailable The trigger definition is unavailable.");
    EXPECT_EQ(failureOf("trigger.test.retired", {}),
              u"trigger_definition_unavailable The trigger definition is unavailable.");
    EXPECT_EQ(failureOf("action.control.delay", {}),
              u"trigger_definition_unavailable The trigger definition is unavailable.");
    EXPECT_EQ(failureOf("trigger.test.number", {{"n", text("2")}}),
              u"configuration_type_invalid Invalid configuration type for n, expected number");
    EXPECT_EQ(failureOf(TriggerKeys::inputTextTyped.data(),
                        {{"strings", text("hi")}, {"matchCase", text("IGNORE")}}),
              u"trigger_configuration_invalid The typed-string case mode is unsupported.");
}

TEST_F(RuleTriggerSubscriptionKeyTest, DecodingTokens) {
    const QDateTime now = fixture.clock.now();
    struct Case {
        const char* token;
        std::optional<V> value;
    };
    const std::vector<Case> cases = {
        {"i:12x", std::nullopt},
        {"i:", std::nullopt},
        {"i:-12", V::integer(-12)},
        {"i:99999999999999999999", std::nullopt},
        {"n:abc", std::nullopt},
        {"n: 1", std::nullopt},
        {"n:2.5", V::number(2.5)},
        {"b:TRUE", V::boolean(false)},
        {"b:true", V::boolean(true)},
        {"sl: a , ,b", V::stringList({"a", "b"})},
        {"sl:", V::stringList({})},
        {"sl:\\0,x\\,y", V::stringList({"x,y"})},
        {"t:8:30", std::nullopt},
        {"null", V::null()},
        {"arr:[i:1]", std::nullopt},
        {"com.example|\\0|Example", std::nullopt},
        {"d:0.0", V::date(QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        EXPECT_EQ(decodedSignatureToken(QString::fromUtf8(c.token), now), c.value);
    }
    const auto time = decodedSignatureToken(QStringLiteral("t:08:30:00"), now);
    ASSERT_TRUE(time && time->asTime());
    EXPECT_EQ(time->asTime()->toLocalTime().time(), QTime(8, 30));
    EXPECT_EQ(time->asTime()->toLocalTime().date(), now.toLocalTime().date());
}

TEST_F(RuleTriggerSubscriptionKeyTest, DecodingSkipsMalformedPartsAndLaterIdsWin) {
    const RuleTriggerSubscriptionKey key{RuleComponentKey(QStringLiteral("trigger.test.xw")),
                                         QStringLiteral("a=i:1&noequals&=i:2&b=&a=i:3&c\\=d=s:e")};
    EXPECT_EQ(key.configuredParameters({}), (Dictionary{{"a", V::integer(3)}, {"c=d", text("e")}}));
}

TEST_F(RuleTriggerSubscriptionKeyTest, TypedReaders) {
    const RuleTriggerSubscriptionKey key{
        RuleComponentKey(QStringLiteral("trigger.test.any")),
        QStringLiteral("key=s:F5&level=dict:{below=i:20}&types=sl:Text,Image&when=t:08:00:00")};
    EXPECT_EQ(key.hotkeyParameter(QStringLiteral("key")), u"f5");
    EXPECT_EQ(key.hotkeyParameter(QStringLiteral("level")), std::nullopt);
    EXPECT_EQ(key.batteryParameter(QStringLiteral("level")), (Dictionary{{"below", V::integer(20)}}));
    EXPECT_EQ(key.clipboardParameter(QStringLiteral("types")), (QStringList{"text", "image"}));
    EXPECT_EQ(key.clipboardParameter(QStringLiteral("key")), QStringList());
}

} // namespace
} // namespace mivo
