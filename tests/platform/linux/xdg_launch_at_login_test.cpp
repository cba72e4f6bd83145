#include "platform/linux/desktop_entries.h"
#include "platform/linux/xdg_launch_at_login.h"
#include "platform/rule_coded_error.h"
#include "support/task_helpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mivo::test {
namespace {

using Status = LaunchAtLogin::Status;

class XdgLaunchAtLoginTest : public ::testing::Test {
protected:
    XdgLaunchAtLogin service(const QString& executable) {
        return XdgLaunchAtLogin({QDir(folder.path()).filePath(QStringLiteral("autostart")),
                                 QStringLiteral("app.mivo.Mivo.desktop"), executable});
    }
    QString program(const QString& name) {
        const QString path = QDir(folder.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QTemporaryDir folder;
};

TEST_F(XdgLaunchAtLoginTest, RegisteringWritesAnEntryThatStartsThisProgramAtLogin) {
    const QString executable = program(QStringLiteral("my \"odd\" $folder 100%"));
    XdgLaunchAtLogin launch = service(executable);
    EXPECT_EQ(launch.status(), Status::notRegistered);

    runTask(launch.registerItem());
    EXPECT_EQ(launch.status(), Status::enabled);

    QFile file(launch.entryPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto entry =
        parseDesktopEntry(file.readAll(), QStringLiteral("app.mivo.Mivo"), launch.entryPath(), {});
    ASSERT_TRUE(entry);
    // The Exec line reads back as the exact path and the autostart option.
    EXPECT_EQ(desktopExecArguments(*entry).arguments,
              (QStringList{executable, QStringLiteral("--autostart")}));

    runTask(launch.unregisterItem());
    EXPECT_EQ(launch.status(), Status::notRegistered);
    EXPECT_FALSE(QFile::exists(launch.entryPath()));
    // Unregistering what is not registered succeeds.
    runTask(launch.unregisterItem());
}

TEST_F(XdgLaunchAtLoginTest, AnEntryWhoseProgramIsGoneIsNotFound) {
    const QString executable = program(QStringLiteral("mivo"));
    XdgLaunchAtLogin launch = service(executable);
    runTask(launch.registerItem());
    ASSERT_TRUE(QFile::remove(executable));
    EXPECT_EQ(launch.status(), Status::notFound);
}

TEST_F(XdgLaunchAtLoginTest, AnEntrySwitchedOffCountsAsNotRegistered) {
    XdgLaunchAtLogin launch = service(program(QStringLiteral("mivo")));
    runTask(launch.registerItem());
    QFile file(launch.entryPath());
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("Hidden=true\n");
    file.close();
    EXPECT_EQ(launch.status(), Status::notRegistered);
}

TEST_F(XdgLaunchAtLoginTest, APathWithALineBreakIsRefused) {
    XdgLaunchAtLogin launch = service(QStringLiteral("/opt/mi\nvo"));
    EXPECT_THROW(runTask(launch.registerItem()), RuleCodedError);
    EXPECT_FALSE(QFile::exists(launch.entryPath()));
}

} // namespace
} // namespace mivo::test
