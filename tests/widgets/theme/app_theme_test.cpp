#include "widgets/theme/app_theme.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(AppThemeTest, RawValuesRoundTripAndOtherTextsAreNoTheme) {
    for (AppTheme theme : allAppThemes) {
        EXPECT_EQ(appThemeFromRawValue(appThemeRawValue(theme)), theme);
    }
    EXPECT_EQ(appThemeRawValue(AppTheme::System), "system");
    EXPECT_FALSE(appThemeFromRawValue(u"Dark"));
    EXPECT_FALSE(appThemeFromRawValue(u""));
}

TEST(AppThemeTest, StoredValuesAreReadLeniently) {
    struct Case {
        std::optional<QString> stored;
        AppTheme theme;
    };
    const Case cases[] = {
        {QStringLiteral("dark"), AppTheme::Dark},     {QStringLiteral("light"), AppTheme::Light},
        {QStringLiteral("system"), AppTheme::System}, {std::nullopt, AppTheme::System},
        {QStringLiteral("DARK"), AppTheme::System},   {QStringLiteral("sepia"), AppTheme::System},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(appThemeFromStoredValue(c.stored), c.theme) << c.stored.value_or("<absent>").toStdString();
    }
}

} // namespace
} // namespace mivo
