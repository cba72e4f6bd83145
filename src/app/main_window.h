#pragma once

#include <QMainWindow>

namespace mivo {

/// The main window. For now it holds nothing but its title.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};

} // namespace mivo
