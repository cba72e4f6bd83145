#include "ui/value_editing/rule_component_parameter_bindings.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

struct HeldInstance {
    RuleComponentInstance instance;
    int writes = 0;

    RuleInstanceBinding binding() {
        return {[this] { return instance; },
                [this](const RuleComponentInstance& next) {
                    ++writes;
                    instance = next;
                }};
    }
    const RuleComponentValue::Dictionary& values() const { return instance.configuration.values; }
};

RuleParameterDefinition parameter(QString id, std::optional<RuleComponentValue> fallback = std::nullopt) {
    RuleParameterDefinition definition;
    definition.id = std::move(id);
    definition.title = "Title";
    definition.defaultValue = std::move(fallback);
    return definition;
}

TEST(ParameterBindings, DefaultShowsUntilAValueIsStoredAndAfterNullRemovesIt) {
    HeldInstance held;
    const RuleComponentParameterBindings bindings{held.binding()};
    const auto count = parameter("count", RuleComponentValue::integer(5));
    EXPECT_EQ(bindings.binding(count).get(), RuleComponentValue::integer(5));
    bindings.binding(count).set(RuleComponentValue::integer(8));
    EXPECT_EQ(held.values().at("count"), RuleComponentValue::integer(8));
    bindings.binding(count).set(RuleComponentValue::null());
    EXPECT_FALSE(held.values().contains("count"));
    EXPECT_EQ(bindings.binding(count).get(), RuleComponentValue::integer(5));
    EXPECT_EQ(held.writes, 2);
}

TEST(ParameterBindings, TextIsStoredAsTypedAndBlankRemovesUnlessKept) {
    struct Case {
        QString typed;
        bool keepsEmptyValue;
        std::optional<RuleComponentValue> stored;
        QString reads;
    };
    const QList<Case> cases = {
        {"   ", false, std::nullopt, "Mon"},
        {"   ", true, RuleComponentValue::string("   "), "   "},
        {" a ", false, RuleComponentValue::string(" a "), " a "},
        {"", true, RuleComponentValue::string(""), ""},
    };
    for (const Case& c : cases) {
        HeldInstance held;
        held.instance.configuration.values["days"] = RuleComponentValue::string("Tue");
        const RuleComponentParameterBindings bindings{held.binding()};
        const auto days = parameter("days", RuleComponentValue::string("Mon"));
        const auto text = bindings.stringBinding(days, c.keepsEmptyValue);
        text.set(c.typed);
        if (c.stored) {
            EXPECT_EQ(held.values().at("days"), *c.stored);
        } else {
            EXPECT_FALSE(held.values().contains("days"));
        }
        EXPECT_EQ(text.get(), c.reads);
    }
}

TEST(ParameterBindings, ApplicationAndHotkeyIgnoreDefaults) {
    HeldInstance held;
    const RuleComponentParameterBindings bindings{held.binding()};
    const auto app = parameter("app", RuleComponentValue::application({"Files", std::nullopt, std::nullopt}));
    const auto key = parameter("key", RuleComponentValue::string("keycode:40;modifiers:command;display:K"));
    EXPECT_FALSE(bindings.applicationBinding(app).get());
    EXPECT_FALSE(bindings.hotkeyBinding(key).get());

    held.instance.configuration.values["app"] = RuleComponentValue::application({" ", "", std::nullopt});
    EXPECT_FALSE(bindings.applicationBinding(app).get());
    const RuleApplicationReference any{
        "Any Application", RuleApplicationReference::anyApplicationBundleIdentifier(), std::nullopt};
    held.instance.configuration.values["app"] = RuleComponentValue::application(any);
    EXPECT_EQ(bindings.applicationBinding(app).get(), any);
    bindings.applicationBinding(app).set(std::nullopt);
    EXPECT_FALSE(held.values().contains("app"));

    held.instance.configuration.values["key"] =
        RuleComponentValue::string("keycode:40;modifiers:shift;display:K");
    EXPECT_FALSE(bindings.hotkeyBinding(key).get());
    EXPECT_TRUE(held.values().contains("key"));
}

TEST(PresentationContext, AValueBindingProviderReplacesTheInstance) {
    HeldInstance held;
    RuleComponentValue elsewhere = RuleComponentValue::string("x");
    RuleComponentEditorPresentationContext context;
    context.instance = held.binding();
    context.valueBinding = [&elsewhere](const RuleParameterDefinition&) {
        return bindingOver(elsewhere);
    };
    const auto name = parameter("name", RuleComponentValue::string("default"));
    context.stringBinding(name, false).set("");
    EXPECT_EQ(elsewhere, RuleComponentValue::string(""));
    context.hotkeyBinding(name).set(std::nullopt);
    EXPECT_TRUE(elsewhere.isNull());
    context.applicationBinding(name).set(std::nullopt);
    EXPECT_TRUE(elsewhere.isNull());
    EXPECT_EQ(held.writes, 0);

    context.valueBinding = nullptr;
    EXPECT_EQ(context.stringBinding(name, false).get(), "default");
}

} // namespace
} // namespace mivo
