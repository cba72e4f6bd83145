#include "model/configurations/rule_window_target.h"
#include "model/test_values.h"

#include <gtest/gtest.h>

using namespace mivo;
using test::value;

namespace {

#define NODE "11111111-2222-3333-4444-555555555555"
#define INSTANCE "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"
#define TRIGGER_KEYS                                                                                         \
    R"("variableSource": "trigger", "variableKey": "trigger.x.window", "producerNodeID": ")" NODE            \
    R"(", "producerInstanceID": ")" INSTANCE R"(")"
#define ENCODED_TRIGGER_KEYS R"("producerInstanceID":")" INSTANCE R"(","producerNodeID":")" NODE R"(",)"

using Source = RuleWindowTargetSource;
using Scope = RuleWindowTargetScope;

struct Case {
    const char* stored;
    Source source;
    Scope scope;
    bool isConfigured;
    const char* encoded;
};

RuleVariableReference commonReference(const char* key) {
    return {RuleVariableReference::Source::common, std::nullopt, std::nullopt, QString::fromUtf8(key)};
}

} // namespace

TEST(RuleWindowTargetTest, DecodesEncodesAndChecksCompleteness) {
    const Case cases[] = {
        {"null", Source::application, Scope::lastUsed, false,
         R"({"scope":"last-used","source":"specific-app"})"},
        {R"("specific-app")", Source::application, Scope::lastUsed, false,
         R"({"scope":"last-used","source":"specific-app"})"},
        {R"({"source": "all-applications", "scope": "last-used"})", Source::allApplications, Scope::all, true,
         R"({"scope":"all-windows","source":"all-applications"})"},
        // Trimmed, but case-sensitive.
        {R"({"source": " all-applications\n"})", Source::allApplications, Scope::all, true,
         R"({"scope":"all-windows","source":"all-applications"})"},
        {R"({"source": "All-applications"})", Source::application, Scope::lastUsed, false,
         R"({"scope":"last-used","source":"specific-app"})"},
        {R"({"source": "all-applications", "application": {"$app": {"name": "Files"}}, )" TRIGGER_KEYS "}",
         Source::allApplications, Scope::all, true, R"({"scope":"all-windows","source":"all-applications"})"},
        {R"({"source": "specific-window", "scope": "all-windows", )" TRIGGER_KEYS "}", Source::variable,
         Scope::lastUsed, true,
         "{" ENCODED_TRIGGER_KEYS
         R"("source":"specific-window","variableKey":"trigger.x.window","variableSource":"trigger"})"},
        // No focused-window default for a window target.
        {R"({"source": "specific-window"})", Source::variable, Scope::lastUsed, false,
         R"({"source":"specific-window"})"},
        {R"({"source": "specific-window", "variableSource": "common", "variableKey": "common.focused-window"})",
         Source::variable, Scope::lastUsed, true,
         R"({"source":"specific-window","variableKey":"common.focused-window","variableSource":"common"})"},
        {R"({"source": "specific-app"})", Source::application, Scope::lastUsed, false,
         R"({"scope":"last-used","source":"specific-app"})"},
        {R"({"source": "specific-app", "scope": " all-windows ", "application": {"$app": {"name": " ", "bundleIdentifier": "", "path": "\n"}}})",
         Source::application, Scope::all, false,
         R"({"application":{"$app":{"bundleIdentifier":"","name":" ","path":"\n"}},"scope":"all-windows","source":"specific-app"})"},
        // An application target ignores reference keys.
        {R"({"source": "specific-app", "scope": "bogus", "application": {"$app": {"bundleIdentifier": "org.gnome.Nautilus"}}, )" TRIGGER_KEYS
         "}",
         Source::application, Scope::lastUsed, true,
         R"({"application":{"$app":{"bundleIdentifier":"org.gnome.Nautilus"}},"scope":"last-used","source":"specific-app"})"},
        {R"({"source": "whatever", "scope": "all-windows"})", Source::application, Scope::all, false,
         R"({"scope":"all-windows","source":"specific-app"})"},
    };
    for (const Case& c : cases) {
        const RuleWindowTarget target = RuleWindowTarget::fromComponentValue(value(c.stored));
        EXPECT_EQ(target.source, c.source) << c.stored;
        EXPECT_EQ(target.scope, c.scope) << c.stored;
        EXPECT_EQ(target.isConfigured(), c.isConfigured) << c.stored;
        EXPECT_EQ(test::text(target.componentValue()), c.encoded) << c.stored;
        EXPECT_EQ(RuleWindowTarget::fromComponentValue(target.componentValue()), target) << c.stored;
        // The invariants the reader keeps.
        if (target.source != Source::application) {
            EXPECT_FALSE(target.application) << c.stored;
        } else {
            EXPECT_FALSE(target.variable) << c.stored;
        }
    }
    EXPECT_EQ(test::text(RuleWindowTarget::defaultComponentValue()),
              R"({"scope":"last-used","source":"specific-app"})");
}

TEST(RuleWindowTargetTest, EditorBuiltVariableTargetsNeedACompleteReference) {
    RuleWindowTarget target;
    target.source = Source::variable;
    target.variable = RuleVariableReference{RuleVariableReference::Source::trigger, QUuid::createUuid(),
                                            std::nullopt, QStringLiteral("trigger.x.window")};
    EXPECT_FALSE(target.isConfigured());
    target.variable->producerInstanceID = QUuid::createUuid();
    EXPECT_TRUE(target.isConfigured());
    target.variable->key = QString();
    EXPECT_FALSE(target.isConfigured());
}

TEST(RuleWindowTargetTest, TheActivateActionCannotTargetTheFocusedWindow) {
    const RuleVariableReference focused = commonReference("common.focused-window");
    EXPECT_FALSE(RuleWindowTarget::isActivatableTarget(focused, QStringLiteral("action.window.activate")));
    EXPECT_TRUE(RuleWindowTarget::isActivatableTarget(focused, QStringLiteral("action.window.close")));
    EXPECT_TRUE(RuleWindowTarget::isActivatableTarget(focused, QStringLiteral("action.window.minimize")));
    const RuleVariableReference other = commonReference("common.frontmost-window");
    EXPECT_TRUE(RuleWindowTarget::isActivatableTarget(other, QStringLiteral("action.window.activate")));
    RuleVariableReference produced = focused;
    produced.source = RuleVariableReference::Source::trigger;
    produced.producerNodeID = QUuid::createUuid();
    produced.producerInstanceID = QUuid::createUuid();
    EXPECT_TRUE(RuleWindowTarget::isActivatableTarget(produced, QStringLiteral("action.window.activate")));
}

TEST(RuleWindowTargetTest, DimensionSourcesMatchExactly) {
    EXPECT_EQ(fromRawValue<RuleWindowDimensionSource>(u"halfScreen"), RuleWindowDimensionSource::halfScreen);
    EXPECT_EQ(fromRawValue<RuleWindowDimensionSource>(u"halfscreen"), std::nullopt);
    EXPECT_EQ(rawValue(RuleWindowDimensionSource::custom), "custom");
}
