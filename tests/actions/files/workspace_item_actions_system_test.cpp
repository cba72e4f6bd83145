#include "actions/files/workspace_item_action_handlers.h"
#include "actions/web/open_url_action_handler.h"
#include "filesystem_action_test_support.h"
#include "model/configurations/rule_open_application_configuration.h"
#include "platform/linux/system_clock.h"
#include "platform/linux/x11_desktop.h"
#include "platform/linux/x11_workspace.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>

namespace mivo {
namespace {

using namespace test;
using namespace std::chrono_literals;

const QString kFileManager = QStringLiteral("org.freedesktop.FileManager1");
const QString kFileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");

/// Stands in for the desktop's file manager on the private session bus, on a connection of its
/// own, recording the items it is asked to show.
class FileManagerStandIn : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QList<QStringList> shownItems;

    FileManagerStandIn()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("file-manager"))) {
        m_registered = m_bus.registerObject(kFileManagerPath, this, QDBusConnection::ExportAllSlots) &&
                       m_bus.registerService(kFileManager);
    }
    ~FileManagerStandIn() override {
        m_bus.unregisterService(kFileManager);
        m_bus.unregisterObject(kFileManagerPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
    }
    bool registered() const { return m_registered; }

public slots:
    void ShowItems(const QStringList& uris, const QString&) { shownItems.append(uris); }
    void ShowFolders(const QStringList&, const QString&) {}

private:
    QDBusConnection m_bus;
    bool m_registered = false;
};

/// The real workspace on the X11 desktop and a private session bus, with XDG folders of the
/// test's own: "Recorder" opens text files and folders by default and "Links" the "mivo-test:"
/// scheme, both a script that writes its arguments into calls/<pid>; "Editor" is a script that
/// records its arguments and then becomes a window client, so that it answers with a window.
class WorkspaceItemActionsSystem : public ::testing::Test {
protected:
    static QTemporaryDir* s_root;
    static QString s_calls;

    static QString rootPath(const QString& relative) { return s_root->filePath(relative); }

    static void writeFile(const QString& path, const QByteArray& content, bool executable = false) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        if (executable) {
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
    }

    /// The defaults: text files and, with `foldersToo`, folders open with "Recorder".
    static void writeDefaults(bool foldersToo) {
        QByteArray list = "[Default Applications]\ntext/plain=recorder.desktop\n"
                          "x-scheme-handler/mivo-test=links.desktop\n";
        if (foldersToo) {
            list += "inode/directory=recorder.desktop\n";
        }
        writeFile(rootPath(QStringLiteral("config/mimeapps.list")), list);
    }

    static void SetUpTestSuite() {
        s_root = new QTemporaryDir;
        s_calls = rootPath(QStringLiteral("calls"));
        QDir().mkpath(s_calls);
        const QByteArray record = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                  QFile::encodeName(s_calls) + "/.$$\" && mv \"" +
                                  QFile::encodeName(s_calls) + "/.$$\" \"" + QFile::encodeName(s_calls) +
                                  "/$$\"\n";
        writeFile(rootPath(QStringLiteral("bin/record")), record, true);
        writeFile(rootPath(QStringLiteral("bin/editor")),
                  "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                      QFile::encodeName(rootPath(QStringLiteral("editor-arguments"))) + "\"\nexec " +
                      QByteArray(MIVO_WINDOW_CLIENT) + " MivoEditor --open main Editor\n",
                  true);
        const QString applications = rootPath(QStringLiteral("data/applications/"));
        const auto entry = [&](const char* id, const char* name, const QString& exec,
                               const char* extra = "") {
            writeFile(applications + QString::fromLatin1(id) + QStringLiteral(".desktop"),
                      QByteArray("[Desktop Entry]\nType=Application\nName=") + name +
                          "\nExec=" + QFile::encodeName(exec) + "\n" + extra);
        };
        entry("recorder", "Recorder", rootPath(QStringLiteral("bin/record")) + QStringLiteral(" %F"));
        entry("links", "Links", rootPath(QStringLiteral("bin/record")) + QStringLiteral(" %u"));
        entry("editor", "Editor", rootPath(QStringLiteral("bin/editor")) + QStringLiteral(" %F"),
              "StartupWMClass=MivoEditor\n");
        writeDefaults(true);
        // The system's own types, none of its applications.
        QDir().mkpath(rootPath(QStringLiteral("system-data")));
        QFile::link(QStringLiteral("/usr/share/mime"), rootPath(QStringLiteral("system-data/mime")));
        for (const auto& [name, value] :
             {std::pair{"XDG_DATA_HOME", "data"}, std::pair{"XDG_CONFIG_HOME", "config"},
              std::pair{"XDG_DATA_DIRS", "system-data"}, std::pair{"XDG_CONFIG_DIRS", "system-config"}}) {
            s_saved.append({name, qgetenv(name)});
            qputenv(name, QFile::encodeName(rootPath(QString::fromLatin1(value))));
        }
    }
    static void TearDownTestSuite() {
        for (const auto& [name, value] : std::as_const(s_saved)) {
            if (value.isNull()) {
                qunsetenv(name);
            } else {
                qputenv(name, value);
            }
        }
        s_saved.clear();
        delete s_root;
        s_root = nullptr;
    }
    static QList<std::pair<const char*, QByteArray>> s_saved;

public:
    SystemClock clock;
    X11Desktop desktop;
    X11Workspace workspace{desktop, clock};
    RuleComponentCatalog catalog{{}, clock};
    CancellationSource cancellation;
    QTemporaryDir items;
    OpenFileOrFolderActionHandler opener{workspace, clock};
    RevealFileOrFolderActionHandler revealer{workspace};
    OpenURLActionHandler urlOpener{workspace, clock};
    QList<qint64> started;

protected:
    void SetUp() override {
        if (!QDBusConnection::sessionBus().isConnected()) {
            GTEST_SKIP() << "needs a session bus (the test command provides a private one)";
        }
        workspace.attachSessionBus(QDBusConnection::sessionBus());
        for (const QString& name : QDir(s_calls).entryList(QDir::Files | QDir::Hidden)) {
            QFile::remove(QDir(s_calls).filePath(name));
        }
        writeDefaults(true);
    }
    void TearDown() override {
        for (const qint64 pid : std::as_const(started)) {
            if (!workspace.isTerminated(pid)) {
                ::kill(pid_t(pid), SIGKILL);
            }
        }
    }

    QString file(const QString& name, const QByteArray& content = "text") {
        QFile created(items.filePath(name));
        EXPECT_TRUE(created.open(QIODevice::WriteOnly));
        created.write(content);
        return created.fileName();
    }

    /// The arguments of the next call a default application recorded, once one did.
    static std::optional<QStringList> recordedCall() {
        QStringList calls;
        test::detail::spinUntil(
            [&] {
                calls = QDir(s_calls).entryList(QDir::Files);
                return !calls.isEmpty();
            },
            5s);
        if (calls.isEmpty()) {
            return std::nullopt;
        }
        QFile call(QDir(s_calls).filePath(calls.first()));
        if (!call.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        const QStringList arguments = QString::fromUtf8(call.readAll()).split(u'\n', Qt::SkipEmptyParts);
        call.close();
        call.remove();
        return arguments;
    }

    FilesystemRunEnd run(const RuleActionHandler& handler, RuleComponentValue::Dictionary values) {
        return runHandler(*this, handler, std::move(values), 15'000ms);
    }
};

QTemporaryDir* WorkspaceItemActionsSystem::s_root = nullptr;
QString WorkspaceItemActionsSystem::s_calls;
QList<std::pair<const char*, QByteArray>> WorkspaceItemActionsSystem::s_saved;

TEST_F(WorkspaceItemActionsSystem, ItemsOpenWithTheirDefaultApplication) {
    const QString notes = file(QStringLiteral("my notes.txt"));
    for (const auto& [path, kind] : {std::pair{notes, "file"}, std::pair{items.path(), "folder"}}) {
        SCOPED_TRACE(kind);
        const FilesystemRunEnd end = run(opener, {{QStringLiteral("fileOrFolder"), selected(path)}});
        ASSERT_TRUE(end.result) << end.code.value_or(QString()).toStdString();
        const RuleLoggerDetails& details = end.result->logDetails;
        EXPECT_EQ(end.result->outcome.reason().code, QStringLiteral("file_open_request_accepted"));
        EXPECT_EQ(loggedAt(details, QStringLiteral("target.applicationName")),
                  V::string(QStringLiteral("Recorder")));
        EXPECT_EQ(loggedAt(details, QStringLiteral("request.resourceKind")),
                  V::string(QString::fromLatin1(kind)));
        EXPECT_EQ(logged(details, QStringLiteral("apiLog")), V::string(QStringLiteral("Exec: true")));
        const std::optional<QStringList> call = recordedCall();
        ASSERT_TRUE(call);
        ASSERT_EQ(call->size(), 1);
        EXPECT_EQ(QDir::cleanPath(call->first()), path) << call->first().toStdString();
    }

    // No application claims the type.
    const FilesystemRunEnd unclaimed = run(
        opener, {{QStringLiteral("fileOrFolder"),
                  selected(file(QStringLiteral("data.mivo-unknown"), QByteArray("\x00\x01\x02\x03", 4)))}});
    EXPECT_EQ(unclaimed.code, QStringLiteral("open_file_default_handler_unavailable"));
    EXPECT_EQ(logged(unclaimed.details, QStringLiteral("apiCalled")), V::boolean(false));
}

TEST_F(WorkspaceItemActionsSystem, AChosenApplicationGetsTheFileAndAnswersWithItsWindow) {
    const QString notes = file(QStringLiteral("notes.txt"));
    RuleOpenApplicationConfiguration editor;
    editor.source = RuleOpenApplicationSource::selectedApplication;
    editor.application =
        RuleApplicationReference{QStringLiteral("Editor"), QStringLiteral("editor"),
                                 rootPath(QStringLiteral("data/applications/editor.desktop"))};
    const FilesystemRunEnd end = run(opener, {{QStringLiteral("fileOrFolder"), selected(notes)},
                                              {QStringLiteral("openWith"), editor.componentValue()}});
    ASSERT_TRUE(end.result) << end.code.value_or(QString()).toStdString();
    const RuleLoggerDetails& details = end.result->logDetails;
    const V processID = loggedAt(details, QStringLiteral("apiReturned.processID"));
    const qint64* pid = processID.asInteger();
    ASSERT_TRUE(pid);
    started.append(*pid);
    EXPECT_EQ(logged(details, QStringLiteral("apiLog")), V::string(QStringLiteral("Exec: pid=%1").arg(*pid)));
    EXPECT_EQ(loggedAt(details, QStringLiteral("apiReturned.api")), V::string(QStringLiteral("Exec")));
    QFile arguments(rootPath(QStringLiteral("editor-arguments")));
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(arguments.readAll()), notes + u'\n');
}

TEST_F(WorkspaceItemActionsSystem, AURLOpensWithTheApplicationOfItsScheme) {
    const FilesystemRunEnd end =
        run(urlOpener,
            {{QStringLiteral("url"), RuleComponentValue::string(QStringLiteral(" mivo-test:open/today "))}});
    ASSERT_TRUE(end.result) << end.code.value_or(QString()).toStdString();
    EXPECT_EQ(end.result->outcome.reason().code, QStringLiteral("url_open_request_accepted"));
    EXPECT_EQ(loggedAt(end.result->logDetails, QStringLiteral("target.applicationName")),
              V::string(QStringLiteral("Links")));
    EXPECT_EQ(loggedAt(end.result->logDetails, QStringLiteral("target.bundleID")),
              V::string(QStringLiteral("links")));
    EXPECT_EQ(logged(end.result->logDetails, QStringLiteral("apiLog")),
              V::string(QStringLiteral("Exec: true")));
    EXPECT_EQ(recordedCall(), QStringList{QStringLiteral("mivo-test:open/today")});

    EXPECT_EQ(
        run(urlOpener, {{QStringLiteral("url"), RuleComponentValue::string(QStringLiteral("mivo-none:x"))}})
            .code,
        QStringLiteral("open_url_default_handler_unavailable"));
}

TEST_F(WorkspaceItemActionsSystem, RevealGoesToTheFileManagerElseOpensTheFolderElseFails) {
    const QString notes = file(QStringLiteral("my notes.txt"));
    const RuleComponentValue::Dictionary values{{QStringLiteral("fileOrFolder"), selected(notes)}};
    {
        FileManagerStandIn standIn;
        ASSERT_TRUE(standIn.registered());
        const FilesystemRunEnd shown = run(revealer, values);
        ASSERT_TRUE(shown.result) << shown.code.value_or(QString()).toStdString();
        EXPECT_EQ(shown.result->outcome.reason().code, QStringLiteral("file_reveal_request_issued"));
        EXPECT_EQ(logged(shown.result->logDetails, QStringLiteral("apiLog")),
                  V::string(QStringLiteral("org.freedesktop.FileManager1.ShowItems: void")));
        ASSERT_EQ(standIn.shownItems.size(), 1);
        EXPECT_EQ(standIn.shownItems.first(),
                  QStringList{QUrl::fromLocalFile(notes).toString(QUrl::FullyEncoded)});
        EXPECT_TRUE(QDir(s_calls).entryList(QDir::Files).isEmpty());
    }

    // Nobody owns the name: the folder opens with its default application.
    const FilesystemRunEnd opened = run(revealer, values);
    ASSERT_TRUE(opened.result) << opened.code.value_or(QString()).toStdString();
    EXPECT_EQ(opened.result->outcome.reason().code, QStringLiteral("file_reveal_request_issued"));
    EXPECT_EQ(logged(opened.result->logDetails, QStringLiteral("apiLog")),
              V::string(QStringLiteral("Exec: void")));
    EXPECT_EQ(loggedAt(opened.result->logDetails, QStringLiteral("verification.status")),
              V::string(QStringLiteral("request_issued")));
    const std::optional<QStringList> call = recordedCall();
    ASSERT_TRUE(call);
    EXPECT_EQ(*call, QStringList{items.path()}) << call->join(u' ').toStdString();

    // Nor does any application open folders.
    writeDefaults(false);
    const FilesystemRunEnd failed = run(revealer, values);
    EXPECT_EQ(failed.code, QStringLiteral("reveal_file_request_failed"));
    EXPECT_EQ(failed.message, QStringLiteral("The file manager could not show the item: ") + notes);
    EXPECT_EQ(loggedAt(failed.details, QStringLiteral("verification.status")),
              V::string(QStringLiteral("request_failed")));
    EXPECT_EQ(logged(failed.details, QStringLiteral("apiLog")), V::string(QStringLiteral("Exec: failed")));
}

} // namespace
} // namespace mivo

#include "workspace_item_actions_system_test.moc"
