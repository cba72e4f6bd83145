#include "platform/linux/desktop_entries.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mivo {
namespace {

void write(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray entry(const QByteArray& name, const QByteArray& extra = {}) {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true\n" + extra;
}

/// Temporary XDG folders: the user's data home and two system data folders.
struct XdgFolders {
    QTemporaryDir home;
    QTemporaryDir system;
    QTemporaryDir local;
    QByteArray oldHome = qgetenv("XDG_DATA_HOME");
    QByteArray oldDirs = qgetenv("XDG_DATA_DIRS");

    XdgFolders() {
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        qputenv("XDG_DATA_DIRS", (local.path() + u':' + system.path()).toUtf8());
    }
    ~XdgFolders() {
        qputenv("XDG_DATA_HOME", oldHome);
        qputenv("XDG_DATA_DIRS", oldDirs);
    }
    QList<DesktopEntry> installed() const {
        return DesktopEntryIndex::installedApplications(DesktopEntryIndex::applicationFolders(), {});
    }
};

QStringList names(const QList<DesktopEntry>& entries) {
    QStringList result;
    for (const DesktopEntry& entry : entries) {
        result.append(entry.id + u'=' + entry.name);
    }
    result.sort();
    return result;
}

TEST(InstalledApplications, TheUsersEntryWinsAndHiddenDeletesIt) {
    XdgFolders folders;
    write(folders.system.filePath("applications/org.example.Editor.desktop"), entry("System Editor"));
    write(folders.home.filePath("applications/org.example.Editor.desktop"), entry("My Editor"));
    write(folders.system.filePath("applications/org.example.Viewer.desktop"), entry("Viewer"));
    write(folders.home.filePath("applications/org.example.Viewer.desktop"), entry("Viewer", "Hidden=true\n"));
    write(folders.system.filePath("applications/org.example.Daemon.desktop"),
          entry("Daemon", "NoDisplay=true\n"));
    write(folders.system.filePath("applications/org.example.Link.desktop"),
          "[Desktop Entry]\nType=Link\nName=Link\nURL=https://example.org\n");
    write(folders.system.filePath("applications/kde/org.example.Nested.desktop"), entry("Nested"));
    // The local folder stands before the system one in XDG_DATA_DIRS; case-only twins are one id.
    write(folders.local.filePath("applications/ORG.example.Player.desktop"), entry("Local Player"));
    write(folders.system.filePath("applications/org.example.player.desktop"), entry("System Player"));

    const QList<DesktopEntry> installed = folders.installed();
    EXPECT_EQ(names(installed), (QStringList{QStringLiteral("ORG.example.Player=Local Player"),
                                             QStringLiteral("kde-org.example.Nested=Nested"),
                                             QStringLiteral("org.example.Editor=My Editor")}));
    for (const DesktopEntry& application : installed) {
        EXPECT_TRUE(application.path.endsWith(u".desktop"));
    }
}

TEST(InstalledApplications, NoFoldersGiveNoApplications) {
    XdgFolders folders;
    EXPECT_TRUE(folders.installed().isEmpty());
}

} // namespace
} // namespace mivo
