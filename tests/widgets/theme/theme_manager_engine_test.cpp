#include "platform/notification_hub.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_appearance.h"
#include "widgets/theme/theme_manager.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

struct ThemeManagerTest : ::testing::Test {
    SimulatedAppearance appearance;
    MemorySettings settings;
    NotificationHub hub;
    int posts = 0;

    void SetUp() override {
        QObject::connect(&hub, &NotificationHub::posted, [this](const QString& name, const QVariantMap&) {
            if (name == QLatin1String(appThemeDidChangeNotification)) {
                ++posts;
            }
        });
    }
};

TEST_F(ThemeManagerTest, FollowsTheAppearanceAndAnnouncesEachChange) {
    appearance.setDark(true);
    ThemeManager manager(appearance, settings, hub);
    EXPECT_EQ(manager.currentSystemTheme(), AppTheme::Dark);
    EXPECT_EQ(ThemeManager::shared(), &manager);

    std::vector<AppTheme> published;
    QObject::connect(&manager, &ThemeManager::currentSystemThemeChanged,
                     [&](AppTheme theme) { published.push_back(theme); });
    appearance.setDark(false);
    EXPECT_EQ(manager.currentSystemTheme(), AppTheme::Light);
    EXPECT_EQ(published, std::vector<AppTheme>{AppTheme::Light});
    EXPECT_EQ(posts, 1);
}

TEST_F(ThemeManagerTest, AnnouncesAStoredThemeOnlyWhenItDiffersFromTheLastSeen) {
    settings.setValue("appTheme", "light");
    ThemeManager manager(appearance, settings, hub);
    EXPECT_EQ(manager.storedAppTheme(), AppTheme::Light);

    settings.setValue("otherKey", "dark");
    EXPECT_EQ(posts, 0);
    settings.setValue("appTheme", "dark");
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(manager.storedAppTheme(), AppTheme::Dark);
    settings.setValue("appTheme", "sepia");
    EXPECT_EQ(manager.storedAppTheme(), AppTheme::System);
    settings.remove("appTheme");
    EXPECT_EQ(posts, 3);
    EXPECT_EQ(manager.storedAppTheme(), AppTheme::System);
}

} // namespace
} // namespace mivo
