#include "actions/action_handlers.h"
#include "actions/input/move_mouse_action_handler.h"
#include "engine/actions/rule_action_execution_error.h"
#include "input_action_test_support.h"
#include "model/catalog/variable_resolution.h"
#include "model/configurations/rule_point_target.h"
#include "platform/sim/simulated_platform.h"
#include "platform/sim/simulated_screens.h"
#include "support/rule_node_builder.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using V = RuleLoggerLoggedValue;
using test::asLogged;
using test::codedErrorOf;
using test::runTask;

const RuleVariableReference kFocusedWindow{RuleVariableReference::Source::common, std::nullopt, std::nullopt,
                                           QStringLiteral("common.focused-window")};

RuleComponentValue screenPosition(const char* screen, RulePointCoordinateMode mode, RuleComponentValue x,
                                  RuleComponentValue y) {
    RulePointTarget target;
    target.kind = RuleSpatialTargetKind::screen;
    target.coordinateMode = mode;
    target.screenIdentifier = QString::fromUtf8(screen);
    target.xValue = std::move(x);
    target.yValue = std::move(y);
    return target.componentValue();
}

RuleComponentValue screenPosition(const char* screen, RulePointCoordinateMode mode, double x, double y) {
    return screenPosition(screen, mode, RuleComponentValue::number(x), RuleComponentValue::number(y));
}

class MoveMouseActionTest : public ::testing::Test {
protected:
    SimulatedClock clock;
    RuleComponentCatalog catalog{
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all()).definitions(),
        clock};
    SimulatedScreens screens;
    SimulatedInputInjector injector;
    MoveMouseActionHandler handler{injector, screens, clock};

    void SetUp() override {
        screens.setScreens({{QStringLiteral("HDMI-1"), QRect(0, 0, 1440, 900), true},
                            {QStringLiteral("DP-2"), QRect(1440, -100, 1920, 1080), false}});
    }

    /// A context whose rule holds the move as its one action, so that its variables resolve;
    /// the focused window's value is `window`.
    RuleActionContext contextOf(RuleComponentValue position, std::optional<RuleComponentValue> window = {},
                                CancellationToken token = {}) {
        RuleComponentInstance instance{QUuid::createUuid(),
                                       RuleComponentKey(QStringLiteral("action.system.move-mouse")),
                                       RuleComponentConfiguration{{{QStringLiteral("position"), position}}}};
        RuleActionContext context =
            test::inputActionContext(catalog, {{QStringLiteral("position"), position}}, token);
        context.rule.id = QUuid::createUuid();
        context.rule.ruleData =
            test::ruleNode(QUuid::createUuid(), RuleNodeKind::trigger, {},
                           {test::ruleNode(QUuid::createUuid(), RuleNodeKind::action, {instance}, {})});
        context.action.id = instance.id;
        context.commonVariableResolver.valueProvider = [window](const QString& key, const QDateTime&) {
            return key == kFocusedWindow.key ? window : std::nullopt;
        };
        return context;
    }

    QCoro::Task<RuleActionExecutionResult> move(RuleComponentValue position) {
        return handler.execute(contextOf(std::move(position)));
    }
};

TEST_F(MoveMouseActionTest, ScreenPositionsLandInsideTheScreenAndAreConfirmedAtOnce) {
    struct Case {
        const char* screen;
        RulePointCoordinateMode mode;
        double x, y;
        QPointF expected;
    };
    const auto percent = RulePointCoordinateMode::percentage;
    const auto fixed = RulePointCoordinateMode::fixed;
    const Case cases[] = {
        {"HDMI-1", percent, 0, 0, {0, 0}},           {"HDMI-1", percent, 100, 100, {1439, 899}},
        {"HDMI-1", percent, 50, 50, {719.5, 449.5}}, {"HDMI-1", fixed, 1439, 899, {1439, 899}},
        {"DP-2", fixed, 10, 20, {1450, -80}},        {"DP-2", percent, 100, 0, {3359, -100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen << " " << c.x << " " << c.y);
        SimulatedInputInjector fresh;
        MoveMouseActionHandler moving{fresh, screens, clock};
        test::TaskProbe<RuleActionExecutionResult> probe(
            moving.execute(contextOf(screenPosition(c.screen, c.mode, c.x, c.y))));
        ASSERT_TRUE(probe.done()) << "a pointer that landed needs no pause";
        ASSERT_FALSE(probe.failed());
        EXPECT_EQ(fresh.postedEvents(),
                  (QList<InputEvent>{{.type = InputEvent::Type::mouseMoved, .location = c.expected}}));
        const RuleActionExecutionResult& result = probe.value();
        EXPECT_EQ(result.outcome, RuleActionOutcome::succeeded({QStringLiteral("mouse_moved"), {}}));
        const RuleLoggerDetails expected{
            {QStringLiteral("operation"), V::string(QStringLiteral("moveMouse"))},
            {QStringLiteral("target"), V::string(QStringLiteral("screen:") + QString::fromUtf8(c.screen))},
            {QStringLiteral("request"),
             V::object(
                 {{QStringLiteral("x"), V::number(c.expected.x())},
                  {QStringLiteral("y"), V::number(c.expected.y())},
                  {QStringLiteral("coordinateMode"),
                   V::string(c.mode == percent ? QStringLiteral("percentage") : QStringLiteral("fixed"))}})},
            {QStringLiteral("apiCalled"), V::boolean(true)},
            {QStringLiteral("apiReturned"),
             V::object({{QStringLiteral("api"), V::string(QStringLiteral("CGEvent.post"))},
                        {QStringLiteral("tap"), V::string(QStringLiteral("cgSessionEventTap"))},
                        {QStringLiteral("returned"), V::string(QStringLiteral("void"))}})},
            {QStringLiteral("verification"),
             V::object({{QStringLiteral("status"), V::string(QStringLiteral("matched"))},
                        {QStringLiteral("observedX"), V::number(c.expected.x())},
                        {QStringLiteral("observedY"), V::number(c.expected.y())}})},
            {QStringLiteral("apiLog"),
             V::string(QStringLiteral("CGEventSource(privateState): available\n"
                                      "CGEvent.post(cgSessionEventTap, mouseMoved): void"))},
        };
        EXPECT_EQ(result.logDetails, expected);
    }
}

TEST_F(MoveMouseActionTest, APositionOrTargetThatCannotBeUsedFailsBeforeAnyEvent) {
    const auto percent = RulePointCoordinateMode::percentage;
    const auto fixed = RulePointCoordinateMode::fixed;
    auto unavailable = [](const char* target, bool operation = false) {
        RuleLoggerDetails details{{QStringLiteral("target"), V::string(QString::fromUtf8(target))},
                                  {QStringLiteral("apiCalled"), V::boolean(false)},
                                  {QStringLiteral("apiReturned"), V::string(QStringLiteral("not_called"))}};
        if (operation) {
            details.emplace(QStringLiteral("operation"), V::string(QStringLiteral("moveMouse")));
        }
        return details;
    };
    auto outside = [](const char* target, double x, double y, const char* unit,
                      std::optional<QSizeF> bounds) {
        RuleLoggerDetails details{{QStringLiteral("operation"), V::string(QStringLiteral("moveMouse"))},
                                  {QStringLiteral("target"), V::string(QString::fromUtf8(target))},
                                  {QStringLiteral("configuredPosition"),
                                   V::object({{QStringLiteral("x"), V::number(x)},
                                              {QStringLiteral("y"), V::number(y)},
                                              {QStringLiteral("unit"), V::string(QString::fromUtf8(unit))}})},
                                  {QStringLiteral("apiCalled"), V::boolean(false)},
                                  {QStringLiteral("apiReturned"), V::string(QStringLiteral("not_called"))}};
        if (bounds) {
            details.emplace(QStringLiteral("targetBounds"),
                            V::object({{QStringLiteral("width"), V::number(bounds->width())},
                                       {QStringLiteral("height"), V::number(bounds->height())}}));
        }
        return details;
    };
    const RuleComponentValue windowValue =
        RuleComponentValue::dictionary({{QStringLiteral("windowX"), RuleComponentValue::integer(100)},
                                        {QStringLiteral("windowY"), RuleComponentValue::integer(50)},
                                        {QStringLiteral("windowWidth"), RuleComponentValue::integer(0)},
                                        {QStringLiteral("windowHeight"), RuleComponentValue::integer(300)}});
    RulePointTarget window = RulePointTarget::defaultTarget();
    window.kind = RuleSpatialTargetKind::window;
    const QString windowTitle = localizedVariableTitle(kFocusedWindow);

    struct Case {
        const char* label;
        RuleComponentValue position;
        std::optional<RuleComponentValue> window;
        const char* code;
        RuleLoggerDetails details;
    };
    const Case cases[] = {
        {"fixed x at the width",
         screenPosition("HDMI-1", fixed, 1440, 10),
         {},
         "move_mouse_invalid_coordinates",
         outside("screen:HDMI-1", 1440, 10, "pt", QSizeF(1440, 900))},
        {"fixed y at the height",
         screenPosition("HDMI-1", fixed, 0, 900),
         {},
         "move_mouse_invalid_coordinates",
         outside("screen:HDMI-1", 0, 900, "pt", QSizeF(1440, 900))},
        {"no such screen",
         screenPosition("HDMI-9", fixed, 1, 1),
         {},
         "move_mouse_target_unavailable",
         unavailable("screen:HDMI-9")},
        {"a display number is no screen id",
         screenPosition("1", fixed, 1, 1),
         {},
         "move_mouse_target_unavailable",
         unavailable("screen:1")},
        {"a window of width 0", window.componentValue(), windowValue, "move_mouse_target_unavailable", {}},
        {"a window without a value",
         window.componentValue(),
         std::nullopt,
         "move_mouse_target_unavailable",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SimulatedInputInjector fresh;
        MoveMouseActionHandler moving{fresh, screens, clock};
        const auto error = runTask(codedErrorOf(moving.execute(contextOf(c.position, c.window))));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, QString::fromUtf8(c.code));
        if (!c.details.empty()) {
            EXPECT_EQ(error->details, asLogged(c.details));
        } else {
            EXPECT_EQ(error->details, asLogged(unavailable(windowTitle.toUtf8().constData())));
        }
        EXPECT_TRUE(fresh.postedEvents().isEmpty());
        EXPECT_EQ(fresh.openedSessions(), 0);
    }
    EXPECT_EQ(runTask(codedErrorOf(move(screenPosition("HDMI-1", fixed, 1440, 10))))->message,
              QStringLiteral("The mouse position is outside the selected target."));
    EXPECT_EQ(runTask(codedErrorOf(move(screenPosition("HDMI-9", fixed, 1, 1))))->message,
              QStringLiteral("The selected screen or window is unavailable."));

    screens.setUnknown();
    EXPECT_EQ(runTask(codedErrorOf(move(screenPosition("HDMI-1", percent, 1, 1))))->code,
              QStringLiteral("move_mouse_target_unavailable"));
}

TEST_F(MoveMouseActionTest, AWindowTargetMapsIntoTheWindowsFrame) {
    RulePointTarget target = RulePointTarget::defaultTarget();
    target.kind = RuleSpatialTargetKind::window;
    target.coordinateMode = RulePointCoordinateMode::percentage;
    target.xValue = RuleComponentValue::number(100);
    target.yValue = RuleComponentValue::number(50);
    const RuleComponentValue value = RuleComponentValue::dictionary(
        {{QStringLiteral("windowID"), RuleComponentValue::string(QStringLiteral("0x2a00007"))},
         {QStringLiteral("windowX"), RuleComponentValue::integer(100)},
         {QStringLiteral("windowY"), RuleComponentValue::number(50)},
         {QStringLiteral("windowWidth"), RuleComponentValue::integer(401)},
         {QStringLiteral("windowHeight"), RuleComponentValue::integer(301)}});
    const RuleActionExecutionResult result =
        test::runTask(handler.execute(contextOf(target.componentValue(), value)));
    EXPECT_EQ(injector.postedEvents().value(0).location, QPointF(500, 200));
    EXPECT_EQ(result.logDetails.at(QStringLiteral("target")), V::string(QStringLiteral("window:0x2a00007")));
}

TEST_F(MoveMouseActionTest, APointerHeldAwayFailsAfterSixReadingsAndOneMorePause) {
    struct Case {
        const char* label;
        std::optional<QRectF> bounds;
        bool unreadable;
        std::optional<QPointF> observed;
        std::optional<Clock::Duration> ends; // none: matched at once
    };
    const Case cases[] = {
        {"2 points away", QRectF(0, 0, 717.5, 447.5), false, QPointF(717.5, 447.5), 120ms},
        {"never readable", std::nullopt, true, std::nullopt, 120ms},
        {"0.6 points away", QRectF(0, 0, 718.9, 448.9), false, QPointF(718.9, 448.9), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SimulatedInputInjector fresh;
        fresh.setPointerBounds(c.bounds);
        if (c.unreadable) {
            fresh.setPointer(std::nullopt);
        }
        MoveMouseActionHandler moving{fresh, screens, clock};
        test::TaskProbe<std::optional<test::ThrownError>> probe(test::codedErrorOf(moving.execute(
            contextOf(screenPosition("HDMI-1", RulePointCoordinateMode::percentage, 50, 50)))));
        if (!c.ends) {
            ASSERT_TRUE(probe.done());
            EXPECT_FALSE(probe.value().has_value());
            continue;
        }
        clock.advance(*c.ends - 1ms);
        EXPECT_FALSE(probe.done());
        clock.advance(1ms);
        ASSERT_TRUE(probe.done());
        ASSERT_TRUE(probe.value().has_value());
        const test::ThrownError& error = *probe.value();
        EXPECT_EQ(error.code, QStringLiteral("move_mouse_verification_failed"));
        EXPECT_EQ(error.message, QStringLiteral("The pointer did not reach the requested position."));
        const V unavailable = V::string(QStringLiteral("unavailable"));
        EXPECT_EQ(error.details.at(QStringLiteral("verification")),
                  asLogged({{QStringLiteral("v"),
                             V::object({{QStringLiteral("status"), V::string(QStringLiteral("mismatch"))},
                                        {QStringLiteral("observedX"),
                                         c.observed ? V::number(c.observed->x()) : unavailable},
                                        {QStringLiteral("observedY"),
                                         c.observed ? V::number(c.observed->y()) : unavailable}})}})
                      .at(QStringLiteral("v")));
        EXPECT_EQ(error.details.at(QStringLiteral("apiCalled")), V::boolean(true));
        EXPECT_EQ(fresh.postedEvents().size(), 1);
    }
}

TEST_F(MoveMouseActionTest, CancellationDuringTheCheckEndsTheRun) {
    injector.setPointerBounds(QRectF(0, 0, 10, 10));
    CancellationSource cancel;
    test::TaskProbe<RuleActionExecutionResult> probe(handler.execute(contextOf(
        screenPosition("HDMI-1", RulePointCoordinateMode::fixed, 100, 100), std::nullopt, cancel.token())));
    clock.advance(30ms);
    cancel.cancel();
    clock.runDue();
    ASSERT_TRUE(probe.done());
    EXPECT_TRUE(probe.threw<CancellationError>());
}

TEST_F(MoveMouseActionTest, TheApplicationRegistersTheMoveOnItsScreens) {
    SimulatedPlatform sim;
    const auto handlers = makeActionHandlers(sim.platform);
    const auto found = std::find_if(handlers.begin(), handlers.end(), [](const auto& h) {
        return h->componentKey() == RuleComponentKey(QStringLiteral("action.system.move-mouse"));
    });
    ASSERT_NE(found, handlers.end());
    test::runTask(
        (*found)->execute(contextOf(screenPosition("SIM-1", RulePointCoordinateMode::fixed, 5, 6))));
    EXPECT_EQ(sim.input.pointer(), std::optional(QPointF(5, 6)));
}

} // namespace
} // namespace mivo
