#include "settings_test_support.h"
#include "ui/settings/settings_page_footer.h"
#include "ui/settings/settings_sidebar_view.h"
#include "ui/settings/settings_text.h"
#include "widgets/controls/automation_link_button.h"

#include <QTest>
#include <gtest/gtest.h>

namespace mivo {
namespace {

void click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    test::SettingsWindow::settle();
}

struct SidebarFixture {
    SidebarFixture() {
        SettingsSidebarView::Configuration configuration;
        configuration.onSelect = [this](SettingsPage page) {
            recorder.calls << QStringLiteral("onSelect ") + settingsPageRawValue(page);
        };
        configuration.onBackToRules = [this] {
            recorder.calls << QStringLiteral("onBackToRules");
        };
        configuration.analytics = recorder.analytics();
        sidebar = new SettingsSidebarView(std::move(configuration));
        window.show(sidebar);
    }
    test::SettingsRecorder recorder;
    test::SettingsWindow window{QStringLiteral("light"), {220, 500}};
    SettingsSidebarView* sidebar = nullptr;
};

TEST(SettingsSidebarTest, EveryClickTracksThenSelectsAlsoTheSelectedPage) {
    SidebarFixture f;
    click(f.sidebar->row(SettingsPage::general));
    click(f.sidebar->row(SettingsPage::about));
    click(f.sidebar->backToRulesRow());

    EXPECT_EQ(
        f.recorder.calls,
        (QStringList{QStringLiteral("Sidebar - Click General"), QStringLiteral("onSelect general"),
                     QStringLiteral("Sidebar - Click About"), QStringLiteral("onSelect about"),
                     QStringLiteral("Sidebar - Click Back to Rules"), QStringLiteral("onBackToRules")}));
    EXPECT_EQ(f.sidebar->selection(), SettingsPage::about);
    EXPECT_EQ(f.sidebar->row(SettingsPage::about)->objectName(), QStringLiteral("settings.page.about"));
    EXPECT_EQ(f.sidebar->row(SettingsPage::about)->height(), 32);
}

TEST(SettingsSidebarTest, RowBackgroundPrefersSelectionOverHover) {
    const AppPalette& palette = AppPalette::light();
    EXPECT_EQ(SettingsSidebarRow::background(true, true, palette),
              palette.chrome.settingsSelectionBackground);
    EXPECT_EQ(SettingsSidebarRow::background(false, true, palette), palette.chrome.settingsHoverBackground);
    EXPECT_EQ(SettingsSidebarRow::background(false, false, palette), QColor(Qt::transparent));

    SidebarFixture f;
    SettingsSidebarRow* selected = f.sidebar->row(SettingsPage::general);
    const QColor before = selected->currentBackground();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(selected, &enter);
    EXPECT_TRUE(selected->isHovering());
    EXPECT_EQ(selected->currentBackground(), before);
}

TEST(SettingsFooterTest, FiveLinksWithFourSeparatorsEachTrackedBeforeItOpens) {
    test::SettingsRecorder recorder;
    AppLinks links;
    links.open = [&](const QUrl& url) {
        recorder.calls << QStringLiteral("open ") + url.toString();
    };
    struct Case {
        SettingsPage page;
        int link;
        QStringList expected;
    };
    const QList<Case> cases{
        {SettingsPage::permissions,
         3,
         {QStringLiteral("Settings - Click Footer Link destination=terms page=permissions"),
          QStringLiteral("open https://mivo.app/terms")}},
        {SettingsPage::about,
         4,
         {QStringLiteral("Settings - Click Footer Link destination=contact page=about"),
          QStringLiteral("open mailto:support@mivo.app")}},
    };
    for (const Case& c : cases) {
        recorder.calls.clear();
        test::SettingsWindow window(QStringLiteral("light"), {900, 80});
        auto* footer = new SettingsPageFooter(c.page, links, recorder.analytics());
        window.show(footer);

        QStringList titles;
        for (AutomationLinkButton* link : footer->linkButtons()) {
            titles << link->configuration().title;
        }
        EXPECT_EQ(titles, (QStringList{QStringLiteral("Home"), QStringLiteral("Rule Gallery"),
                                       QStringLiteral("Privacy Policy"), QStringLiteral("Terms of Use"),
                                       QStringLiteral("Contact")}));
        ASSERT_EQ(footer->separators().size(), 4);
        EXPECT_EQ(footer->separators().first()->text(), QStringLiteral("·"));
        EXPECT_GT(footer->separators().first()->x(), footer->linkButtons().first()->x());

        click(footer->linkButtons()[c.link]);
        EXPECT_EQ(recorder.calls, c.expected);
    }
}

} // namespace
} // namespace mivo
