#include "app/main_window.h"

#include "platform/settings.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QMenuBar>
#include <QShowEvent>

namespace mivo {

MainWindow::MainWindow(Settings& settings, QWidget* parent)
    : QMainWindow(parent)
    , m_settings(settings) {
    setWindowTitle(QStringLiteral("Mivo"));
    setObjectName(QStringLiteral("main"));
    resize(1100, 720);
    QMenu* menu = menuBar()->addMenu(QStringLiteral("Mivo"));
    QAction* quit = menu->addAction(QStringLiteral("Quit Mivo"));
    quit->setShortcut(QKeySequence::Quit);
    quit->setShortcutContext(Qt::ApplicationShortcut);
    connect(quit, &QAction::triggered, this, &MainWindow::quitRequested);
    if (const std::optional<QVariant> stored = m_settings.value(kGeometryKey)) {
        // Unreadable data leaves the default size and the window manager's placement.
        restoreGeometry(stored->toByteArray());
    }
}

MainWindow::~MainWindow() {
    if (isVisible()) {
        storeGeometry();
    }
}

void MainWindow::storeGeometry() { m_settings.setValue(kGeometryKey, saveGeometry()); }

bool MainWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && !focusWidget()) {
        // Qt would hand the focus to the first widget that takes Tab, the rule's title field,
        // and keys meant for another window would rename the rule.
        setFocus(Qt::ActiveWindowFocusReason);
    }
    return QMainWindow::event(event);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!event->spontaneous()) {
        emit shown();
    }
}

void MainWindow::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    if (!event->spontaneous()) {
        storeGeometry();
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) {
        emit closed();
    }
}

} // namespace mivo
