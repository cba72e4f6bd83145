#include "model/configurations/rule_point_target.h"
#include "model/configurations/rule_sourced_value.h"
#include "model/test_values.h"

#include <gtest/gtest.h>

using namespace mivo;
using test::value;

namespace {

#define NODE "11111111-2222-3333-4444-555555555555"
#define INSTANCE "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"
#define COMMON_WINDOW R"({"variableSource": "common", "variableKey": "common.focused-window"})"
#define SOURCED_VARIABLE                                                                                     \
    R"({"source": "variable", "variable": {"variableSource": "common", "variableKey": "common.mouse-x"}})"

RuleVariableReference commonReference(const char* key) {
    return {RuleVariableReference::Source::common, std::nullopt, std::nullopt, QString::fromUtf8(key)};
}

} // namespace

TEST(RuleSourcedValueTest, ReadsNumbersAndVariables) {
    const struct {
        const char* stored;
        std::optional<double> number;
        std::optional<RuleVariableReference> variable;
    } cases[] = {
        {"7", 7.0, std::nullopt},
        {R"({"$number": 2.5})", 2.5, std::nullopt},
        {R"({"source": "number", "number": 7})", 7.0, std::nullopt},
        {R"({"source": "number", "number": 0.5, "extra": true})", 0.5, std::nullopt},
        {R"({"source": "number"})", std::nullopt, std::nullopt},
        {R"({"source": "number", "number": "7"})", std::nullopt, std::nullopt},
        {R"({"source": " number", "number": 7})", std::nullopt, std::nullopt},
        {R"({"number": 7})", std::nullopt, std::nullopt},
        {R"("7")", std::nullopt, std::nullopt},
        {"true", std::nullopt, std::nullopt},
        {"null", std::nullopt, std::nullopt},
        {SOURCED_VARIABLE, std::nullopt, commonReference("common.mouse-x")},
        {R"({"source": "Variable", "variable": {"variableSource": "common", "variableKey": "common.mouse-x"}})",
         std::nullopt, std::nullopt},
        {R"({"source": "variable"})", std::nullopt, std::nullopt},
        {R"({"source": "variable", "variable": {"variableSource": "action", "variableKey": "k"}})",
         std::nullopt, std::nullopt},
        // A flat reference is not a sourced variable.
        {R"({"source": "variable", "variableSource": "common", "variableKey": "common.mouse-x"})",
         std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sourcedNumber(value(c.stored)), c.number) << c.stored;
        EXPECT_EQ(sourcedVariableReference(value(c.stored)), c.variable) << c.stored;
    }

    const RuleVariableReference produced{RuleVariableReference::Source::action, QUuid(QStringLiteral(NODE)),
                                         QUuid(QStringLiteral(INSTANCE)), QStringLiteral("action.x.count")};
    const RuleComponentValue sourced = sourcedComponentValueForEditor(produced);
    EXPECT_EQ(test::text(sourced), R"({"source":"variable","variable":{"producerInstanceID":")" INSTANCE
                                   R"(","producerNodeID":")" NODE
                                   R"(","variableKey":"action.x.count","variableSource":"action"}})");
    EXPECT_EQ(sourcedVariableReference(sourced), produced);
}

TEST(RulePointTargetTest, DecodesEncodesAndChecksCompleteness) {
    const struct {
        const char* stored;
        RuleSpatialTargetKind kind;
        RulePointCoordinateMode mode;
        bool isConfigured;
        const char* encoded;
    } cases[] = {
        // The default target: a screen target without a screen is not configured.
        {"null", RuleSpatialTargetKind::screen, RulePointCoordinateMode::fixed, false,
         R"({"coordinateMode":"fixed","kind":"screen","window":{"variableKey":"common.focused-window","variableSource":"common"},"x":{"$number":0},"y":{"$number":0}})"},
        {"[1, 2]", RuleSpatialTargetKind::screen, RulePointCoordinateMode::fixed, false,
         R"({"coordinateMode":"fixed","kind":"screen","window":{"variableKey":"common.focused-window","variableSource":"common"},"x":{"$number":0},"y":{"$number":0}})"},
        // No coordinates: they read and write as null, and null is no coordinate.
        {R"({"screen": "1"})", RuleSpatialTargetKind::screen, RulePointCoordinateMode::fixed, false,
         R"({"coordinateMode":"fixed","kind":"screen","screen":"1","x":null,"y":null})"},
        {R"({"kind": "screen", "screen": " DP-1 ", "x": 5000, "y": {"$number": 0.5}})",
         RuleSpatialTargetKind::screen, RulePointCoordinateMode::fixed, true,
         R"({"coordinateMode":"fixed","kind":"screen","screen":"DP-1","x":5000,"y":{"$number":0.5}})"},
        {R"({"kind": "screen", "screen": "  ", "x": 1, "y": 1})", RuleSpatialTargetKind::screen,
         RulePointCoordinateMode::fixed, false, R"({"coordinateMode":"fixed","kind":"screen","x":1,"y":1})"},
        {R"({"kind": "screen", "screen": "1", "x": -1, "y": 1})", RuleSpatialTargetKind::screen,
         RulePointCoordinateMode::fixed, false,
         R"({"coordinateMode":"fixed","kind":"screen","screen":"1","x":-1,"y":1})"},
        {R"({"kind": "screen", "screen": "1", "coordinateMode": "percentage", "x": 100, "y": 0})",
         RuleSpatialTargetKind::screen, RulePointCoordinateMode::percentage, true,
         R"({"coordinateMode":"percentage","kind":"screen","screen":"1","x":100,"y":0})"},
        {R"({"kind": "screen", "screen": "1", "coordinateMode": " percentage\n", "x": 100.5, "y": 0})",
         RuleSpatialTargetKind::screen, RulePointCoordinateMode::percentage, false,
         R"({"coordinateMode":"percentage","kind":"screen","screen":"1","x":{"$number":100.5},"y":0})"},
        // Trimmed and case-sensitive; unknown texts are rewritten as the fallback.
        {R"({"kind": " window ", "coordinateMode": "Percentage", "window": )" COMMON_WINDOW
         R"(, "x": 1, "y": 2})",
         RuleSpatialTargetKind::window, RulePointCoordinateMode::fixed, true,
         R"({"coordinateMode":"fixed","kind":"window","window":{"variableKey":"common.focused-window","variableSource":"common"},"x":1,"y":2})"},
        {R"({"kind": "Window", "window": )" COMMON_WINDOW R"(, "x": 1, "y": 2})",
         RuleSpatialTargetKind::screen, RulePointCoordinateMode::fixed, false,
         R"({"coordinateMode":"fixed","kind":"screen","window":{"variableKey":"common.focused-window","variableSource":"common"},"x":1,"y":2})"},
        // A window target without a window has no default one here.
        {R"({"kind": "window", "x": 1, "y": 2})", RuleSpatialTargetKind::window,
         RulePointCoordinateMode::fixed, false, R"({"coordinateMode":"fixed","kind":"window","x":1,"y":2})"},
        {R"({"kind": "window", "x": 1, "y": 2, "window": {"variableSource": "trigger", "variableKey": "trigger.w", "producerNodeID": ")" NODE
         R"("}})",
         RuleSpatialTargetKind::window, RulePointCoordinateMode::fixed, false,
         R"({"coordinateMode":"fixed","kind":"window","x":1,"y":2})"},
        // Sourced coordinates stay sourced.
        {R"({"kind": "window", "window": )" COMMON_WINDOW R"(, "x": )" SOURCED_VARIABLE
         R"(, "y": {"source": "number", "number": 3}})",
         RuleSpatialTargetKind::window, RulePointCoordinateMode::fixed, true,
         R"({"coordinateMode":"fixed","kind":"window","window":{"variableKey":"common.focused-window","variableSource":"common"},"x":{"source":"variable","variable":{"variableKey":"common.mouse-x","variableSource":"common"}},"y":{"number":3,"source":"number"}})"},
        {R"({"kind": "window", "window": )" COMMON_WINDOW R"(, "x": "10", "y": 3})",
         RuleSpatialTargetKind::window, RulePointCoordinateMode::fixed, false,
         R"({"coordinateMode":"fixed","kind":"window","window":{"variableKey":"common.focused-window","variableSource":"common"},"x":"10","y":3})"},
    };
    for (const auto& c : cases) {
        const RulePointTarget target = RulePointTarget::fromComponentValue(value(c.stored));
        EXPECT_EQ(target.kind, c.kind) << c.stored;
        EXPECT_EQ(target.coordinateMode, c.mode) << c.stored;
        EXPECT_EQ(target.isConfigured(), c.isConfigured) << c.stored;
        EXPECT_EQ(test::text(target.componentValue()), c.encoded) << c.stored;
        EXPECT_EQ(RulePointTarget::fromComponentValue(target.componentValue()), target) << c.stored;
    }
    EXPECT_EQ(RulePointTarget::defaultComponentValue(), RulePointTarget::defaultTarget().componentValue());
}

TEST(RulePointTargetTest, CoordinateValidity) {
    using Mode = RulePointCoordinateMode;
    EXPECT_TRUE(RulePointTarget::isCoordinateValid(value("0"), Mode::percentage));
    EXPECT_TRUE(RulePointTarget::isCoordinateValid(value("100"), Mode::percentage));
    EXPECT_FALSE(RulePointTarget::isCoordinateValid(value(R"({"$number": 100.5})"), Mode::percentage));
    EXPECT_TRUE(RulePointTarget::isCoordinateValid(value(R"({"$number": 100.5})"), Mode::fixed));
    EXPECT_FALSE(RulePointTarget::isCoordinateValid(value("-1"), Mode::fixed));
    EXPECT_FALSE(RulePointTarget::isCoordinateValid(value(R"({"source": "number", "number": 101})"),
                                                    Mode::percentage));
    EXPECT_TRUE(RulePointTarget::isCoordinateValid(value(SOURCED_VARIABLE), Mode::percentage));
    EXPECT_FALSE(RulePointTarget::isCoordinateValid(value("null"), Mode::fixed));
}

TEST(RulePointTargetTest, ReferencedVariables) {
    RulePointTarget target = RulePointTarget::fromComponentValue(
        value(R"({"kind": "screen", "window": )" COMMON_WINDOW R"(, "x": )" SOURCED_VARIABLE
              R"(, "y": )" SOURCED_VARIABLE "}"));
    // The window of a screen target is not in use.
    EXPECT_EQ(target.referencedVariables(), QSet<RuleVariableReference>{commonReference("common.mouse-x")});
    target.kind = RuleSpatialTargetKind::window;
    EXPECT_EQ(target.referencedVariables(),
              (QSet<RuleVariableReference>{commonReference("common.mouse-x"),
                                           commonReference("common.focused-window")}));
    EXPECT_TRUE(RulePointTarget::defaultTarget().referencedVariables().isEmpty());
}
