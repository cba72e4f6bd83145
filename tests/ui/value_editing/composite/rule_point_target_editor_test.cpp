#include "composite_test_support.h"
#include "model/configurations/rule_sourced_value.h"
#include "support/task_helpers.h"
#include "ui/screen_selection/rule_screen_point_selection_controller.h"
#include "ui/value_editing/composite/rule_point_target_editor.h"
#include "ui/value_editing/composite/rule_point_target_fragment_widgets.h"

namespace mivo {
namespace {

using namespace test;

RulePointTarget pointTarget(RuleSpatialTargetKind kind, RulePointCoordinateMode mode,
                            std::optional<QString> screen, std::optional<RuleVariableReference> window,
                            RuleComponentValue x, RuleComponentValue y) {
    RulePointTarget target;
    target.kind = kind;
    target.coordinateMode = mode;
    target.screenIdentifier = std::move(screen);
    target.window = std::move(window);
    target.xValue = std::move(x);
    target.yValue = std::move(y);
    return target;
}

class PointTargetEditor : public ::testing::Test {
protected:
    RulePointTargetFragmentEditor editor(RecordedValue& stored) {
        return {RulePointTargetEditorFragment::target, stored.binding(), RuleVariableScope::empty(),
                QStringLiteral("point")};
    }
    RulePointTarget decoded(const RecordedValue& stored) {
        return RulePointTarget::fromComponentValue(stored.value);
    }

    const RuleVariableReference window = commonReference(QStringLiteral("common.focused-window"));
    const RuleVariableReference number = commonReference(QStringLiteral("counter"));
};

TEST_F(PointTargetEditor, PercentageOffersWholeNumbersToAHundredAndTheUnitKeepsTheNumbers) {
    const RuleValueSchema percentage =
        RulePointTargetFragmentEditor::coordinateSchema(RulePointCoordinateMode::percentage);
    EXPECT_EQ(percentage.range, (RuleValueRange{0, 100, 1}));
    EXPECT_EQ(percentage.numberInput, RuleValueNumberInput::integer);
    EXPECT_EQ(RulePointTargetFragmentEditor::coordinateSchema(RulePointCoordinateMode::fixed).range,
              (RuleValueRange{0, std::nullopt, 1}));

    RecordedValue stored(pointTarget(RuleSpatialTargetKind::screen, RulePointCoordinateMode::percentage,
                                     QStringLiteral("LEFT"), std::nullopt, RuleComponentValue::number(40),
                                     RuleComponentValue::number(60))
                             .componentValue());
    const RulePointTargetFragmentEditor pointEditor = editor(stored);
    EXPECT_EQ(pointEditor.unit().get(), QStringLiteral("percentage"));
    EXPECT_EQ(pointEditor.unitPicker().title, QStringLiteral("%"));
    EXPECT_EQ(pointEditor.xEditor().schema.range->maximum, 100);
    pointEditor.xEditor().setNumberText(QStringLiteral("101"));
    EXPECT_TRUE(stored.writes.isEmpty()) << "above a hundred percent is refused";

    pointEditor.unit().set(QStringLiteral("fixed"));
    EXPECT_EQ(decoded(stored).coordinateMode, RulePointCoordinateMode::fixed);
    EXPECT_EQ(decoded(stored).xValue, RuleComponentValue::number(40));
    EXPECT_EQ(decoded(stored).yValue, RuleComponentValue::number(60));
    EXPECT_EQ(pointEditor.unitPicker().title, QStringLiteral("pt"));
    EXPECT_FALSE(pointEditor.xEditor().schema.range->maximum) << "the maximum is lifted";
    pointEditor.xEditor().setNumberText(QStringLiteral("1500"));
    EXPECT_EQ(decoded(stored).xValue, RuleComponentValue::number(1500));

    const qsizetype writes = stored.writes.size();
    pointEditor.unit().set(QStringLiteral("inches"));
    EXPECT_EQ(stored.writes.size(), writes) << "an unknown unit writes nothing";
}

TEST_F(PointTargetEditor, ChoosingScreenOrWindowChangesOnlyTheKindAndTheChoice) {
    struct Case {
        const char* name;
        RulePointTarget before;
        std::function<void(const RulePointTargetFragmentEditor&)> choose;
        RulePointTarget after;
    };
    using Kind = RuleSpatialTargetKind;
    using Mode = RulePointCoordinateMode;
    const auto x = RuleComponentValue::number(5);
    const auto y = sourcedComponentValueForEditor(number);
    const QList<Case> cases = {
        {"screen after a window keeps the window",
         pointTarget(Kind::window, Mode::fixed, std::nullopt, window, x, y),
         [](const auto& e) { e.selectScreen(QStringLiteral("RIGHT")); },
         pointTarget(Kind::screen, Mode::fixed, QStringLiteral("RIGHT"), window, x, y)},
        {"window after a screen keeps the screen",
         pointTarget(Kind::screen, Mode::percentage, QStringLiteral("LEFT"), std::nullopt, x, y),
         [this](const auto& e) { e.selectWindow(window); },
         pointTarget(Kind::window, Mode::percentage, QStringLiteral("LEFT"), window, x, y)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordedValue stored(c.before.componentValue());
        c.choose(editor(stored));
        EXPECT_EQ(decoded(stored), c.after);
    }
}

TEST_F(PointTargetEditor, ConfiguredOnlyWithTheChoiceItsKindNeeds) {
    using Kind = RuleSpatialTargetKind;
    using Mode = RulePointCoordinateMode;
    const auto zero = RuleComponentValue::number(0);
    struct Case {
        RulePointTarget target;
        bool configured;
    };
    const QList<Case> cases = {
        {pointTarget(Kind::screen, Mode::fixed, std::nullopt, window, zero, zero), false},
        {pointTarget(Kind::screen, Mode::fixed, QStringLiteral("LEFT"), std::nullopt, zero, zero), true},
        {pointTarget(Kind::window, Mode::fixed, QStringLiteral("LEFT"), std::nullopt, zero, zero), false},
        {pointTarget(Kind::window, Mode::fixed, std::nullopt, window, zero, zero), true},
    };
    for (const Case& c : cases) {
        RecordedValue stored(c.target.componentValue());
        EXPECT_EQ(editor(stored).isConfigured(), c.configured);
    }
}

TEST_F(PointTargetEditor, CapturedPositionSwitchesToTheScreenInFixedPointsAndEscChangesNothing) {
    const RulePointTarget before =
        pointTarget(RuleSpatialTargetKind::window, RulePointCoordinateMode::percentage, std::nullopt, window,
                    sourcedComponentValueForEditor(number), RuleComponentValue::number(50));
    RecordedValue stored(before.componentValue());
    SimulatedScreenPointSelectionController controller;

    controller.setSelection(std::nullopt);
    runTask(RulePointTargetFragmentEditor::capturePosition(editor(stored), controller));
    EXPECT_TRUE(stored.writes.isEmpty()) << "a cancelled selection writes nothing";

    controller.setSelection(RuleScreenPointSelection{QStringLiteral("RIGHT"), 200, 300});
    runTask(RulePointTargetFragmentEditor::capturePosition(editor(stored), controller));
    EXPECT_EQ(decoded(stored), pointTarget(RuleSpatialTargetKind::screen, RulePointCoordinateMode::fixed,
                                           QStringLiteral("RIGHT"), window, RuleComponentValue::number(200),
                                           RuleComponentValue::number(300)));
    EXPECT_EQ(controller.requests(), 2);
}

TEST_F(PointTargetEditor, TargetMenuNamesTheChosenScreenAndADisconnectedOneScreen) {
    const QList<RuleValueMenuOption> screens{{QStringLiteral("LEFT"), QStringLiteral("LEFT")},
                                             {QStringLiteral("RIGHT"), QStringLiteral("RIGHT")}};
    const auto zero = RuleComponentValue::number(0);
    struct Case {
        RulePointTarget target;
        QString title;
    };
    const QList<Case> cases = {
        {pointTarget(RuleSpatialTargetKind::screen, RulePointCoordinateMode::fixed, QStringLiteral("RIGHT"),
                     std::nullopt, zero, zero),
         QStringLiteral("RIGHT")},
        {pointTarget(RuleSpatialTargetKind::screen, RulePointCoordinateMode::fixed, QStringLiteral("HDMI-9"),
                     std::nullopt, zero, zero),
         QStringLiteral("Screen")},
        {pointTarget(RuleSpatialTargetKind::screen, RulePointCoordinateMode::fixed, std::nullopt,
                     std::nullopt, zero, zero),
         QStringLiteral("Screen")},
    };
    SimulatedScreenPointSelectionController controller;
    for (const Case& c : cases) {
        RecordedValue stored(c.target.componentValue());
        const RuleSpatialTargetPicker picker = pointTargetKindPicker(editor(stored), &controller);
        EXPECT_EQ(picker.title(screens), c.title);
        const QList<FloatingContextMenuItem> menu = picker.menuItems(screens, nullptr);
        ASSERT_EQ(menu.size(), 2);
        EXPECT_EQ(menu[0].title, QStringLiteral("Screen"));
        EXPECT_EQ(menu[1].title, QStringLiteral("Window"));
        QStringList entries;
        for (const FloatingContextMenuItem& entry : *menu[0].submenuItems) {
            entries.append(entry.role == FloatingContextMenuItem::Role::separator ? QStringLiteral("—")
                                                                                  : entry.title);
        }
        EXPECT_EQ(entries, (QStringList{QStringLiteral("Capture Position…"), QStringLiteral("—"),
                                        QStringLiteral("LEFT"), QStringLiteral("RIGHT")}));
    }
    // Without the point selection there is nothing to capture with.
    RecordedValue stored(cases[0].target.componentValue());
    EXPECT_EQ(
        pointTargetKindPicker(editor(stored), nullptr).menuItems(screens, nullptr)[0].submenuItems->size(),
        2);
}

} // namespace
} // namespace mivo
