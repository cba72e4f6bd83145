#pragma once

#include "platform/clock.h"

#include <QMainWindow>
#include <chrono>

namespace mivo {

class Settings;

/// The main window ("main", titled "Mivo"). Closing it only hides it: the rules keep running
/// and Mivo stays reachable through a second start or the tray. Its menu holds "Quit Mivo".
/// Activated with no widget chosen for the keys, the window keeps the keyboard focus itself: no
/// field takes what is typed until the user picks one.
///
/// It comes back where the user left it: its place, size and maximized state are kept in the
/// user defaults ("mainWindowGeometry") a moment after it is moved or resized (so a crash or a
/// kill keeps them too), whenever it is hidden and when it goes with the process, and put back
/// before it first shows. A place on no screen any more gives way to one on the
/// screen (Qt's own check); without a stored place the window manager places it.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    static inline const QString kGeometryKey = QStringLiteral("mainWindowGeometry");
    /// How long the window rests after a move or a resize before its geometry is stored: a
    /// drag stores once, at its end.
    static constexpr std::chrono::milliseconds kGeometryStoreDelay{500};

    /// `settings` and `clock` must outlive the window.
    MainWindow(Settings& settings, Clock& clock, QWidget* parent = nullptr);
    ~MainWindow() override;

    /// Builds the menu before the window first shows: a start that has not shown it yet
    /// spends nothing on it (the menu bar's style icons take a few milliseconds).
    void setVisible(bool visible) override;

signals:
    /// The window came on screen.
    void shown();
    /// The user closed the window.
    void closed();
    void quitRequested();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildMenu();
    void storeGeometry();
    /// Stores the geometry once the window has rested for `kGeometryStoreDelay`.
    void scheduleGeometryStore();

    Settings& m_settings;
    Clock& m_clock;
    ClockTimer m_geometryStore;
    bool m_menuBuilt = false;
};

} // namespace mivo
