// Mivo.conf holds the user's texts and paths: only the user may read it, under the usual umask
// too, however often QSettings replaces the file.

#include "platform/linux/file_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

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
    // Mivo finds the file where QSettings' own default lies, without asking QSettings (whose
    // construction reads every file it names).
    const QByteArray usualConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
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
    if (usualConfigHome.isNull()) {
        qunsetenv("XDG_CONFIG_HOME");
    } else {
        qputenv("XDG_CONFIG_HOME", usualConfigHome);
    }
}

// What stands at Mivo.conf, or where its link leads, when it is no regular file of a sound size:
// the defaults stand in, a change lives on in memory, and nothing is written over or through.
enum class Stand { namedPipe, socket, linkToNamedPipe, linkToSocket, linkToNothing, oversized, socketLater };

struct StandCase {
    const char* name;
    Stand stand;
};

class FileSettingsRefusalTest : public ::testing::TestWithParam<StandCase> {
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }
    void TearDown() override {
        for (const int fd : m_sockets) {
            ::close(fd);
        }
    }

    /// A bound socket at `path`, as a stand-in for a device: a kind of item a write replaces.
    void makeSocket(const QString& path) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        m_sockets.push_back(fd);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        ASSERT_LT(size_t(name.size()), sizeof address.sun_path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
            << std::strerror(errno);
    }

    /// The settings opened on a worker, waited for at most 5 s: a read that waits for a named
    /// pipe's writer is let go by opening and closing the pipe's other end, and fails the test.
    std::unique_ptr<FileSettings> open(const QString& pipe) {
        QThread* const here = QThread::currentThread();
        auto opening = std::async(std::launch::async, [this, here] {
            auto settings = std::make_unique<FileSettings>(file, nullptr);
            settings->moveToThread(here);
            return settings;
        });
        if (opening.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << "opening the settings waits on the named pipe";
            const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                ::close(writer);
            }
        }
        return opening.get();
    }

    static mode_t kindOf(const QString& path) {
        struct stat status;
        return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
    }

    QTemporaryDir root;
    QString folder = root.filePath("config/Mivo");
    QString file = folder + "/Mivo.conf";

private:
    std::vector<int> m_sockets;
};

TEST_P(FileSettingsRefusalTest, TheDefaultsStandInAndNothingIsWrittenThere) {
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString elsewhere = root.filePath("elsewhere");
    const Stand stand = GetParam().stand;
    QString target = file; // the item that must stay as it is
    switch (stand) {
    case Stand::namedPipe:
        ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        break;
    case Stand::socket:
        makeSocket(file);
        break;
    case Stand::linkToNamedPipe:
        target = elsewhere;
        ASSERT_EQ(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        ASSERT_TRUE(QFile::link(target, file));
        break;
    case Stand::linkToSocket:
        target = elsewhere;
        makeSocket(target);
        ASSERT_TRUE(QFile::link(target, file));
        break;
    case Stand::linkToNothing:
        target = elsewhere;
        ASSERT_TRUE(QFile::link(target, file));
        break;
    case Stand::oversized: {
        // A readable value, then comments past the bound: all of it or none is read.
        QFile big(file);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write("[General]\nappTheme=light\n");
        const QByteArray comment = QByteArray(1023, 'x').prepend(';') + '\n';
        while (big.size() <= FileSettings::kMostFileBytes) {
            big.write(comment);
        }
        big.close();
        break;
    }
    case Stand::socketLater: {
        QFile earlier(file);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("[General]\nappTheme=light\n");
        break;
    }
    }
    const mode_t kind = kindOf(target);
    const QByteArray bytes = kind == S_IFREG ? [&] {
        QFile read(target);
        return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
    }() : QByteArray();

    {
        std::unique_ptr<FileSettings> settings = open(target);
        ASSERT_TRUE(settings);
        if (stand == Stand::socketLater) {
            // A start that read the file, and a socket in its place before the next write.
            EXPECT_EQ(settings->stringValue("appTheme"), "light");
            EXPECT_EQ(settings->fileProblem(), QString());
            ASSERT_TRUE(QFile::remove(file));
            makeSocket(file);
        } else {
            EXPECT_FALSE(settings->contains("appTheme")) << "the defaults stand in";
        }
        settings->setValue("appLanguage", "de");
        settings->remove("appTheme");
        EXPECT_EQ(settings->stringValue("appLanguage"), "de") << "kept until the settings go";
        EXPECT_NE(settings->fileProblem(), QString());
        EXPECT_TRUE(settings->fileProblem().contains(target) || settings->fileProblem().contains(file))
            << settings->fileProblem().toStdString();
    }
    const mode_t kindAfter = kindOf(stand == Stand::socketLater ? file : target);
    EXPECT_EQ(kindAfter, stand == Stand::socketLater ? mode_t(S_IFSOCK) : kind) << "nothing written there";
    if (kind == S_IFREG && stand != Stand::socketLater) {
        QFile read(target);
        ASSERT_TRUE(read.open(QIODevice::ReadOnly));
        EXPECT_TRUE(read.readAll() == bytes) << "the file is left as it is";
    }
    if (stand == Stand::linkToNothing) {
        EXPECT_EQ(kindOf(elsewhere), mode_t(0)) << "nothing made where the link leads";
    }
}

INSTANTIATE_TEST_SUITE_P(Stands, FileSettingsRefusalTest,
                         ::testing::Values(StandCase{"NamedPipe", Stand::namedPipe},
                                           StandCase{"Socket", Stand::socket},
                                           StandCase{"LinkToNamedPipe", Stand::linkToNamedPipe},
                                           StandCase{"LinkToSocket", Stand::linkToSocket},
                                           StandCase{"LinkToNothing", Stand::linkToNothing},
                                           StandCase{"Oversized", Stand::oversized},
                                           StandCase{"SocketInItsPlaceLater", Stand::socketLater}),
                         [](const auto& info) { return std::string(info.param.name); });

// A settings file kept elsewhere (as dotfile managers do) is read and written through its link.
TEST(FileSettingsLinkTest, ALinkToARegularFileIsWrittenThrough) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.filePath("config/Mivo");
    const QString file = folder + "/Mivo.conf";
    const QString kept = root.filePath("dotfiles/Mivo.conf");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(root.filePath("dotfiles")));
    {
        QFile earlier(kept);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("[General]\nappTheme=light\n");
    }
    ASSERT_TRUE(QFile::link("../../dotfiles/Mivo.conf", file));
    {
        FileSettings settings(file, nullptr);
        EXPECT_EQ(settings.fileProblem(), QString());
        EXPECT_EQ(settings.stringValue("appTheme"), "light");
        settings.setValue("appTheme", "dark");
    }
    EXPECT_EQ(QFileInfo(file).symLinkTarget(), QFileInfo(kept).canonicalFilePath()) << "the link stays";
    EXPECT_EQ(FileSettings(kept, nullptr).stringValue("appTheme"), "dark");
}

} // namespace
} // namespace mivo
