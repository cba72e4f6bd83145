#include "platform/linux/linux_permission_probe.h"
#include "platform/sim/simulated_updater.h"
#include "settings_test_support.h"
#include "shared/localization.h"
#include "shared/simulated_platform_fixture.h"
#include "shared/system_permissions.h"
#include "support/task_helpers.h"
#include "ui/settings/about_settings_page.h"
#include "ui/settings/permissions_settings_page.h"
#include "ui/settings/settings_layout.h"
#include "ui/settings/settings_text.h"
#include "widgets/controls/automation_buttons.h"
#include "widgets/controls/toggle_switch.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using Kind = AppPermissionState::Kind;

struct PermissionsFixture {
    PermissionsFixture() {
        sim.probe.setStatus(ProbedPermission::ScreenRecording, ProbedStatus::Allowed);
        sim.probe.setStatus(ProbedPermission::Accessibility, ProbedStatus::Allowed);
    }
    void refreshCache() {
        test::TaskProbe<void> refresh(permissions.cache().refreshAll());
        ASSERT_TRUE(test::detail::spinUntil(
            [&] {
                sim.clock.runDue();
                return refresh.done();
            },
            5000ms));
    }
    PermissionsSettingsPage* makePage() {
        auto* page = new PermissionsSettingsPage(permissions.cache(), sim.hub, [this](Kind kind) {
            calls << QStringLiteral("open ") + AppPermissionState::rawValue(kind);
        });
        window.show(page);
        return page;
    }

    test::SimulatedPlatform sim;
    SystemPermissions permissions{sim.platform};
    QStringList calls;
    test::SettingsWindow window;
};

TEST(PermissionsPageTest, GrantedCardsShowChecksWithoutButtonsScreenRecordingFirst) {
    PermissionsFixture f;
    f.refreshCache();
    PermissionsSettingsPage* page = f.makePage();

    ASSERT_EQ(page->statusCards().size(), 2);
    EXPECT_EQ(page->statusCards()[0]->permission(), (AppPermissionState{Kind::screenRecording, true}));
    EXPECT_EQ(page->statusCards()[1]->permission(), (AppPermissionState{Kind::accessibility, true}));
    EXPECT_LT(page->statusCards()[0]->y(), page->statusCards()[1]->y());
    EXPECT_LT(page->statusCards()[1]->y(), page->additionalAccessCard()->y());
    for (PermissionStatusCard* card : page->statusCards()) {
        EXPECT_EQ(card->statusSymbol(), QStringLiteral("checkmark.circle.fill"));
        EXPECT_EQ(card->openSettingsButton(), nullptr);
    }
}

TEST(PermissionsPageTest, AMissingPermissionOffersItsButtonAndTurnsGreenOnTheCachesChange) {
    PermissionsFixture f;
    f.sim.probe.setStatus(ProbedPermission::ScreenRecording, ProbedStatus::Denied);
    f.refreshCache();
    PermissionsSettingsPage* page = f.makePage();

    PermissionStatusCard* screen = page->statusCards()[0];
    EXPECT_EQ(screen->statusSymbol(), QStringLiteral("xmark.circle.fill"));
    ASSERT_NE(screen->openSettingsButton(), nullptr);
    EXPECT_EQ(page->statusCards()[1]->openSettingsButton(), nullptr);
    QTest::mouseClick(screen->openSettingsButton(), Qt::LeftButton, {},
                      screen->openSettingsButton()->rect().center());
    EXPECT_EQ(f.calls, QStringList{QStringLiteral("open screenRecording")});

    f.sim.probe.setStatus(ProbedPermission::ScreenRecording, ProbedStatus::Allowed);
    f.refreshCache();
    test::SettingsWindow::settle();
    EXPECT_EQ(page->statusCards()[0]->permission(), (AppPermissionState{Kind::screenRecording, true}));
    EXPECT_EQ(page->statusCards()[0]->openSettingsButton(), nullptr);
}

TEST(PermissionsPageTest, InSimplifiedChineseOnlyTheAccessibilityTitleChanges) {
    MemorySettings language;
    language.setValue(QStringLiteral("appLanguage"), QStringLiteral("zh-Hans"));
    installLocalizationSettings(&language);
    PermissionsFixture f;
    PermissionsSettingsPage* page = f.makePage();
    const QString screenTitle = page->statusCards()[0]->row()->title()->text();
    const QString accessibilityTitle = page->statusCards()[1]->row()->title()->text();
    installLocalizationSettings(nullptr);

    EXPECT_EQ(screenTitle, QStringLiteral("Screen Recording"));
    EXPECT_NE(accessibilityTitle, QStringLiteral("Accessibility"));
    EXPECT_FALSE(accessibilityTitle.isEmpty());
}

TEST(PermissionsPageTest, NamesNoAccessToShortcutsWhichHaveNoCounterpartHere) {
    const struct {
        const char* code;
        const char* detail;
    } languages[] = {{"en", "Includes access to individual apps, Bluetooth, and Notifications."},
                     {"zh-Hans", "包括对单个应用、蓝牙和通知的访问权限。"}};
    for (const auto& [code, expected] : languages) {
        MemorySettings language;
        language.setValue(QStringLiteral("appLanguage"), QString::fromUtf8(code));
        installLocalizationSettings(&language);
        PermissionsFixture f;
        f.refreshCache();
        PermissionsSettingsPage* page = f.makePage();
        QStringList texts;
        for (const SettingsText* text : page->findChildren<SettingsText*>()) {
            texts.append(text->text());
        }
        const auto* additional = page->additionalAccessCard()->findChild<SettingsDetailRow*>();
        const QString detail = additional ? additional->detail()->text() : QString();
        installLocalizationSettings(nullptr);

        EXPECT_EQ(detail, QString::fromUtf8(expected)) << code;
        for (const QString& text : texts) {
            EXPECT_FALSE(text.contains(QStringLiteral("Shortcuts")) ||
                         text.contains(QString::fromUtf8("快捷指令")))
                << code << " " << text.toStdString();
        }
        EXPECT_EQ(page->statusCards().size(), 2) << code;
    }
}

/// The Linux probe following the simulated bridge, as the application composes them, with the
/// cache refreshing after each of the probe's announcements.
struct BrowserCardFixture {
    BrowserCardFixture() {
        sim.workspace.setApplicationPath(QStringLiteral("chromium"),
                                         QStringLiteral("/usr/share/applications/chromium.desktop"));
        // Its first readings use the clock, which goes with the test.
        test::runTask(probe.settled());
        probe.attachBrowsers(sim.browsers, sim.workspace);
        permissions.cache().schedulePermissionStatusRefresh();
        settle();
    }
    static LinuxPermissionProbe::Options probeOptions(const QTemporaryDir& config) {
        LinuxPermissionProbe::Options options;
        options.autostartFolder = config.filePath(QStringLiteral("autostart"));
        return options;
    }
    void settle() {
        // The refresh after an announcement, then the page's answer to the cache's change.
        for (int i = 0; i < 5; ++i) {
            sim.clock.advance(std::chrono::milliseconds(700));
            test::SettingsWindow::settle();
        }
    }
    PermissionsSettingsPage* makePage() {
        auto* page = new PermissionsSettingsPage(
            permissions.cache(), sim.hub, [](Kind) {}, &sim.browsers,
            [this] {
                permissions.performResolution(RuleSystemPermissionRequirement::automationGoogleChrome);
            });
        window.show(page);
        return page;
    }
    void runChromium() {
        sim.workspace.addApplication(
            {.processIdentifier = 4242,
             .bundleIdentifier = QStringLiteral("chromium"),
             .bundlePath = QStringLiteral("/usr/share/applications/chromium.desktop"),
             .localizedName = QStringLiteral("Chromium")});
        settle();
    }
    void connect(BrowserConnection::State state) {
        sim.browsers.setConnection(BrowserKind::chrome,
                                   {state, QStringLiteral("Chromium"), QStringLiteral("chromium.desktop"),
                                    QStringLiteral("/usr/share/mivo/browser-extension")});
        settle();
    }

    test::SimulatedPlatform sim;
    QTemporaryDir config;
    LinuxPermissionProbe probe{sim.clock, probeOptions(config)};
    Platform platform = [this] {
        Platform composed = sim.platform;
        composed.permissions = &probe;
        return composed;
    }();
    SystemPermissions permissions{platform};
    test::SettingsWindow window;
};

TEST(PermissionsPageTest, TheGoogleChromeCardFollowsTheExtensionsConnection) {
    using Look = BrowserAutomationCard::Look;
    BrowserCardFixture f;
    PermissionsSettingsPage* page = f.makePage();
    ASSERT_NE(page->browserCard(), nullptr);
    EXPECT_EQ(page->browserCard()->look(), Look::unsupported) << "no browser at first";
    EXPECT_EQ(page->browserCard()->row()->title()->text(), QStringLiteral("Google Chrome"));
    EXPECT_EQ(
        page->browserCard()->row()->detail()->text(),
        QStringLiteral("Install Google Chrome or Chromium to let Rules work with its windows and tabs."));
    EXPECT_EQ(page->browserCard()->addExtensionButton(), nullptr);
    EXPECT_LT(page->statusCards()[1]->y(), page->browserCard()->y());
    EXPECT_LT(page->browserCard()->y(), page->additionalAccessCard()->y());

    // Each change of the bridge's connection reaches the card through the probe and the cache.
    // A closed browser's profiles say it: missing is missing whether Chromium runs or not.
    f.connect(BrowserConnection::State::extensionMissing);
    BrowserAutomationCard* missing = page->browserCard();
    ASSERT_EQ(missing->look(), Look::missing) << "with Chromium closed";
    EXPECT_EQ(missing->statusSymbol(), QStringLiteral("xmark.circle.fill"));
    EXPECT_EQ(missing->row()->title()->text(), QStringLiteral("Chromium"));
    EXPECT_EQ(
        missing->row()->detail()->text(),
        QStringLiteral("Mivo's extension is not added to Chromium. \u201cAdd Extension\u201d opens Chromium "
                       "and copies chrome://extensions: paste it into the address bar, turn on Developer "
                       "mode, click \u201cLoad unpacked\u201d, press Ctrl+L, paste the folder below (Copy) "
                       "and click Open."));
    ASSERT_NE(missing->folderText(), nullptr);
    EXPECT_EQ(missing->folderText()->text(), QStringLiteral("/usr/share/mivo/browser-extension"));
    // The folder lines up with the steps above it.
    page->resize(800, 1000);
    page->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(missing->folderText()->mapTo(missing, QPoint(0, 0)).x(),
              missing->row()->detail()->mapTo(missing, QPoint(0, 0)).x());
    ASSERT_NE(missing->copyFolderButton(), nullptr);
    QTest::mouseClick(missing->copyFolderButton(), Qt::LeftButton, {},
                      missing->copyFolderButton()->rect().center());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("/usr/share/mivo/browser-extension"));
    ASSERT_NE(missing->addExtensionButton(), nullptr);
    QTest::mouseClick(missing->addExtensionButton(), Qt::LeftButton, {},
                      missing->addExtensionButton()->rect().center());
    // The step: the browser started from its desktop entry, the page's address to paste; no file
    // manager is asked (none may run).
    EXPECT_EQ(f.sim.workspace.openedPaths(),
              QStringList{QStringLiteral("/usr/share/applications/chromium.desktop")});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("chrome://extensions"));
    EXPECT_TRUE(f.sim.workspace.fileManagerRequests().isEmpty());
    f.runChromium();
    EXPECT_EQ(page->browserCard()->look(), Look::missing) << "with Chromium running";

    f.connect(BrowserConnection::State::extensionOff);
    BrowserAutomationCard* off = page->browserCard();
    ASSERT_EQ(off->look(), Look::off);
    EXPECT_EQ(off->statusSymbol(), QStringLiteral("xmark.circle.fill"));
    EXPECT_EQ(
        off->row()->detail()->text(),
        QStringLiteral("Mivo's extension is switched off in Chromium. \u201cTurn It On\u201d opens Chromium "
                       "and copies chrome://extensions: paste it into the address bar and turn on the "
                       "switch on Mivo's card."));
    ASSERT_NE(off->addExtensionButton(), nullptr);
    EXPECT_EQ(off->folderText(), nullptr);

    f.connect(BrowserConnection::State::extensionInstalled);
    EXPECT_EQ(page->browserCard()->look(), Look::allowed) << "switched on, Chromium closed";
    EXPECT_EQ(page->browserCard()->addExtensionButton(), nullptr);

    f.connect(BrowserConnection::State::connected);
    EXPECT_EQ(page->browserCard()->look(), Look::allowed);
    EXPECT_EQ(page->browserCard()->statusSymbol(), QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(page->browserCard()->addExtensionButton(), nullptr);
    EXPECT_EQ(page->browserCard()->row()->detail()->text(),
              QStringLiteral("Allows Rules to work with the browser's windows and tabs."));

    f.connect(BrowserConnection::State::noBrowser);
    EXPECT_EQ(page->browserCard()->look(), Look::unsupported);
    EXPECT_EQ(page->statusCards().size(), 2) << "Screen Recording and Accessibility stay as they were";
}

struct AboutFixture {
    explicit AboutFixture(Updater& updater) {
        page = new AboutSettingsPage(8, updater, settings, recorder.analytics());
        window.show(page);
    }
    MemorySettings settings;
    test::SettingsRecorder recorder;
    test::SettingsWindow window;
    AboutSettingsPage* page = nullptr;
};

TEST(AboutPageTest, VersionTextNamesTheVersionOrSaysItIsUnavailable) {
    EXPECT_EQ(AboutSettingsPage::versionText(QStringLiteral("2.4.1")), QStringLiteral("Version 2.4.1"));
    EXPECT_EQ(AboutSettingsPage::versionText(QString()), QStringLiteral("Version unavailable"));
}

TEST(AboutPageTest, UpdatesShowsTheUpdatersSettingsAndTheDownloadSwitchTurnsChecksOn) {
    SimulatedUpdater updater;
    AboutFixture f(updater);
    updater.automaticChecks = false;
    updater.automaticDownloads = false;

    f.page->pressUpdates();
    ASSERT_TRUE(f.page->isShowingUpdateSettings());
    UpdateSettingsPopover* popover = f.page->popover();
    EXPECT_FALSE(popover->checksSwitch()->isOn());
    EXPECT_FALSE(popover->downloadsSwitch()->isEnabled());
    EXPECT_DOUBLE_EQ(popover->downloadsOpacity()->opacity(), 0.5);
    EXPECT_TRUE(popover->checkNowButton()->isEnabled());

    f.page->setAutomaticallyDownloadsUpdates(true);
    EXPECT_TRUE(updater.automaticChecks);
    EXPECT_TRUE(updater.automaticDownloads);
    EXPECT_TRUE(popover->checksSwitch()->isOn());
    EXPECT_TRUE(popover->downloadsSwitch()->isOn());
    EXPECT_TRUE(popover->downloadsSwitch()->isEnabled());
    EXPECT_EQ(f.settings.value(AboutSettingsPage::kAutomaticallyInstallsUpdatesKey), QVariant(true));
    EXPECT_EQ(f.settings.value(AboutSettingsPage::kAllowsAutomaticUpdatesKey), QVariant(true));

    f.page->checkNow();
    EXPECT_FALSE(f.page->isShowingUpdateSettings());
    EXPECT_EQ(updater.checks, std::vector<Updater::Check>{Updater::Check::interactive});

    // Changed elsewhere: the next press reads the updater again.
    updater.automaticChecks = false;
    f.page->pressUpdates();
    EXPECT_FALSE(f.page->popover()->checksSwitch()->isOn());
    EXPECT_EQ(f.recorder.calls,
              (QStringList{QStringLiteral("Settings - Click Updates action=open"),
                           QStringLiteral("Settings - Change Automatically Download Updates enabled=true"),
                           QStringLiteral("Settings - Click Check for Updates"),
                           QStringLiteral("Settings - Click Updates action=open")}));
}

/// No updater, as on Linux; records whatever still reaches it.
struct AbsentUpdater final : Updater {
    bool isSupported() const override { return false; }
    void startUpdater() override { calls << QStringLiteral("start"); }
    bool automaticallyChecksForUpdates() const override { return false; }
    void setAutomaticallyChecksForUpdates(bool) override { calls << QStringLiteral("checks"); }
    bool automaticallyDownloadsUpdates() const override { return false; }
    void setAutomaticallyDownloadsUpdates(bool) override { calls << QStringLiteral("downloads"); }
    bool hasLaunchedBefore() const override { return true; }
    void setHasLaunchedBefore() override {}
    void checkForUpdates(Check) override { calls << QStringLiteral("check"); }
    QStringList calls;
};

/// How far the most visible pixel of `widget` stands from the popover's own background.
int inkOf(UpdateSettingsPopover& popover, QWidget& widget) {
    QWidget* window = popover.window();
    const QImage shown = window->grab().toImage();
    const qreal ratio = shown.devicePixelRatio();
    const QPoint gap =
        popover.mapTo(window, QPoint(popover.width() / 2, popover.checksRow()->geometry().bottom() + 7));
    const QColor background = shown.pixelColor(gap * ratio);
    const QRect area(widget.mapTo(window, QPoint(0, 0)) * ratio, widget.size() * ratio);
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = shown.pixelColor(x, y);
            ink = std::max({ink, std::abs(pixel.red() - background.red()),
                            std::abs(pixel.green() - background.green()),
                            std::abs(pixel.blue() - background.blue())});
        }
    }
    return ink;
}

TEST(AboutPageTest, WithoutASupportedUpdaterTheControlsAreShownDisabledAndDoNothing) {
    SimulatedUpdater present;
    AboutFixture withUpdater(present);
    withUpdater.page->pressUpdates();
    UpdateSettingsPopover* usable = withUpdater.page->popover();
    const int usableRow = inkOf(*usable, *usable->checksRow());
    const int usableButton = inkOf(*usable, *usable->checkNowButton());
    withUpdater.page->pressUpdates();

    AbsentUpdater updater;
    AboutFixture f(updater);
    f.page->pressUpdates();
    UpdateSettingsPopover* popover = f.page->popover();
    EXPECT_FALSE(popover->checksSwitch()->isEnabled());
    EXPECT_FALSE(popover->downloadsSwitch()->isEnabled());
    EXPECT_FALSE(popover->checkNowButton()->isEnabled());
    // Faded, labels included, as the downloads row is while checks are off.
    EXPECT_LT(inkOf(*popover, *popover->checksRow()), usableRow * 0.7);
    EXPECT_LT(inkOf(*popover, *popover->checkNowButton()), usableButton * 0.7);

    QTest::mouseClick(popover->checksSwitch(), Qt::LeftButton);
    QTest::mouseClick(popover->checkNowButton(), Qt::LeftButton);
    f.page->setAutomaticallyChecksForUpdates(true);
    f.page->setAutomaticallyDownloadsUpdates(true);
    f.page->checkNow();
    EXPECT_FALSE(popover->checksSwitch()->isOn());
    EXPECT_EQ(updater.calls, QStringList());
    EXPECT_FALSE(f.settings.value(AboutSettingsPage::kAutomaticallyInstallsUpdatesKey).has_value());
    EXPECT_EQ(f.recorder.calls, QStringList{QStringLiteral("Settings - Click Updates action=open")});
}

} // namespace
} // namespace mivo
