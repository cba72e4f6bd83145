#include "app/main_window.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QShowEvent>

namespace mivo {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Mivo"));
    setObjectName(QStringLiteral("main"));
    resize(1100, 720);
    QMenu* menu = menuBar()->addMenu(QStringLiteral("Mivo"));
    QAction* quit = menu->addAction(QStringLiteral("Quit Mivo"));
    quit->setShortcut(QKeySequence::Quit);
    quit->setShortcutContext(Qt::ApplicationShortcut);
    connect(quit, &QAction::triggered, this, &MainWindow::quitRequested);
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

void MainWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) {
        emit closed();
    }
}

} // namespace mivo
