#include "app/application.h"
#include "app/main_window.h"
#include "platform/settings.h"
#include "support/task_helpers.h"
#include "ui/logs/execution_log_window.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <gtest/gtest.h>

namespace mivo::test {

/// The tray host's half of the StatusNotifierItem protocol, as a desktop's panel offers it:
/// a host is present and items register by their bus name. It lives on a thread and a bus
/// connection of its own, so the application's synchronous questions to it are answered while
/// the main thread waits.
class StatusNotifierWatcherStandIn final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const {
        QMutexLocker lock(&m_mutex);
        return m_items;
    }

public slots:
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message) {
        // An item may name its bus name or only its object path; the sender is the item.
        const QString name = service.startsWith(u'/') ? message.service() : service;
        QMutexLocker lock(&m_mutex);
        m_items.append(name);
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    mutable QMutex m_mutex;
    QStringList m_items;
};

namespace {

/// Mivo built in this process on the simulated desktop, with a tray host on the session bus.
class InProcessApplication : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || !QDBusConnection::sessionBus().isConnected()) {
            GTEST_SKIP() << "needs an X display and a session bus (the test command provides them)";
        }
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            qputenv(name, QDir(home.path()).filePath(QString::fromLatin1(name)).toUtf8());
        }
        bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("watcher-stand-in"));
        // Registered first, then moved with what the registration made: calls reach it on its
        // own thread.
        ASSERT_TRUE(bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), watcher,
                                       QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                           QDBusConnection::ExportAllProperties));
        thread.start();
        watcher->moveToThread(&thread);
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    }

    void TearDown() override {
        application.reset();
        if (bus.isConnected()) {
            bus.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
            bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("watcher-stand-in"));
        // Destroyed on the thread it lives on.
        if (thread.isRunning()) {
            QMetaObject::invokeMethod(
                watcher, [stale = watcher] { delete stale; }, Qt::BlockingQueuedConnection);
        } else {
            delete watcher;
        }
        thread.quit();
        thread.wait();
    }

    bool hasOwner(const QString& name) { return bus.interface()->isServiceRegistered(name).value(); }

    QTemporaryDir home;
    QThread thread;
    StatusNotifierWatcherStandIn* watcher = new StatusNotifierWatcherStandIn;
    QDBusConnection bus{QString()};
    std::unique_ptr<Application> application;
};

TEST_F(InProcessApplication, TheTrayIconRegistersLeavesTheBusWhenSwitchedOffAndComesBack) {
    application = std::make_unique<Application>(PlatformBackend::Simulated, QStringList{"mivo"});
    application->start();
    ASSERT_TRUE(detail::spinUntil([&] { return !watcher->items().isEmpty(); }, 20000ms))
        << "the tray icon never registered with the watcher";
    const QString item = watcher->items().constFirst();
    EXPECT_TRUE(hasOwner(item)) << item.toStdString();

    Settings& settings = *application->platform().settings;
    settings.setValue(Application::kShowsMenuBarIconKey, false);
    EXPECT_TRUE(detail::spinUntil([&] { return !hasOwner(item); }, 10000ms)) << "the item stayed on the bus";

    settings.setValue(Application::kShowsMenuBarIconKey, true);
    ASSERT_TRUE(detail::spinUntil([&] { return watcher->items().size() == 2; }, 10000ms))
        << "the item did not come back";
    EXPECT_TRUE(hasOwner(watcher->items().constLast()));

    // Closing the window leaves Mivo running, with its icon. (The window opens after the first
    // arming, as the icon does, in its own turn of the loop.)
    ASSERT_TRUE(detail::spinUntil([&] { return application->mainWindow()->isVisible(); }, 10000ms));
    application->mainWindow()->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(application->mainWindow()->isVisible());
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    EXPECT_FALSE(application->delegate().isTerminatingAfterShutdown());
    EXPECT_TRUE(hasOwner(watcher->items().constLast()));
}

TEST_F(InProcessApplication, TheMainWindowTracksBeingShownAndClosed) {
    application = std::make_unique<Application>(PlatformBackend::Simulated, QStringList{"mivo"});
    application->platform().settings->setValue(QStringLiteral("telemetryOptIn"), true);
    application->start();
    ASSERT_TRUE(detail::spinUntil([&] { return application->mainWindow()->isVisible(); }, 10000ms));
    application->mainWindow()->close();
    application->openMainWindow();

    QFile analytics(QDir(home.path()).filePath("XDG_DATA_HOME/Mivo/analytics.jsonl"));
    QStringList events;
    ASSERT_TRUE(detail::spinUntil(
        [&] {
            events.clear();
            if (analytics.open(QIODevice::ReadOnly)) {
                for (const QByteArray& line : analytics.readAll().split('\n')) {
                    const QString event = QJsonDocument::fromJson(line).object().value("event").toString();
                    if (event.startsWith("App - ")) {
                        events.append(event);
                    }
                }
                analytics.close();
            }
            return events.size() >= 4;
        },
        10000ms))
        << events.join(", ").toStdString();
    EXPECT_EQ(events, (QStringList{"App - Launched", "App - Main Window Shown", "App - Main Window Closed",
                                   "App - Main Window Shown"}));
}

TEST_F(InProcessApplication, TheLogWindowOpensOnARunAndAgainAfterItClosedWhereItWas) {
    application = std::make_unique<Application>(PlatformBackend::Simulated, QStringList{"mivo"});
    application->start();
    ASSERT_TRUE(detail::spinUntil([&] { return application->mainWindow()->isVisible(); }, 10000ms));
    const auto logWindow = [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QStringLiteral("execution-logs")) {
                return widget;
            }
        }
        return static_cast<QWidget*>(nullptr);
    };
    EXPECT_EQ(logWindow(), nullptr);
    application->logWindow().openExecution(QUuid::createUuid());
    ASSERT_NE(logWindow(), nullptr);
    EXPECT_TRUE(logWindow()->isVisible());
    EXPECT_EQ(logWindow()->windowTitle(), "Mivo Execution Logs");

    // Sized by the user; a closed window gives back its cards and pages, and the next one comes
    // up the same size.
    logWindow()->resize(700, 500);
    ASSERT_TRUE(detail::spinUntil([&] { return logWindow()->size() == QSize(700, 500); }, 5000ms));
    logWindow()->close();
    EXPECT_TRUE(detail::spinUntil([&] { return logWindow() == nullptr; }, 5000ms));
    application->openLogWindow();
    ASSERT_NE(logWindow(), nullptr);
    EXPECT_TRUE(logWindow()->isVisible());
    EXPECT_EQ(logWindow()->size(), QSize(700, 500));
    // The window reads the log through the logger's queue; the read ends before the app does.
    EXPECT_TRUE(detail::spinUntil(
        [&] {
            const auto* loaded = logWindow()->findChild<QWidget*>(QStringLiteral("empty-symbol"));
            return loaded != nullptr && loaded->isVisible();
        },
        10000ms));
}

} // namespace
} // namespace mivo::test

#include "in_process_application_system_test.moc"
