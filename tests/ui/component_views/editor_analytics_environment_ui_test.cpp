#include "ui/component_views/rule_block_presentation.h"
#include "ui/controls/component_editor_analytics_context.h"
#include "widgets/environment/ui_environment.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace mivo::test {
namespace {

ComponentEditorAnalyticsContext instanceContext() {
    ComponentEditorAnalyticsContext context;
    context.componentKey = RuleComponentKey("action.beep");
    return context;
}

std::optional<ComponentEditorAnalyticsContext> contextOf(const QWidget& widget) {
    return UiEnvironment::of(&widget).value<ComponentEditorAnalyticsContextKey>();
}

TEST(EditorAnalyticsEnvironment, ReadersSeeTheNearestWriter) {
    QWidget editor;
    QWidget outsideControl(&editor);
    QWidget description(&editor);
    QWidget parameterControl(&description);
    QWidget hidden(&editor);
    QWidget belowHidden(&hidden);

    EXPECT_EQ(contextOf(parameterControl), std::nullopt);
    EXPECT_FALSE(UiEnvironment::of(&parameterControl).value<RuleBlockIncompleteStateKey>());

    UiEnvironment::set(
        editor, UiEnvironment::of(&editor).with<ComponentEditorAnalyticsContextKey>(instanceContext()));
    const ComponentEditorAnalyticsContext parameterContext =
        instanceContext().forParameter("sound", RuleValueDisplay::menu);
    UiEnvironment::set(
        description,
        UiEnvironment::of(&description).with<ComponentEditorAnalyticsContextKey>(parameterContext));
    UiEnvironment::set(hidden,
                       UiEnvironment::of(&hidden).with<ComponentEditorAnalyticsContextKey>(std::nullopt));

    EXPECT_EQ(contextOf(outsideControl), instanceContext());
    EXPECT_EQ(contextOf(parameterControl), parameterContext);
    EXPECT_EQ(contextOf(belowHidden), std::nullopt);

    // A later change of the outer value reaches the subtrees that did not set their own.
    ComponentEditorAnalyticsContext renamed = instanceContext();
    renamed.componentTitle = "Beep";
    UiEnvironment::set(editor, UiEnvironment::of(&editor).with<ComponentEditorAnalyticsContextKey>(renamed));
    EXPECT_EQ(contextOf(outsideControl), renamed);
    EXPECT_EQ(contextOf(parameterControl), parameterContext);
    EXPECT_EQ(contextOf(belowHidden), std::nullopt);
}

} // namespace
} // namespace mivo::test
