#include "platform/sim/memory_settings.h"
#include "ui/app_state/main_content_mode.h"
#include "ui/workspace/automation_empty_state_view.h"
#include "widgets/controls/automation_buttons.h"
#include "widgets/controls/automation_link_button.h"
#include "widgets/theme/app_theme_root.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace mivo {
namespace {

struct EmptyState : ::testing::Test {
    EmptyState() {
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
        settings.setValue(QStringLiteral("appTheme"), QStringLiteral("light"));
        root = std::make_unique<QWidget>();
        new AppThemeRoot(*root, nullptr, settings);
        view = new AutomationEmptyStateView([this] { ++adds; }, [this] { ++galleries; }, root.get());
    }
    void showAt(QSize size) {
        root->resize(size);
        view->resize(size);
        root->show();
        QCoreApplication::processEvents();
    }

    MemorySettings settings;
    std::unique_ptr<QWidget> root;
    AutomationEmptyStateView* view = nullptr;
    int adds = 0;
    int galleries = 0;
};

TEST_F(EmptyState, TitleBlockSits190BelowTheTopWhateverTheHeight) {
    for (const int height : {500, 900}) {
        showAt({700, height});
        EXPECT_EQ(view->titleLabel()->text(), "Create your first Rule");
        EXPECT_EQ(view->titleLabel()->mapTo(view, QPoint(0, 0)).y(), 190) << height;
    }
}

TEST_F(EmptyState, ExplanationWrapsIn390AndStopsAtThreeLines) {
    showAt({700, 700});
    QLabel* explanation = view->explanationLabel();
    EXPECT_EQ(explanation->width(), 390);
    const qreal line = QFontMetricsF(explanation->font()).lineSpacing();
    EXPECT_GT(explanation->height(), line * 1.5);
    explanation->setText(
        QString(60, QLatin1Char(' ')).replace(QLatin1String(" "), QLatin1String("longer words ")));
    QCoreApplication::processEvents();
    EXPECT_LE(explanation->height(), qCeil(line * 3));
}

TEST_F(EmptyState, EachButtonCallsItsClosureOnce) {
    showAt({700, 700});
    QWidget* add = view->addRuleButton();
    QWidget* gallery = view->galleryLink();
    EXPECT_EQ(add->objectName(), "automation.add-rule");
    EXPECT_EQ(gallery->accessibleName(), "Not sure where to start? Explore the Rule Gallery");
    QTest::mouseClick(add, Qt::LeftButton, {}, add->rect().center());
    QTest::mouseClick(gallery, Qt::LeftButton, {}, gallery->rect().center());
    EXPECT_EQ(adds, 1);
    EXPECT_EQ(galleries, 1);
}

TEST(MainContentModeText, SettingsPagesAreStoredAsTheirWords) {
    for (const SettingsPage page : {SettingsPage::general, SettingsPage::permissions, SettingsPage::about}) {
        EXPECT_EQ(settingsPageFromRawValue(settingsPageRawValue(page)), page);
    }
    EXPECT_EQ(settingsPageRawValue(SettingsPage::permissions), "permissions");
    EXPECT_FALSE(settingsPageFromRawValue(u"General"));
}

} // namespace
} // namespace mivo
