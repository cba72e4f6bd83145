#pragma once

#include "platform/platform.h"

#include <QObject>
#include <memory>

class QSystemTrayIcon;
class QMenu;

namespace mivo {

class MainWindow;

/// The composition root: owns the platform and the windows, and decides how the process ends.
///
/// With a system tray the tray icon keeps the application reachable, so closing the main
/// window only hides it; without one (openbox, a default GNOME) closing the window quits. The
/// tray is looked for once the session bus answers, after the window is shown.
class Application final : public QObject {
    Q_OBJECT
public:
    explicit Application(PlatformBackend backend);
    ~Application() override;

    void start();
    /// Ends the process cleanly; "Quit Mivo", SIGTERM and SIGINT all come here.
    void quit();

    MainWindow* mainWindow() const { return m_mainWindow.get(); }

private:
    void showMainWindow();
    void addTrayIconIfAvailable();

    std::unique_ptr<PlatformHost> m_platform;
    std::unique_ptr<MainWindow> m_mainWindow;
    std::unique_ptr<QMenu> m_trayMenu;
    QSystemTrayIcon* m_trayIcon = nullptr;
};

} // namespace mivo
