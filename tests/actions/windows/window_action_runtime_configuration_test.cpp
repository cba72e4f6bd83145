#include "actions/windows/rule_window_action_error.h"
#include "actions/windows/window_action_runtime_configuration.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using Dictionary = RuleComponentValue::Dictionary;
using Op = RuleWindowActionOperation;

RuleComponentValue text(const char* value) { return RuleComponentValue::string(QString::fromUtf8(value)); }

RuleComponentValue target(std::optional<const char*> source, std::optional<const char*> scope,
                          bool application) {
    Dictionary entries;
    if (source) {
        entries.emplace(QStringLiteral("source"), text(*source));
    }
    if (scope) {
        entries.emplace(QStringLiteral("scope"), text(*scope));
    }
    if (application) {
        entries.emplace(QStringLiteral("application"),
                        RuleComponentValue::application(
                            {std::nullopt, QStringLiteral("org.example.Editor"), std::nullopt}));
    }
    return RuleComponentValue::dictionary(std::move(entries));
}

RuleComponentValue focusedWindowTarget() {
    return RuleComponentValue::dictionary({{QStringLiteral("source"), text("specific-window")},
                                           {QStringLiteral("variableSource"), text("common")},
                                           {QStringLiteral("variableKey"), text("common.focused-window")}});
}

/// "incomplete", "position", "screen" or "" for a configuration that was read.
QString readingFault(const Dictionary& values) {
    try {
        WindowActionRuntimeConfiguration::fromConfiguration(values);
    } catch (const WindowActionRuntimeConfigurationError&) {
        return QStringLiteral("incomplete");
    } catch (const RuleWindowActionError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("window_invalid_parameter"));
        return *error.loggedDetails().at(QStringLiteral("parameter")).asString();
    }
    return {};
}

TEST(WindowActionRuntimeConfigurationTest, ReadingReportsTheFirstFaultInParameterOrder) {
    const RuleComponentValue app = target("specific-app", "last-used", true);
    const RuleComponentValue left =
        RuleComponentValue::dictionary({{QStringLiteral("preset"), text("left-half")}});
    struct Case {
        const char* name;
        Dictionary values;
        const char* fault;
    };
    const Case cases[] = {
        {"no window", {}, "incomplete"},
        {"window as text", {{QStringLiteral("window"), text("specific-app")}}, "incomplete"},
        {"all applications, last used",
         {{QStringLiteral("window"), target("all-applications", "last-used", false)}},
         "incomplete"},
        {"all applications, no scope",
         {{QStringLiteral("window"), target("all-applications", std::nullopt, false)}},
         "incomplete"},
        {"all applications, all windows",
         {{QStringLiteral("window"), target("all-applications", "all-windows", false)}},
         ""},
        {"application without reference",
         {{QStringLiteral("window"), target("specific-app", "last-used", false)}},
         "incomplete"},
        {"unknown source",
         {{QStringLiteral("window"), target("frontmost", "last-used", true)}},
         "incomplete"},
        {"window variable without scope", {{QStringLiteral("window"), focusedWindowTarget()}}, ""},
        {"left half", {{QStringLiteral("window"), app}, {QStringLiteral("position"), left}}, ""},
        {"preset naming nothing",
         {{QStringLiteral("window"), app},
          {QStringLiteral("position"),
           RuleComponentValue::dictionary({{QStringLiteral("preset"), text("middle")}})}},
         "position"},
        {"empty position",
         {{QStringLiteral("window"), app}, {QStringLiteral("position"), RuleComponentValue::dictionary({})}},
         "position"},
        {"position as text",
         {{QStringLiteral("window"), app}, {QStringLiteral("position"), text("left-half")}},
         "position"},
        {"blank screen",
         {{QStringLiteral("window"), app}, {QStringLiteral("screen"), text("   ")}},
         "screen"},
        {"screen as number",
         {{QStringLiteral("window"), app}, {QStringLiteral("screen"), RuleComponentValue::integer(2)}},
         "screen"},
        {"bad position before bad screen",
         {{QStringLiteral("window"), app},
          {QStringLiteral("position"), text("x")},
          {QStringLiteral("screen"), text("")}},
         "position"},
        {"incomplete target before bad screen",
         {{QStringLiteral("window"), target("specific-app", "sometimes", true)},
          {QStringLiteral("screen"), text("")}},
         "incomplete"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readingFault(c.values), QString::fromUtf8(c.fault)) << c.name;
    }
    const WindowActionRuntimeConfiguration read =
        WindowActionRuntimeConfiguration::fromConfiguration({{QStringLiteral("window"), app},
                                                             {QStringLiteral("position"), left},
                                                             {QStringLiteral("screen"), text(" 2 ")}});
    EXPECT_EQ(read.operation.screenID, QStringLiteral("2"));
    EXPECT_EQ(read.operation.position, RuleWindowPositionPreset::leftHalf);
}

TEST(WindowActionRuntimeConfigurationTest, TheCheckRefusesMovesWithoutScreenAndActivatingTheFocusedWindow) {
    const auto check = [](Op operation, const RuleComponentValue& window) -> QString {
        const WindowActionRuntimeConfiguration configuration =
            WindowActionRuntimeConfiguration::fromConfiguration({{QStringLiteral("window"), window}});
        try {
            WindowActionRuntimeConfiguration::validate(operation, configuration);
        } catch (const RuleWindowActionError& error) {
            return *error.loggedDetails().at(QStringLiteral("parameter")).asString();
        }
        return {};
    };
    const RuleComponentValue app = target("specific-app", "all-windows", true);
    EXPECT_EQ(check(Op::moveToScreen, app), QStringLiteral("screen"));
    EXPECT_EQ(check(Op::activate, focusedWindowTarget()), QStringLiteral("window"));
    EXPECT_EQ(check(Op::close, focusedWindowTarget()), QString());
    EXPECT_EQ(check(Op::activate, app), QString());
}

} // namespace
} // namespace mivo
