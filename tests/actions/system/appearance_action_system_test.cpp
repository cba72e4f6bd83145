#include "../input/input_action_test_support.h"
#include "actions/system/set_appearance_action_handler.h"
#include "platform/linux/portal_appearance.h"
#include "platform/linux/system_clock.h"
#include "platform/private_system_bus.h"
#include "support/task_helpers.h"

#include <QDBusConnection>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace mivo {
namespace {

using namespace std::chrono_literals;

QString qs(const char* text) { return QString::fromUtf8(text); }

/// The desktop's colour scheme in a settings file of the test's own, with no portal on the bus.
class AppearanceActionSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(qs("gsettings")).isEmpty()) {
            GTEST_SKIP() << "gsettings is not installed (libglib2.0-bin)";
        }
        ASSERT_TRUE(bus.isConnected()) << "dbus-daemon did not start";
        ASSERT_TRUE(config.isValid());
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        m_savedBackend = qgetenv("GSETTINGS_BACKEND");
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        qputenv("GSETTINGS_BACKEND", "keyfile");
        if (gsettings({qs("get"), qs("org.gnome.desktop.interface"), qs("color-scheme")}).isEmpty()) {
            GTEST_SKIP() << "the desktop's schemas are not installed (gsettings-desktop-schemas)";
        }
    }
    void TearDown() override {
        for (const auto& [name, saved] :
             {std::pair{"XDG_CONFIG_HOME", m_savedConfig}, std::pair{"GSETTINGS_BACKEND", m_savedBackend}}) {
            if (saved.isEmpty()) {
                qunsetenv(name);
            } else {
                qputenv(name, saved);
            }
        }
    }
    static QString gsettings(const QStringList& arguments) {
        QProcess process;
        process.start(qs("gsettings"), arguments);
        return process.waitForFinished(10'000) && process.exitCode() == 0
                   ? QString::fromUtf8(process.readAllStandardOutput()).trimmed()
                   : QString();
    }

    // A bus of the test's own that starts no service: an installed portal would otherwise be
    // started on demand and answer for the desktop's colour scheme.
    test::PrivateSystemBus bus;
    QTemporaryDir config;
    QByteArray m_savedConfig;
    QByteArray m_savedBackend;
};

TEST_F(AppearanceActionSystemTest, DarkIsSetOnceAndThenAlreadySet) {
    SystemClock clock;
    PortalAppearance appearance;
    appearance.attachBus(bus.bus());
    // Time for the portal's absence to be learned and the setting to be read.
    test::detail::spinUntil([] { return false; }, 1000ms);
    ASSERT_FALSE(appearance.usesDarkAppearance());
    const SetAppearanceActionHandler handler(
        SetAppearanceActionHandler::requestThroughAppearance(appearance, clock),
        SetAppearanceActionHandler::currentOf(appearance));
    RuleComponentCatalog catalog{{}, clock};
    const auto run = [&] {
        return test::runTask(handler.execute(test::inputActionContext(
                                 catalog, {{qs("appearance"), RuleComponentValue::string(qs("dark"))}})),
                             10000ms)
            .outcome.reason()
            .code;
    };
    EXPECT_EQ(run(), qs("appearance_set"));
    EXPECT_EQ(gsettings({qs("get"), qs("org.gnome.desktop.interface"), qs("color-scheme")}),
              qs("'prefer-dark'"));
    EXPECT_EQ(run(), qs("appearance_already_set"));
}

// xdg-desktop-portal on a window manager whose bus cannot start its backend (none installed, or
// one that cannot open the display) answers for the colour scheme without reading it. The
// appearance is the setting the requests write, so each outcome is what gsettings then holds.
TEST_F(AppearanceActionSystemTest, APortalWithoutAWorkingBackendLeavesTheSettingToGsettings) {
    const QString portal = qs("/usr/libexec/xdg-desktop-portal");
    const QString backend = qs("/usr/libexec/xdg-desktop-portal-gtk");
    if (!QFileInfo(portal).isExecutable() || !QFileInfo(backend).isExecutable()) {
        GTEST_SKIP() << "xdg-desktop-portal and xdg-desktop-portal-gtk are not installed";
    }
    const QStringList colorScheme{qs("org.gnome.desktop.interface"), qs("color-scheme")};
    for (const bool withBackend : {false, true}) {
        SCOPED_TRACE(withBackend ? "a backend that cannot open the display" : "no backend");
        gsettings(QStringList{qs("set")} + colorScheme + QStringList{qs("prefer-dark")});
        ASSERT_EQ(gsettings(QStringList{qs("get")} + colorScheme), qs("'prefer-dark'"));
        test::PrivateSystemBus session(test::PrivateSystemBus::Starts::itsServices);
        ASSERT_TRUE(session.addStartableService(qs("org.freedesktop.portal.Desktop"), portal));
        if (withBackend) {
            ASSERT_TRUE(
                session.addStartableService(qs("org.freedesktop.impl.portal.desktop.gtk"),
                                            qs("/usr/bin/env -u DISPLAY -u WAYLAND_DISPLAY ") + backend));
        }
        SystemClock clock;
        PortalAppearance appearance;
        appearance.attachBus(session.bus());
        // The appearance's first question starts the portal.
        ASSERT_TRUE(test::detail::spinUntil(
            [&] { return session.ownerProcess(qs("org.freedesktop.portal.Desktop")) != 0; }, 15000ms));
        EXPECT_TRUE(test::detail::spinUntil([&] { return appearance.usesDarkAppearance(); }, 5000ms))
            << "the setting holds prefer-dark";

        const SetAppearanceActionHandler handler(
            SetAppearanceActionHandler::requestThroughAppearance(appearance, clock),
            SetAppearanceActionHandler::currentOf(appearance));
        RuleComponentCatalog catalog{{}, clock};
        const auto run = [&](const char* requested) {
            return test::runTask(
                       handler.execute(test::inputActionContext(
                           catalog, {{qs("appearance"), RuleComponentValue::string(qs(requested))}})),
                       10000ms)
                .outcome.reason()
                .code;
        };
        EXPECT_EQ(run("light"), qs("appearance_set"));
        EXPECT_EQ(gsettings(QStringList{qs("get")} + colorScheme), qs("'default'"));
        EXPECT_EQ(run("dark"), qs("appearance_set"));
        EXPECT_EQ(gsettings(QStringList{qs("get")} + colorScheme), qs("'prefer-dark'"));
        EXPECT_EQ(run("dark"), qs("appearance_already_set"));
    }
}

} // namespace
} // namespace mivo
