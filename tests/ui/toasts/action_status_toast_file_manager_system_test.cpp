#include "platform/linux/freedesktop_file_manager.h"
#include "platform/linux/x11_desktop.h"
#include "platform/linux/x11_window_desktops.h"
#include "platform/linux/x11_workspace.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_clock.h"
#include "support/task_helpers.h"
#include "ui/toasts/action_status_toast_presenter.h"
#include "widgets/controls/automation_link_button.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");

/// Stands in for the desktop's file manager on the private session bus, on a connection of its
/// own; it records every request and answers with an error while `failing`.
class FileManagerStandIn : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    struct Request {
        QString method;
        QStringList uris;
    };
    QList<Request> requests;
    bool failing = false;

    FileManagerStandIn()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("file-manager"))) {
        m_registered = m_bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots) &&
                       m_bus.registerService(kService);
    }
    ~FileManagerStandIn() override {
        m_bus.unregisterService(kService);
        m_bus.unregisterObject(kPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
    }
    bool registered() const { return m_registered; }

public slots:
    void ShowItems(const QStringList& uris, const QString&) { record(QStringLiteral("ShowItems"), uris); }
    void ShowFolders(const QStringList& uris, const QString&) { record(QStringLiteral("ShowFolders"), uris); }

private:
    void record(const QString& method, const QStringList& uris) {
        requests.append({method, uris});
        if (failing) {
            sendErrorReply(QDBusError::Failed, QStringLiteral("no window"));
        }
    }

    QDBusConnection m_bus;
    bool m_registered = false;
};

bool waitFor(const std::function<bool()>& done) { return test::detail::spinUntil(done, 5000ms); }

class FileManagerSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QDBusConnection::sessionBus().isConnected()) {
            GTEST_SKIP() << "needs a session bus (the test command provides a private one)";
        }
        ASSERT_TRUE(folder.isValid());
        QFile file(folder.filePath(QStringLiteral("my report.pdf")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        filePath = file.fileName();
    }

    QTemporaryDir folder;
    QString filePath;
};

TEST_F(FileManagerSystemTest, ShowInFileManagerOnASucceededToastAsksTheFileManagerForTheFile) {
    FileManagerStandIn standIn;
    ASSERT_TRUE(standIn.registered());
    SimulatedClock clock;
    MemorySettings settings;
    X11WindowDesktops desktops;
    X11Desktop desktop;
    X11Workspace workspace(desktop, clock);
    workspace.attachSessionBus(QDBusConnection::sessionBus());
    ActionStatusToastPresenter presenter({clock, settings, nullptr, desktops, &workspace, {}},
                                         [] { return std::optional<QRect>(QRect(0, 0, 1600, 1000)); });

    const QUuid id = QUuid::createUuid();
    ActionStatusDownloadContent content;
    content.sourceURL = QStringLiteral("https://example.com/report.pdf");
    content.destinationFolder = folder.path();
    content.fileName = QStringLiteral("my report.pdf");
    content.showsDestinationPath = true;
    content.phase = ActionStatusDownloadSucceeded{};
    content.autoDismiss = ActionStatusToastAutoDismiss{QUuid::createUuid(), 3.5};
    presenter.show({id, content});
    AutomationLinkButton* link = presenter.view(id)->downloadView()->resultLink();
    ASSERT_NE(link, nullptr);
    link->configuration().action();
    ASSERT_TRUE(waitFor([&] { return !standIn.requests.isEmpty(); }));
    EXPECT_EQ(standIn.requests.first().method, u"ShowItems");
    EXPECT_EQ(standIn.requests.first().uris,
              QStringList{QUrl::fromLocalFile(filePath).toString(QUrl::FullyEncoded)});
    EXPECT_TRUE(standIn.requests.first().uris.first().contains(u"my%20report.pdf"));
}

TEST_F(FileManagerSystemTest, WithoutAnAnsweringFileManagerTheFolderGoesToTheDefaultOpener) {
    QList<QUrl> opened;
    FreedesktopFileManager files([&](const QUrl& url, std::function<void(bool)> done) {
        opened.append(url);
        done(true);
    });
    const QUrl folderUrl = QUrl::fromLocalFile(folder.path());

    // No bus yet.
    files.showItem(filePath);
    EXPECT_EQ(opened, QList<QUrl>{folderUrl});

    // Nobody owns the name.
    files.attachBus(QDBusConnection::sessionBus());
    files.showFolder(folder.path());
    ASSERT_TRUE(waitFor([&] { return opened.size() == 2; }));
    EXPECT_EQ(opened.last(), folderUrl);

    // The file manager answers with an error.
    FileManagerStandIn standIn;
    ASSERT_TRUE(standIn.registered());
    standIn.failing = true;
    files.showItem(filePath);
    ASSERT_TRUE(waitFor([&] { return opened.size() == 3; }));
    EXPECT_EQ(opened.last(), folderUrl);
    EXPECT_EQ(standIn.requests.size(), 1);

    // It answers: nothing falls back.
    standIn.failing = false;
    files.showFolder(folder.path());
    ASSERT_TRUE(waitFor([&] { return standIn.requests.size() == 2; }));
    EXPECT_EQ(standIn.requests.last().method, u"ShowFolders");
    test::detail::spinUntil([] { return false; }, 200ms);
    EXPECT_EQ(opened.size(), 3);
}

} // namespace
} // namespace mivo

#include "action_status_toast_file_manager_system_test.moc"
