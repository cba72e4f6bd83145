#include "model/catalog/trigger_keys.h"
#include "model/presentation/rule_spatial_window_target_presentation.h"
#include "model/presentation/rule_variable_scope.h"
#include "model/qt_printers.h"
#include "model/variable_test_catalog.h"

#include <gtest/gtest.h>

using namespace mivo;
using namespace Qt::StringLiterals;
using test::instance;
using test::withInstances;

namespace {

using Source = RuleVariableReference::Source;

class SpatialWindowTargetTest : public ::testing::Test {
protected:
    test::VariableTestCatalog fixture;
    // Two app-launch triggers (one window-less list) and an action node: copy, then a capture.
    RuleNode root = withInstances(
        test::trigger(
            1, {withInstances(test::action(2), {instance(20, "action.file.copy"),
                                                instance(21, "action.image.capture-screen-or-window")})}),
        {instance(10, TriggerKeys::focusedWindowChanged.data()),
         instance(11, TriggerKeys::focusedWindowChanged.data())});
    RuleVariableScope scope =
        *RuleVariableScope::forInstance(test::uuid(21), RuleNodeKind::action, root, fixture.catalog);
};

} // namespace

TEST_F(SpatialWindowTargetTest, WithoutAReference) {
    EXPECT_EQ(RuleSpatialWindowTargetPresentation::resolve(std::nullopt, scope),
              (RuleSpatialWindowTargetPresentation{u"Window"_s, false, false, std::nullopt, std::nullopt}));
}

TEST_F(SpatialWindowTargetTest, ACommonWindowIsConfiguredEvenOutsideTheScope) {
    const RuleVariableReference focused{Source::common, std::nullopt, std::nullopt,
                                        u"common.focused-window"_s};
    const auto presentation =
        RuleSpatialWindowTargetPresentation::resolve(focused, RuleVariableScope::empty());
    EXPECT_EQ(presentation, (RuleSpatialWindowTargetPresentation{u"Focused Window"_s, true, false,
                                                                 std::nullopt, std::nullopt}));
}

TEST_F(SpatialWindowTargetTest, AWindowOutputOfTheScope) {
    const RuleVariableReference window{Source::trigger, test::uuid(1), test::uuid(11),
                                       u"trigger.application-window.focused-window-changed.window"_s};
    const auto presentation = RuleSpatialWindowTargetPresentation::resolve(window, scope);
    EXPECT_TRUE(presentation.isConfigured);
    EXPECT_FALSE(presentation.unavailableHelp);
    EXPECT_EQ(presentation.title, u"Window"_s);
    EXPECT_EQ(presentation.availabilityHelp,
              u"**Window** is only available when the **Focused Window Changed** trigger runs. "
              u"Otherwise, it returns an empty value."_s);
}

TEST_F(SpatialWindowTargetTest, MissingOrNonWindowVariablesAreUnavailable) {
    const struct {
        const char* name;
        RuleVariableReference reference;
        const char* title;
    } cases[] = {
        {"action output outside the scope",
         {Source::action, test::uuid(2), test::uuid(21), u"action.capture-screen-or-window.file-path"_s},
         "Cached Screenshot File Path"},
        {"a text variable of the scope",
         {Source::trigger, test::uuid(1), test::uuid(10),
          u"trigger.application-window.focused-window-changed.windowTitle"_s},
         "Window Title"},
        {"a common text variable",
         {Source::common, std::nullopt, std::nullopt, u"common.focused-window-title"_s},
         "Focused Window Title"},
        {"a trigger window of another producer",
         {Source::trigger, test::uuid(1), test::uuid(12),
          u"trigger.application-window.focused-window-changed.window"_s},
         "Window"},
    };
    for (const auto& c : cases) {
        const auto presentation = RuleSpatialWindowTargetPresentation::resolve(c.reference, scope);
        EXPECT_FALSE(presentation.isConfigured) << c.name;
        EXPECT_TRUE(presentation.isUnavailable) << c.name;
        EXPECT_EQ(presentation.title, QString::fromUtf8(c.title)) << c.name;
        EXPECT_EQ(presentation.unavailableHelp,
                  u"**"_s + QString::fromUtf8(c.title) + u"** is unavailable. Replace or remove it."_s)
            << c.name;
    }
}
