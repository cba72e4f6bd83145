#include "app/main_window.h"

#include "platform/settings.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QMenuBar>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QShowEvent>

namespace mivo {

MainWindow::MainWindow(Settings& settings, Clock& clock, QWidget* parent)
    : QMainWindow(parent)
    , m_settings(settings)
    , m_clock(clock) {
    setWindowTitle(QStringLiteral("Mivo"));
    setObjectName(QStringLiteral("main"));
    resize(1100, 720);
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

void MainWindow::setVisible(bool visible) {
    if (visible && !m_menuBuilt) {
        buildMenu();
    }
    QMainWindow::setVisible(visible);
}

void MainWindow::buildMenu() {
    m_menuBuilt = true;
    QMenu* menu = menuBar()->addMenu(QStringLiteral("Mivo"));
    QAction* quit = menu->addAction(QStringLiteral("Quit Mivo"));
    quit->setShortcut(QKeySequence::Quit);
    quit->setShortcutContext(Qt::ApplicationShortcut);
    connect(quit, &QAction::triggered, this, &MainWindow::quitRequested);
}

void MainWindow::storeGeometry() {
    m_geometryStore.stop();
    m_settings.setValue(kGeometryKey, saveGeometry());
}

void MainWindow::scheduleGeometryStore() {
    // Before the first show the moves are the restore's own (or the default size); a hidden
    // window stored its place as it went.
    if (!isVisible()) {
        return;
    }
    m_geometryStore = m_clock.startTimer(kGeometryStoreDelay, [this] { storeGeometry(); });
}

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

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    scheduleGeometryStore();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    scheduleGeometryStore();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) {
        emit closed();
    }
}

} // namespace mivo
