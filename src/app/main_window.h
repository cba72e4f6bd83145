#pragma once

#include <QMainWindow>

namespace mivo {

/// The main window ("main", titled "Mivo"). Closing it only hides it: the rules keep running
/// and Mivo stays reachable through a second start or the tray. Its menu holds "Quit Mivo".
/// Activated with no widget chosen for the keys, the window keeps the keyboard focus itself: no
/// field takes what is typed until the user picks one.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

signals:
    /// The window came on screen.
    void shown();
    /// The user closed the window.
    void closed();
    void quitRequested();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

} // namespace mivo
