#include "platform/sim/simulated_screens.h"
#include "ui/value_editing/composite/rule_window_screen_inline_picker.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(CanvasScreenDisplayContext, NamesTheScreensConnectedAtEachCall) {
    SimulatedScreens screens;
    screens.setUnknown();
    EXPECT_EQ(RuleWindowScreenInlinePicker::screenDisplayContext(screens), RuleValueDisplayContext::empty());

    screens.setScreens({{QStringLiteral("HDMI-1"), QRect(0, 0, 1920, 1080), true},
                        {QStringLiteral("DP-2"), QRect(1920, 0, 1280, 1024), false}});
    const RuleValueDisplayContext both = RuleWindowScreenInlinePicker::screenDisplayContext(screens);
    EXPECT_EQ(both.screenTitlesByIdentifier,
              (QHash<QString, QString>{{QStringLiteral("HDMI-1"), QStringLiteral("HDMI-1")},
                                       {QStringLiteral("DP-2"), QStringLiteral("DP-2")}}));
    EXPECT_TRUE(both.ruleTitlesByID.isEmpty());
    EXPECT_FALSE(both.currentRuleID);
    // A stored identifier of a screen that went reads "Screen".
    screens.setScreens({{QStringLiteral("DP-2"), QRect(0, 0, 1280, 1024), true}});
    const RuleValueDisplayContext one = RuleWindowScreenInlinePicker::screenDisplayContext(screens);
    EXPECT_EQ(one.screenTitle(RuleComponentValue::string(QStringLiteral("HDMI-1"))),
              QStringLiteral("Screen"));
    EXPECT_EQ(one.screenTitle(RuleComponentValue::string(QStringLiteral("DP-2"))), QStringLiteral("DP-2"));
}

} // namespace
} // namespace mivo
