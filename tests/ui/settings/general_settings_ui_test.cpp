#include "platform/linux/xdg_launch_at_login.h"
#include "platform/notification_hub.h"
#include "platform/sim/simulated_launch_at_login.h"
#include "settings_test_support.h"
#include "shared/launch_at_login_manager.h"
#include "shared/localization.h"
#include "ui/settings/general_application_settings_section.h"
#include "ui/settings/settings_layout.h"
#include "ui/settings/settings_text.h"
#include "widgets/controls/automation_link_button.h"
#include "widgets/controls/toggle_switch.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace mivo {
namespace {

struct GeneralSectionFixture {
    explicit GeneralSectionFixture(LaunchAtLogin& service)
        : manager(service, hub) {
        section = new GeneralApplicationSettingsSection({settings, manager, recorder.analytics(), [this] {
                                                             recorder.calls
                                                                 << QStringLiteral("openLoginItems");
                                                         }});
        window.show(section);
    }
    void click(QWidget* widget) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        test::SettingsWindow::settle();
    }

    MemorySettings settings;
    NotificationHub hub;
    LaunchAtLoginManager manager;
    test::SettingsRecorder recorder;
    test::SettingsWindow window;
    GeneralApplicationSettingsSection* section = nullptr;
};

TEST(GeneralSettingsTest, MenuBarSwitchShowsOnWithoutAStoredValueAndStoresWhatIsChosen) {
    SimulatedLaunchAtLogin service;
    GeneralSectionFixture f(service);
    EXPECT_TRUE(f.section->menuBarSwitch()->isOn());

    f.click(f.section->menuBarSwitch());

    EXPECT_EQ(f.settings.value(QStringLiteral("showsMenuBarIcon")), QVariant(false));
    EXPECT_FALSE(f.section->menuBarSwitch()->isOn());
    EXPECT_EQ(f.recorder.calls,
              QStringList{QStringLiteral("Settings - Change Show in Menu Bar enabled=false")});

    // A change made elsewhere shows at once.
    f.settings.setValue(QStringLiteral("showsMenuBarIcon"), true);
    EXPECT_TRUE(f.section->menuBarSwitch()->isOn());
}

TEST(GeneralSettingsTest, TheIconSwitchIsNamedForTheTrayInBothLanguages) {
    const struct {
        const char* code;
        const char* label;
    } languages[] = {{"en", "Show in Tray"}, {"zh-Hans", "在托盘中显示"}};
    for (const auto& [code, label] : languages) {
        MemorySettings language;
        language.setValue(QStringLiteral("appLanguage"), QString::fromUtf8(code));
        installLocalizationSettings(&language);
        SimulatedLaunchAtLogin service;
        GeneralSectionFixture f(service);
        installLocalizationSettings(nullptr);

        const auto rows = f.section->findChildren<SettingsControlRow*>();
        const auto row = std::find_if(rows.cbegin(), rows.cend(), [&](const SettingsControlRow* candidate) {
            return candidate->control() == f.section->menuBarSwitch();
        });
        ASSERT_NE(row, rows.cend()) << code;
        EXPECT_EQ((*row)->title()->text(), QString::fromUtf8(label)) << code;
        EXPECT_EQ(f.section->menuBarSwitch()->accessibleName(), QString::fromUtf8(label)) << code;
    }
}

TEST(GeneralSettingsTest, ApprovalIsAskedForWhileTheSwitchWaitsThenShowsOffWithTheLink) {
    SimulatedLaunchAtLogin service;
    service.setStatusAfterRegistering(LaunchAtLogin::Status::requiresApproval);
    GeneralSectionFixture f(service);
    ToggleSwitch* toggle = f.section->launchAtLoginSwitch();
    QList<bool> enabledWhileUpdating;
    QObject::connect(&f.manager, &LaunchAtLoginManager::isUpdatingChanged, toggle,
                     [&] { enabledWhileUpdating << toggle->isEnabled(); });
    EXPECT_FALSE(f.section->statusLine()->isVisible());

    f.click(toggle);

    EXPECT_EQ(f.recorder.calls,
              QStringList{QStringLiteral("Settings - Change Launch at Login enabled=true")});
    EXPECT_EQ(enabledWhileUpdating, (QList<bool>{false, true}));
    EXPECT_FALSE(toggle->isOn());
    EXPECT_TRUE(f.section->statusLine()->isVisible());
    EXPECT_EQ(
        f.section->statusMessage()->text(),
        QStringLiteral("Allow Mivo in System Settings > General > Login Items to finish enabling Launch at "
                       "Login."));
    ASSERT_TRUE(f.section->openLoginItemsLink()->isVisible());

    f.click(f.section->openLoginItemsLink());
    EXPECT_EQ(f.recorder.calls.mid(1), (QStringList{QStringLiteral("Settings - Click Open Login Items"),
                                                    QStringLiteral("openLoginItems")}));

    // Approved elsewhere: the switch follows once the application is active again.
    service.setStatus(LaunchAtLogin::Status::enabled);
    f.manager.refreshStatus();
    EXPECT_TRUE(toggle->isOn());
    EXPECT_FALSE(f.section->statusLine()->isVisible());
}

TEST(GeneralSettingsTest, NotFoundShowsItsMessageWithoutTheLink) {
    SimulatedLaunchAtLogin service;
    service.setStatus(LaunchAtLogin::Status::notFound);
    GeneralSectionFixture f(service);

    EXPECT_TRUE(f.section->statusLine()->isVisible());
    EXPECT_EQ(f.section->statusMessage()->text(),
              QStringLiteral("Mivo could not be registered as a Login Item."));
    EXPECT_FALSE(f.section->openLoginItemsLink()->isVisible());
}

TEST(GeneralSettingsTest, TwoQuickClicksStartOneChange) {
    SimulatedLaunchAtLogin service;
    service.setStatus(LaunchAtLogin::Status::enabled);
    service.holdUnregistration();
    GeneralSectionFixture f(service);
    ToggleSwitch* toggle = f.section->launchAtLoginSwitch();
    ASSERT_TRUE(toggle->isOn());

    f.click(toggle);
    f.click(toggle);

    EXPECT_EQ(service.unregistrationCount(), 1);
    EXPECT_FALSE(toggle->isEnabled());
    EXPECT_TRUE(toggle->isOn());
    service.releaseUnregistration();
    test::SettingsWindow::settle();
    EXPECT_TRUE(toggle->isEnabled());
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(f.recorder.calls,
              QStringList{QStringLiteral("Settings - Change Launch at Login enabled=false")});
}

TEST(GeneralSettingsTest, TurningLaunchAtLoginOnWritesTheAutostartEntry) {
    QTemporaryDir config;
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    {
        XdgLaunchAtLogin service;
        GeneralSectionFixture f(service);
        ASSERT_FALSE(f.section->launchAtLoginSwitch()->isOn());

        f.click(f.section->launchAtLoginSwitch());

        EXPECT_TRUE(QFile::exists(config.path() + QStringLiteral("/autostart/app.mivo.Mivo.desktop")));
        EXPECT_TRUE(f.section->launchAtLoginSwitch()->isOn());
        EXPECT_FALSE(f.section->statusLine()->isVisible());
    }
    if (previous.isNull()) {
        qunsetenv("XDG_CONFIG_HOME");
    } else {
        qputenv("XDG_CONFIG_HOME", previous);
    }
}

} // namespace
} // namespace mivo
