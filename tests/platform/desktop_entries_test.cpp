#include "platform/linux/desktop_entries.h"
#include "platform/linux/running_applications.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mivo;

namespace {

DesktopEntry entryWithExec(const QString& exec, const QString& icon = {}) {
    DesktopEntry entry;
    entry.id = QStringLiteral("org.example.App");
    entry.path = QStringLiteral("/usr/share/applications/org.example.App.desktop");
    entry.name = QStringLiteral("Example App");
    entry.exec = exec;
    entry.icon = icon;
    return entry;
}

DesktopEntry entry(const char* id, const char* exec, const char* wmClass = "", bool terminal = false) {
    DesktopEntry e = entryWithExec(QString::fromUtf8(exec));
    e.id = QString::fromUtf8(id);
    e.path = QStringLiteral("/apps/%1.desktop").arg(e.id);
    e.name = e.id;
    e.startupWMClass = QString::fromUtf8(wmClass);
    e.terminal = terminal;
    return e;
}

ApplicationHints hints(const char* id, const char* windowClass = "", const char* instance = "",
                       const char* program = "") {
    return {QString::fromUtf8(id), QString::fromUtf8(windowClass), QString::fromUtf8(instance),
            QString::fromUtf8(program), QString::fromUtf8(program)};
}

void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

TEST(DesktopExec, SplitsQuotesAndExpandsFieldCodes) {
    struct Case {
        const char* exec;
        const char* icon;
        QStringList arguments;
        std::optional<DesktopExecError> error;
    };
    const QString path = QStringLiteral("/usr/share/applications/org.example.App.desktop");
    const std::vector<Case> cases = {
        {"xterm", "", {"xterm"}, {}},
        {"app %U", "", {"app"}, {}},
        {"app   -x  %f --", "", {"app", "-x", "--"}, {}},
        {"app --title=%c %k", "", {"app", "--title=Example App", path}, {}},
        {"app %i", "app-icon", {"app", "--icon", "app-icon"}, {}},
        {"app %i", "", {"app"}, {}},
        {R"("/opt/my app/run" "say \"hi\" \$HOME \\ \`x\`" %F)",
         "",
         {"/opt/my app/run", R"(say "hi" $HOME \ `x`)"},
         {}},
        {"app 100%% %d%n", "", {"app", "100%", ""}, {}},
        {"app \"%U\"", "", {"app", ""}, {}},
        {"app \"open", "", {}, DesktopExecError::unbalancedQuote},
        {"app %z", "", {}, DesktopExecError::unknownFieldCode},
        {"app 50%", "", {}, DesktopExecError::unknownFieldCode},
        {"%u", "", {}, DesktopExecError::empty},
        {"", "", {}, DesktopExecError::empty},
    };
    for (const Case& c : cases) {
        const DesktopExecArguments result =
            desktopExecArguments(entryWithExec(QString::fromUtf8(c.exec), QString::fromUtf8(c.icon)));
        EXPECT_EQ(result.error, c.error) << c.exec;
        if (!c.error) {
            EXPECT_EQ(result.arguments, c.arguments) << c.exec;
        }
    }
}

TEST(DesktopEntryFile, ReadsTheApplicationGroupOnly) {
    const QByteArray file = "# comment\n"
                            "[Desktop Entry]\n"
                            "Type=Application\n"
                            "Name = Files\n"
                            "Name[de]=Dateien\n"
                            "Name[de_AT]=Dateien (AT)\n"
                            "Exec=files\\s--new-window %U\n"
                            "Icon=files\n"
                            "Path=/tmp\n"
                            "StartupWMClass=Files\n"
                            "Terminal=false\n"
                            "[Desktop Action new]\n"
                            "Name=New window\n"
                            "Exec=other\n";
    const auto entry = parseDesktopEntry(file, u"org.example.Files"_qs, u"/a/org.example.Files.desktop"_qs,
                                         {u"de_DE"_qs, u"de"_qs});
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->name, u"Dateien"_qs);
    EXPECT_EQ(entry->exec, u"files --new-window %U"_qs);
    EXPECT_EQ(desktopExecArguments(*entry).arguments, (QStringList{u"files"_qs, u"--new-window"_qs}));
    EXPECT_EQ(entry->workingDirectory, u"/tmp"_qs);
    EXPECT_EQ(entry->startupWMClass, u"Files"_qs);
    EXPECT_FALSE(entry->terminal);
    EXPECT_EQ(parseDesktopEntry(file, u"x"_qs, u"/x"_qs, {})->name, u"Files"_qs);

    EXPECT_FALSE(parseDesktopEntry("[Desktop Entry]\nType=Link\nName=L\n", u"l"_qs, u"/l"_qs, {}));
    EXPECT_FALSE(
        parseDesktopEntry("[Desktop Entry]\nType=Application\nHidden=true\nExec=x\n", u"h"_qs, u"/h"_qs, {}));
    EXPECT_FALSE(parseDesktopEntry("[Other]\nType=Application\n", u"o"_qs, u"/o"_qs, {}));
}

TEST(DesktopEntryIndex, FirstFolderWinsAndSubfoldersJoinTheID) {
    QTemporaryDir user;
    QTemporaryDir system;
    const QByteArray app = "[Desktop Entry]\nType=Application\nName=%1\nExec=app\n";
    writeFile(user.filePath(u"org.example.Mine.desktop"_qs), QByteArray(app).replace("%1", "User copy"));
    writeFile(user.filePath(u"org.example.Gone.desktop"_qs),
              "[Desktop Entry]\nType=Application\nHidden=true\n");
    writeFile(system.filePath(u"org.example.Mine.desktop"_qs), QByteArray(app).replace("%1", "System copy"));
    writeFile(system.filePath(u"org.example.Gone.desktop"_qs), QByteArray(app).replace("%1", "Gone"));
    writeFile(system.filePath(u"kde4/konsole.desktop"_qs), QByteArray(app).replace("%1", "Konsole"));

    const DesktopEntryIndex index = DesktopEntryIndex::scan({user.path(), system.path()}, {});
    ASSERT_TRUE(index.find(u"org.example.Mine"_qs));
    EXPECT_EQ(index.find(u"org.example.Mine"_qs)->name, u"User copy"_qs);
    EXPECT_EQ(index.find(u"org.example.Gone"_qs), nullptr) << "a hidden entry hides the id in later folders";
    ASSERT_TRUE(index.find(u"kde4-konsole"_qs));
    EXPECT_EQ(index.paths().value(u"kde4-konsole"_qs), system.filePath(u"kde4/konsole.desktop"_qs));
}

TEST(DesktopEntryIndex, MatchesWindowsAndProcessesToEntries) {
    DesktopEntryIndex index;
    index.insert(entry("debian-xterm", "xterm", "XTerm"));
    index.insert(entry("debian-uxterm", "uxterm", "UXTerm"));
    index.insert(entry("org.gnome.Terminal", "gnome-terminal"));
    index.insert(entry("org.kde.konsole", "konsole"));
    index.insert(entry("b-editor", "/usr/bin/editor"));
    index.insert(entry("a-editor", "editor"));
    index.insert(entry("vim", "vim %F", "", true));
    struct Case {
        const char* what;
        ApplicationHints hints;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"the application's own id", hints("org.gnome.Terminal", "XTerm"), "org.gnome.Terminal"},
        {"a claimed file name", hints("org.kde.konsole.desktop"), "org.kde.konsole"},
        {"StartupWMClass", hints("", "XTerm", "xterm", "xterm"), "debian-xterm"},
        {"StartupWMClass of a class given to the instance", hints("", "UXTerm", "xterm", "xterm"),
         "debian-uxterm"},
        {"id ignoring case", hints("", "ORG.GNOME.TERMINAL"), "org.gnome.Terminal"},
        {"the last dotted part", hints("", "Konsole", "konsole"), "org.kde.konsole"},
        {"the executable, lowest id first", hints("", "", "", "editor"), "a-editor"},
        {"terminal applications are not matched by program", hints("", "", "", "vim"), nullptr},
        {"nothing known", hints("", "Unknown", "unknown", "unknown"), nullptr},
    };
    for (const Case& c : cases) {
        const DesktopEntry* found = index.match(c.hints);
        if (c.expected) {
            ASSERT_TRUE(found) << c.what;
            EXPECT_EQ(found->id, QString::fromUtf8(c.expected)) << c.what;
        } else {
            EXPECT_EQ(found, nullptr) << c.what;
        }
    }
}

TEST(RunningApplications, GroupsWindowsByProcessInOrderOfFirstAppearance) {
    DesktopEntryIndex index;
    index.insert(entry("debian-xterm", "xterm", "XTerm"));
    const auto window = [](quint32 id, qint64 pid, const char* windowClass, bool listed = true) {
        ClientWindow w;
        w.id = id;
        w.processIdentifier = pid;
        w.hints.windowClass = QString::fromUtf8(windowClass);
        w.listed = listed;
        return w;
    };
    const QList<ClientWindow> windows = {
        window(1, 300, "XTerm"), window(2, 200, "Tool", false),
        window(3, 300, "XTerm"), window(4, 0, "Remote"),
        window(5, 100, ""),      window(6, 200, "Tool", false),
    };
    const QHash<qint64, ProcessDetails> processes = {
        {300, {u"/usr/bin/xterm"_qs, u"xterm"_qs, u"xterm"_qs}},
        {200, {u"/opt/tool/bin/tool"_qs, u"tool"_qs, u"tool"_qs}},
        {100, {{}, {}, u"daemon"_qs}},
    };
    const QList<RunningApplication> applications = groupRunningApplications(windows, processes, index);
    ASSERT_EQ(applications.size(), 3) << "one per process; a window without a process is left out";
    EXPECT_EQ(applications[0],
              (RunningApplication{300, u"debian-xterm"_qs, u"/apps/debian-xterm.desktop"_qs,
                                  u"debian-xterm"_qs, ApplicationActivationPolicy::regular}));
    EXPECT_EQ(applications[1], (RunningApplication{200, std::nullopt, u"/opt/tool/bin/tool"_qs, u"Tool"_qs,
                                                   ApplicationActivationPolicy::accessory}));
    EXPECT_EQ(applications[2], (RunningApplication{100, std::nullopt, std::nullopt, u"daemon"_qs,
                                                   ApplicationActivationPolicy::regular}));
}

TEST(DesktopExec, PlacesTheItemsOfAnOpenAsSingleArguments) {
    const QList<QUrl> items{QUrl::fromLocalFile(u"/tmp/a b.txt"_qs), QUrl(u"https://example.org/?q=1"_qs)};
    const std::vector<std::pair<const char*, QStringList>> cases{
        {"app %f", {"app", "/tmp/a b.txt"}},
        {"app %F", {"app", "/tmp/a b.txt"}},
        {"app %u", {"app", "/tmp/a b.txt"}},
        {"app %U --", {"app", "/tmp/a b.txt", "https://example.org/?q=1", "--"}},
        {"app", {"app"}},
    };
    for (const auto& [exec, arguments] : cases) {
        EXPECT_EQ(desktopExecArguments(entryWithExec(QString::fromUtf8(exec)), items).arguments, arguments)
            << exec;
    }
}

TEST(DefaultApplications, MimeappsListsComeFirstThenEntriesThatListTheType) {
    QTemporaryDir apps;
    QTemporaryDir config;
    const auto app = [](const char* types) {
        return QByteArray("[Desktop Entry]\nType=Application\nName=App\nExec=app %f\nMimeType=") + types +
               "\n";
    };
    writeFile(apps.filePath(u"b.viewer.desktop"_qs), app("text/plain;image/png;"));
    writeFile(apps.filePath(u"a.editor.desktop"_qs), app("text/plain;"));
    writeFile(apps.filePath(u"c.browser.desktop"_qs), app("x-scheme-handler/https;"));
    writeFile(config.filePath(u"mimeapps.list"_qs),
              "[Added Associations]\ntext/plain=c.browser.desktop;\n"
              "[Default Applications]\ntext/plain=missing.desktop;b.viewer.desktop;\n");
    const DesktopEntryIndex index = DesktopEntryIndex::scan({apps.path()}, {});
    const QStringList lists{config.filePath(u"mimeapps.list"_qs), apps.filePath(u"mimeapps.list"_qs)};
    EXPECT_EQ(defaultApplicationID({u"text/plain"_qs}, lists, index), u"b.viewer"_qs);
    EXPECT_EQ(defaultApplicationID({u"text/x-c"_qs, u"text/plain"_qs}, {}, index), u"a.editor"_qs);
    EXPECT_EQ(defaultApplicationID({u"x-scheme-handler/https"_qs}, lists, index), u"c.browser"_qs);
    EXPECT_EQ(defaultApplicationID({u"inode/directory"_qs}, lists, index), std::nullopt);
}
