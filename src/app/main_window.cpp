#include "app/main_window.h"

namespace mivo {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Mivo"));
    setObjectName(QStringLiteral("main"));
    resize(1100, 720);
}

} // namespace mivo
