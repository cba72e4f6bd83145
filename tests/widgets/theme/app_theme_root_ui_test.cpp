#include "platform/notification_hub.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_appearance.h"
#include "widgets/theme/app_theme_root.h"
#include "widgets/theme/theme_manager.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace mivo {
namespace {

struct AppThemeRootTest : ::testing::Test {
    SimulatedAppearance appearance;
    MemorySettings settings;
    NotificationHub hub;
};

TEST_F(AppThemeRootTest, StoredThemeDecidesWhetherTheSystemAppearanceMatters) {
    struct Case {
        std::optional<QString> stored;
        bool systemDark;
        AppTheme scheme;
    };
    const Case cases[] = {
        {QStringLiteral("dark"), false, AppTheme::Dark},
        {QStringLiteral("dark"), true, AppTheme::Dark},
        {QStringLiteral("light"), true, AppTheme::Light},
        {QStringLiteral("system"), true, AppTheme::Dark},
        {QStringLiteral("system"), false, AppTheme::Light},
        {std::nullopt, true, AppTheme::Dark},
        {QStringLiteral("anything"), true, AppTheme::Dark},
        {QStringLiteral("anything"), false, AppTheme::Light},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or("<absent>").toStdString());
        appearance.setDark(c.systemDark);
        if (c.stored) {
            settings.setValue("appTheme", *c.stored);
        } else {
            settings.remove("appTheme");
        }
        ThemeManager manager(appearance, settings, hub);
        QWidget window;
        QWidget child(&window);
        new AppThemeRoot(window, &manager, settings);
        EXPECT_EQ(appPaletteOf(&child).scheme, c.scheme);
        // A change of the system appearance reaches the palette only when the theme follows it.
        appearance.setDark(!c.systemDark);
        const bool follows = appThemeOf(&child) == AppTheme::System;
        const AppTheme flipped = c.scheme == AppTheme::Dark ? AppTheme::Light : AppTheme::Dark;
        EXPECT_EQ(appPaletteOf(&child).scheme, follows ? flipped : c.scheme);
    }
}

TEST_F(AppThemeRootTest, RebuildsWhenTheStoredThemeChangesAndSetsQtsPalette) {
    ThemeManager manager(appearance, settings, hub);
    QWidget window;
    QWidget child(&window);
    auto* root = new AppThemeRoot(window, &manager, settings);
    int rebuilt = 0;
    QObject::connect(root, &AppThemeRoot::paletteChanged, [&] { ++rebuilt; });
    EXPECT_EQ(appPaletteOf(&child), AppPalette::light());
    settings.setValue("appTheme", "dark");
    EXPECT_EQ(appPaletteOf(&child), AppPalette::dark());
    EXPECT_EQ(rebuilt, 1);
    EXPECT_EQ(child.palette().color(QPalette::Base), AppPalette::dark().buttons.textFieldBackground);

    QWidget orphan;
    EXPECT_EQ(&appPaletteOf(&orphan), &defaultAppPalette());
}

} // namespace
} // namespace mivo
