#include "platform/async_event.h"
#include "platform/linux/linux_permission_probe.h"
#include "platform/linux/portal_appearance.h"

#include <QDBusVariant>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mivo;

TEST(AutostartEntry, EnabledUnlessHiddenOrSwitchedOff) {
    const std::pair<const char*, bool> cases[] = {
        {"[Desktop Entry]\nType=Application\nExec=mivo\n", true},
        {"[Desktop Entry]\nHidden=true\n", false},
        {"[Desktop Entry]\nHidden = True\n", false},
        {"[Desktop Entry]\nHidden=false\n", true},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nExec=mivo\n[Desktop Action Quit]\nHidden=true\n", true},
        {"[Other]\nExec=mivo\n", false},
        {"", false},
    };
    QTemporaryDir dir;
    for (const auto& [content, enabled] : cases) {
        const QString path = dir.filePath(QStringLiteral("app.mivo.Mivo.desktop"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        EXPECT_EQ(LinuxPermissionProbe::autostartEntryIsEnabled(path), enabled) << content;
    }
    EXPECT_FALSE(
        LinuxPermissionProbe::autostartEntryIsEnabled(dir.filePath(QStringLiteral("missing.desktop"))));
    EXPECT_FALSE(LinuxPermissionProbe::autostartEntryIsEnabled(dir.path())) << "a folder is not an entry";
}

TEST(PortalColorScheme, OnlyPreferDarkIsDark) {
    const auto wrapped = [](uint scheme) {
        return QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme)));
    };
    EXPECT_TRUE(PortalAppearance::colorSchemeIsDark(QVariant::fromValue(1u)));
    EXPECT_TRUE(PortalAppearance::colorSchemeIsDark(wrapped(1)));
    EXPECT_TRUE(PortalAppearance::colorSchemeIsDark(QVariant::fromValue(QDBusVariant(wrapped(1)))));
    EXPECT_FALSE(PortalAppearance::colorSchemeIsDark(wrapped(0)));
    EXPECT_FALSE(PortalAppearance::colorSchemeIsDark(wrapped(2)));
    EXPECT_FALSE(PortalAppearance::colorSchemeIsDark(QVariant(QStringLiteral("dark"))));
    EXPECT_FALSE(PortalAppearance::colorSchemeIsDark(QVariant()));
}

TEST(AsyncEvent, ResumesWaitersOnceSetAndEndsCancelledOnes) {
    AsyncEvent event;
    int resumed = 0;
    auto waiter = [](AsyncEvent e, int& count, CancellationToken token) -> QCoro::Task<void> {
        try {
            co_await e.wait(token);
            ++count;
        } catch (const CancellationError&) {
            count += 100;
        }
    };
    CancellationSource source;
    auto first = waiter(event, resumed, {});
    auto second = waiter(event, resumed, source.token());
    source.cancel();
    EXPECT_EQ(resumed, 100);
    event.set();
    EXPECT_EQ(resumed, 101);
    auto late = waiter(event, resumed, {});
    EXPECT_EQ(resumed, 102) << "a set event does not suspend";
}
