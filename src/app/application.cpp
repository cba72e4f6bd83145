#include "app/application.h"

#include "app/main_window.h"
#include "platform/bus_start.h"
#include "platform/notification_hub.h"
#include "platform/termination_signals.h"
#include "shared/localization.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMenu>
#include <QSystemTrayIcon>

Q_LOGGING_CATEGORY(lcApp, "mivo.app")

namespace mivo {

Application::Application(PlatformBackend backend)
    : m_platform(std::make_unique<PlatformHost>(backend)) {
    qCInfo(lcApp) << "Starting on the" << platformBackendName(backend) << "platform";
    installLocalizationSettings(m_platform->platform().settings);
}

Application::~Application() { installLocalizationSettings(nullptr); }

void Application::start() {
    quitOnTerminationSignals([this] { quit(); });

    m_mainWindow = std::make_unique<MainWindow>();
    // Without a tray, closing the window is the way out; a tray found later takes that over.
    QApplication::setQuitOnLastWindowClosed(true);
    keepQtFromUnansweredSessionBus();
    showMainWindow();
    // Qt asks the session bus synchronously whether a tray exists: only once the bus answers,
    // and after the window is up.
    m_platform->whenSessionBusAnswers(this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { addTrayIconIfAvailable(); }, Qt::QueuedConnection);
    });
}

void Application::addTrayIconIfAvailable() {
    if (m_trayIcon || !QSystemTrayIcon::isSystemTrayAvailable()) {
        return;
    }
    QApplication::setQuitOnLastWindowClosed(false);
    m_trayMenu = std::make_unique<QMenu>();
    m_trayMenu->addAction(QStringLiteral("Open Mivo"), this, [this] { showMainWindow(); });
    m_trayMenu->addAction(QStringLiteral("Settings…"), this, [this] {
        showMainWindow();
        m_platform->platform().notifications->post(QStringLiteral("openAppSettingsRequested"));
    });
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(QStringLiteral("Quit Mivo"), this, [this] { quit(); });
    m_trayIcon = new QSystemTrayIcon(QApplication::windowIcon(), this);
    m_trayIcon->setToolTip(QStringLiteral("Mivo"));
    m_trayIcon->setContextMenu(m_trayMenu.get());
    m_trayIcon->show();
}

void Application::showMainWindow() {
    m_mainWindow->show();
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
}

void Application::quit() {
    qCInfo(lcApp) << "Quitting";
    QCoreApplication::quit();
}

} // namespace mivo
