// Mivo.conf holds the user's texts and paths: only the user may read it, under the usual umask
// too, however often QSettings replaces the file.

#include "platform/linux/file_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace mivo {
namespace {

mode_t modeOf(const QString& path) {
    struct stat status;
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status.st_mode & 07777;
}

class FileSettingsModesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        m_previousUmask = ::umask(022);
    }
    void TearDown() override { ::umask(m_previousUmask); }

    /// Writes through a settings object of its own, which QSettings saves when it goes.
    void write(const QString& key, const QString& value) {
        FileSettings settings(file, nullptr);
        settings.setValue(key, value);
    }

    QTemporaryDir root;
    QString folder = root.filePath("config/Mivo");
    QString file = folder + "/Mivo.conf";

private:
    mode_t m_previousUmask = 022;
};

TEST_F(FileSettingsModesTest, ANewFileAndItsFolderAreTheUsersAlone) {
    write("appTheme", "dark");
    write("appLanguage", "de"); // QSettings replaces the file with a new one
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(FileSettings(file, nullptr).stringValue("appTheme"), "dark");
}

TEST_F(FileSettingsModesTest, AFileAndFolderMadeBeforeAreRestrictedWhenOpened) {
    ASSERT_TRUE(QDir().mkpath(folder));
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    QFile earlier(file);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("[General]\nappTheme=light\n");
    earlier.close();
    ::chmod(QFile::encodeName(file).constData(), 0644);

    {
        FileSettings settings(file, nullptr);
        EXPECT_EQ(modeOf(file), 0600u);
        EXPECT_EQ(modeOf(folder), 0700u);
        EXPECT_EQ(settings.stringValue("appTheme"), "light");
        settings.setValue("appTheme", "dark");
    }
    EXPECT_EQ(modeOf(file), 0600u);
    // The folder above Mivo's own is the user's and keeps its mode.
    EXPECT_EQ(modeOf(root.filePath("config")), 0755u);
}

TEST_F(FileSettingsModesTest, WhatQtsFileDialogsKeepIsTheUsersAlone) {
    // Qt's dialogs save their history through QSettings(UserScope, "QtProject") when they close.
    const QString config = root.filePath("config");
    const QString usual =
        QFileInfo(QSettings(QSettings::NativeFormat, QSettings::UserScope, "Mivo", "Mivo").fileName())
            .absolutePath();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    const QString dialogState = config + "/QtProject.conf";
    // Once as Qt makes it, once as an earlier start found it.
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier);
        QFile::remove(dialogState);
        if (earlier) {
            QSettings(QSettings::UserScope, "QtProject").setValue("FileDialog/lastVisited", "file:///home");
            ASSERT_EQ(modeOf(dialogState), 0644u);
        }
        FileSettings settings;
        {
            QSettings qt(QSettings::UserScope, "QtProject");
            qt.setValue("FileDialog/lastVisited", "file:///home/private");
        }
        EXPECT_EQ(modeOf(dialogState), 0600u);
        EXPECT_EQ(QSettings(QSettings::UserScope, "QtProject").value("FileDialog/lastVisited"),
                  "file:///home/private");
    }
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QFileInfo(usual).absolutePath());
}

} // namespace
} // namespace mivo
