#include "../controls/themed_window.h"
#include "shared/localization.h"
#include "ui_environment_listener.h"
#include "widgets/controls/instant_tooltip.h"
#include "widgets/environment/app_ui_text.h"
#include "widgets/environment/rule_flow_animation.h"
#include "widgets/environment/ui_environment.h"

#include <QEvent>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using Listener = test::UiEnvironmentListener;

TEST(UiEnvironmentTest, NearestValueWinsAndDefaultsFollowTheThemeRoot) {
    test::ThemedWindow window(QStringLiteral("dark"));
    auto* middle = new QWidget(window.root.get());
    auto* leaf = new QWidget(middle);
    EXPECT_EQ(appPaletteOf(leaf), AppPalette::dark());
    EXPECT_TRUE(UiEnvironment::of(leaf).instantTooltipPresentationEnabled());

    UiEnvironment::set(*window.root, UiEnvironment::of(window.root.get()).withPalette(AppPalette::light()));
    UiEnvironment::set(*middle, UiEnvironment::of(middle).withInstantTooltipPresentationEnabled(false));
    EXPECT_EQ(appPaletteOf(leaf), AppPalette::light());
    EXPECT_FALSE(UiEnvironment::of(leaf).instantTooltipPresentationEnabled());
    EXPECT_TRUE(UiEnvironment::of(window.root.get()).instantTooltipPresentationEnabled());
    // The instant tooltips obey the same switch.
    EXPECT_FALSE(InstantTooltipAnchor::presentationEnabled(leaf));
    EXPECT_TRUE(InstantTooltipAnchor::presentationEnabled(window.root.get()));
}

TEST(UiEnvironmentTest, ChangesReachTheSubtreeAfterTheyHappenNeverOnFirstSet) {
    test::ThemedWindow window;
    auto* top = new Listener(window.root.get());
    auto* child = new Listener(top);
    auto* outside = new Listener(window.root.get());
    const UiEnvironment first = UiEnvironment::of(top);
    UiEnvironment::set(*top, first);
    EXPECT_EQ(top->changes + child->changes, 0);
    UiEnvironment::set(*top, first);
    EXPECT_EQ(top->changes + child->changes, 0);

    std::optional<bool> seen;
    UiEnvironment::set(*top, first.withInstantTooltipPresentationEnabled(false));
    seen = UiEnvironment::of(child).instantTooltipPresentationEnabled();
    EXPECT_EQ(top->changes, 1);
    EXPECT_EQ(child->changes, 1);
    EXPECT_EQ(outside->changes, 0);
    EXPECT_EQ(seen, false);
}

TEST(UiEnvironmentTest, InnerOverridesSurviveAnOuterChangeAndTheRestFollows) {
    test::ThemedWindow window;
    auto* outer = new QWidget(window.root.get());
    auto* inner = new Listener(outer);
    UiEnvironment::set(*outer, UiEnvironment::of(outer));
    UiEnvironment::set(*inner, UiEnvironment::of(inner).withInstantTooltipPresentationEnabled(false));

    UiEnvironment::set(*outer, UiEnvironment::of(outer).withPalette(AppPalette::dark()));
    EXPECT_EQ(appPaletteOf(inner), AppPalette::dark());
    EXPECT_FALSE(UiEnvironment::of(inner).instantTooltipPresentationEnabled());
    EXPECT_EQ(inner->changes, 1);
}

TEST(UiEnvironmentTest, FollowsItsThemeRoot) {
    test::ThemedWindow window;
    UiEnvironment::followThemeRoot(*window.root);
    EXPECT_EQ(appPaletteOf(window.root.get()), AppPalette::light());
    window.settings.setValue(QStringLiteral("appTheme"), QStringLiteral("dark"));
    QCoreApplication::processEvents();
    EXPECT_EQ(appPaletteOf(window.root.get()), AppPalette::dark());
}

/// Reads its palette when Qt's palette reaches it, as controls that recolour their parts do.
class PaletteChangeReader final : public QWidget {
public:
    using QWidget::QWidget;
    std::optional<AppTheme> seen;

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::PaletteChange) {
            seen = appPaletteOf(this).scheme;
        }
        QWidget::changeEvent(event);
    }
};

TEST(UiEnvironmentTest, QtsPaletteChangeFindsTheFollowingEnvironmentAlreadyChanged) {
    test::ThemedWindow window;
    UiEnvironment::followThemeRoot(*window.root);
    auto* inner = new QWidget(window.root.get());
    UiEnvironment::set(*inner, UiEnvironment::of(inner).withInstantTooltipPresentationEnabled(false));
    auto* reader = new PaletteChangeReader(inner);
    window.settings.setValue(QStringLiteral("appTheme"), QStringLiteral("dark"));
    QCoreApplication::processEvents();
    EXPECT_EQ(reader->seen, AppTheme::Dark);
    EXPECT_EQ(appPaletteOf(reader), AppPalette::dark());
}

TEST(RuleFlowEaseOutTest, OneSharedCurveThroughItsControlPoints) {
    const QEasingCurve& curve = ruleFlowEaseOut();
    EXPECT_EQ(&curve, &ruleFlowEaseOut());
    EXPECT_EQ(curve.type(), QEasingCurve::BezierSpline);
    EXPECT_EQ(curve.toCubicSpline(), (QList<QPointF>{{0.22, 1}, {0.36, 1}, {1, 1}}));
    EXPECT_DOUBLE_EQ(curve.valueForProgress(0), 0);
    EXPECT_NEAR(curve.valueForProgress(1), 1, 1e-9);
    // A strong ease-out: most of the way covered early.
    EXPECT_GT(curve.valueForProgress(0.25), 0.75);
    EXPECT_EQ(ruleFlowEaseOutDuration.count(), 300);
}

} // namespace
} // namespace mivo

namespace mivo {
namespace {

TEST(AppUITextTest, EnglishTextIsTheKey) {
    MemorySettings settings;
    installLocalizationSettings(&settings);
    EXPECT_EQ(appUIText(QStringLiteral("Got it")), "Got it");
    settings.setValue(QStringLiteral("appLanguage"), QStringLiteral("zh-Hans"));
    EXPECT_EQ(appUIText(QStringLiteral("Got it")), QStringLiteral("知道了"));
    EXPECT_EQ(appUIText(QStringLiteral("Not in any table")), "Not in any table");
    installLocalizationSettings(nullptr);
}

} // namespace
} // namespace mivo
