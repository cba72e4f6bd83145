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
    ApplicationHints h;
    h.applicationID = QString::fromUtf8(id);
    h.windowClass = QString::fromUtf8(windowClass);
    h.windowInstance = QString::fromUtf8(instance);
    h.executable = QString::fromUtf8(program);
    h.command = QString::fromUtf8(program);
    return h;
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
        {"the executable of an entry whose windows have another class", hints("", "Other", "other", "xterm"),
         nullptr},
        {"the executable of an entry with a class, by windows that name none", hints("", "", "", "xterm"),
         "debian-xterm"},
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

TEST(CommandIdentity, AnInterpretersScriptIsTheProgram) {
    struct Case {
        QStringList arguments;
        const char* program;
        const char* script;
    };
    const std::vector<Case> cases = {
        {{"/usr/bin/python3", "-u", "-W", "ignore", "app.py", "--flag"}, "python3", "app.py"},
        {{"/usr/bin/env", "LANG=C", "-u", "HOME", "python3.11", "-m", "board.main"},
         "python3.11",
         "-m board.main"},
        {{"python3", "-c", "print(1)"}, "python3", ""},
        {{"python3"}, "python3", ""},
        {{"java", "-Xmx1g", "-cp", "lib/*", "org.example.Main", "x"}, "java", "org.example.Main"},
        {{"java", "-jar", "/opt/ledger/ledger.jar"}, "java", "/opt/ledger/ledger.jar"},
        {{"nodejs", "--require", "hook.js", "server.js"}, "nodejs", "server.js"},
        {{"/usr/lib/electron25/electron", "--no-sandbox", "/usr/lib/chat/app.asar"},
         "electron",
         "/usr/lib/chat/app.asar"},
        {{"bash", "-c", "exec tool"}, "bash", ""},
        {{"sh", "--", "-odd.sh"}, "sh", "-odd.sh"},
        {{"xterm", "-e", "vim"}, "xterm", ""},
    };
    for (const Case& c : cases) {
        const CommandIdentity identity = commandIdentity(c.arguments);
        EXPECT_EQ(identity.program, QString::fromUtf8(c.program)) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(identity.script, QString::fromUtf8(c.script)) << c.arguments.join(u' ').toStdString();
    }
    EXPECT_TRUE(isInterpreter(u"python3.11"_qs));
    EXPECT_TRUE(isInterpreter(u"perl5.36.0"_qs));
    EXPECT_FALSE(isInterpreter(u"xterm"_qs));
    EXPECT_FALSE(isInterpreter(u"pythonista"_qs));
}

// Programs on one interpreter share its executable; what tells them apart is the desktop file
// they were started from, their window names and the script their command line runs.
TEST(DesktopEntryIndex, ProgramsOnOneInterpreterAreToldApart) {
    DesktopEntryIndex index;
    // A tkinter program's class is "Tk", so a package may well give that as StartupWMClass.
    index.insert(entry("org.example.Notes", "python3 /opt/notes/notes.py", "Tk"));
    index.insert(entry("org.example.Draw", "draw %F"));
    index.insert(entry("org.example.Board", "/usr/bin/env python3 -m board"));
    index.insert(entry("org.example.Chat", "electron /usr/lib/chat/app.asar"));
    index.insert(entry("org.example.Ledger", "java -Xmx1g -jar /opt/ledger/ledger.jar"));
    index.insert(entry("org.example.Tool", "tool"));
    DesktopEntry relative = entry("org.example.Relative", "python3 rel.py");
    relative.workingDirectory = u"/opt/rel"_qs;
    index.insert(relative);

    const auto on = [](const char* executable, const char* command, const char* script,
                       const char* windowClass = "", const char* instance = "",
                       const char* launchedFrom = "") {
        ApplicationHints h = hints("", windowClass, instance);
        h.executable = QString::fromUtf8(executable);
        h.command = QString::fromUtf8(command);
        h.script = QString::fromUtf8(script);
        h.launchedFrom = QString::fromUtf8(launchedFrom);
        return h;
    };
    struct Case {
        const char* what;
        ApplicationHints hints;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"another Tk program on python3", on("python3.11", "python3", "/home/u/sketch.py", "Tk", "sketch"),
         nullptr},
        {"python3 running no script", on("python3.11", "python3", ""), nullptr},
        {"the entry's own script", on("python3.11", "python3", "/opt/notes/notes.py", "Tk", "notes"),
         "org.example.Notes"},
        {"the entry's script making windows of another class",
         on("python3.11", "python3", "/opt/notes/notes.py", "Viewer", "viewer"), nullptr},
        {"a script the Exec runs by its name", on("python3.11", "python3", "/usr/bin/draw"),
         "org.example.Draw"},
        {"the entry's module", on("python3.11", "python3", "-m board"), "org.example.Board"},
        {"another module", on("python3.11", "python3", "-m chess"), nullptr},
        {"the entry's Electron application", on("electron", "electron", "/usr/lib/chat/app.asar"),
         "org.example.Chat"},
        {"another Electron application", on("electron", "electron", "/usr/lib/mail/app.asar"), nullptr},
        {"the entry's archive", on("java", "java", "/opt/ledger/ledger.jar"), "org.example.Ledger"},
        {"another archive", on("java", "java", "/opt/other/other.jar"), nullptr},
        {"a script relative to the entry's folder", on("python3.11", "python3", "/opt/rel/rel.py"),
         "org.example.Relative"},
        {"the desktop file it was started from",
         on("python3.11", "python3", "/home/u/sketch.py", "Tk", "sketch", "/apps/org.example.Tool.desktop"),
         "org.example.Tool"},
        {"a program that is no interpreter, by its name", on("tool", "tool", ""), "org.example.Tool"},
    };
    for (const Case& c : cases) {
        const DesktopEntry* found = index.match(c.hints);
        if (c.expected) {
            ASSERT_TRUE(found) << c.what;
            EXPECT_EQ(found->id.toStdString(), c.expected) << c.what;
        } else {
            EXPECT_EQ(found, nullptr) << c.what << ": " << (found ? found->id.toStdString() : "");
        }
    }
}

// A launcher's hint in the environment is inherited by every child of the launched program:
// it counts only for the process it was set for.
TEST(RunningApplications, TheDesktopFileAProcessWasStartedFromIsItsOwnNotAParents) {
    const auto environment = [](std::initializer_list<const char*> entries) {
        QByteArray list;
        for (const char* e : entries) {
            list += QByteArray(e) + '\0';
        }
        return list;
    };
    const char* file = "GIO_LAUNCHED_DESKTOP_FILE=/apps/a.desktop";
    const char* hint = "BAMF_DESKTOP_FILE_HINT=/apps/b.desktop";
    struct Case {
        const char* what;
        QByteArray environment;
        std::optional<QByteArray> parent;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"with this process's pid", environment({"HOME=/h", file, "GIO_LAUNCHED_DESKTOP_FILE_PID=40"}),
         environment({file}), "/apps/a.desktop"},
        {"with another process's pid", environment({file, "GIO_LAUNCHED_DESKTOP_FILE_PID=39"}), std::nullopt,
         ""},
        {"without a pid, not the parent's", environment({file}), environment({"HOME=/h"}), "/apps/a.desktop"},
        {"without a pid, inherited from the parent", environment({file}), environment({file}), ""},
        {"a hint, the parent unreadable", environment({hint}), std::nullopt, "/apps/b.desktop"},
        {"a hint inherited from the parent", environment({hint}), environment({hint}), ""},
        {"nothing said", environment({"HOME=/h"}), std::nullopt, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(launchedDesktopFile(40, c.environment, c.parent), QString::fromUtf8(c.expected)) << c.what;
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
        {300, {u"/usr/bin/xterm"_qs, u"xterm"_qs, u"xterm"_qs, {}, {}}},
        {200, {u"/opt/tool/bin/tool"_qs, u"tool"_qs, u"tool"_qs, {}, {}}},
        {100, {{}, {}, u"daemon"_qs, {}, {}}},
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

TEST(RunningApplications, ProgramsOnAnInterpreterWithoutAnEntryAreTheirScripts) {
    DesktopEntryIndex index;
    index.insert(entry("org.example.Notes", "python3 /opt/notes/notes.py", "Tk"));
    const auto window = [](quint32 id, qint64 pid, const char* windowClass) {
        ClientWindow w;
        w.id = id;
        w.processIdentifier = pid;
        w.hints.windowClass = QString::fromUtf8(windowClass);
        return w;
    };
    const QString python = u"/usr/bin/python3.11"_qs;
    const QHash<qint64, ProcessDetails> processes = {
        {10, {python, u"python3"_qs, u"python3"_qs, u"/opt/notes/notes.py"_qs, {}}},
        {20, {python, u"python3"_qs, u"python3"_qs, u"/home/u/sketch.py"_qs, {}}},
        {30, {python, u"python3"_qs, u"python3"_qs, u"/home/u/plot.py"_qs, {}}},
    };
    const QList<RunningApplication> applications = groupRunningApplications(
        {window(1, 10, "Tk"), window(2, 20, "Tk"), window(3, 30, "")}, processes, index);
    ASSERT_EQ(applications.size(), 3);
    EXPECT_EQ(applications[0].bundleIdentifier, u"org.example.Notes"_qs);
    EXPECT_EQ(applications[1], (RunningApplication{20, std::nullopt, u"/home/u/sketch.py"_qs, u"Tk"_qs,
                                                   ApplicationActivationPolicy::regular}));
    EXPECT_EQ(applications[2], (RunningApplication{30, std::nullopt, u"/home/u/plot.py"_qs, u"plot.py"_qs,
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
