#pragma once

#include "platform/window_system.h"
#include "platform/workspace.h"

#include <QHash>
#include <QObject>
#include <QThread>
#include <atomic>
#include <memory>
#include <optional>

namespace mivo {

class X11DesktopWorker;

/// The window manager as EWMH describes it, and its desktops.
struct X11WindowManagerState {
    /// An EWMH window manager runs: its check window is valid and it supports the desktop
    /// count and the current desktop.
    bool ewmh = false;
    quint32 desktopCount = 0;
    std::optional<quint32> currentDesktop;
    bool showingDesktopSupported = false;
    bool showingDesktop = false;
    /// The window manager's process: _NET_WM_PID of its check window, else the check window's
    /// client's process (X-Resource); with the call that found it.
    std::optional<qint64> processIdentifier;
    QString processSource;
    /// _NET_WM_NAME of its check window.
    QString name;

    friend bool operator==(const X11WindowManagerState&, const X11WindowManagerState&) = default;
};

/// What the X11 desktop showed at one moment.
struct X11DesktopState {
    /// The managed windows (_NET_CLIENT_LIST), front to back.
    QList<DesktopWindow> windows;
    std::optional<quint64> activeWindow;
    QList<RunningApplication> applications;
    /// The process of the active window.
    std::optional<qint64> frontmostProcess;
    /// The window that brings each process forward: its frontmost window on the task list, else
    /// its frontmost window.
    QHash<qint64, quint64> windowToActivate;
    /// The windows shown on the current desktop, front to back.
    QList<OnScreenWindow> onScreen;
    /// _NET_WORKAREA of the current desktop.
    std::optional<QRect> workArea;
    /// The .desktop file of every installed application, by desktop-file id.
    QHash<QString, QString> applicationPaths;
    X11WindowManagerState manager;

    friend bool operator==(const X11DesktopState&, const X11DesktopState&) = default;
};

/// The windows, the active window and the running applications of the X11 desktop, read
/// through EWMH on a connection of its own. A worker thread holds the connection, follows the
/// root window's and every client window's property changes, reads /proc and the installed
/// .desktop files (kept current by a folder watch), and hands each new state to the main
/// thread; nothing here polls or blocks the main thread. Without a display the state stays
/// empty. Main thread.
class X11Desktop final : public QObject {
    Q_OBJECT

public:
    explicit X11Desktop(QObject* parent = nullptr);
    ~X11Desktop() override;

    const X11DesktopState& state() const { return m_state; }

    /// Asks the window manager to activate `window` (a _NET_ACTIVE_WINDOW message as a pager
    /// sends it); the effect shows in a later state.
    void requestActiveWindow(quint64 window);
    /// Sends the EWMH request for `window` to the window manager; the effect shows in a later
    /// state.
    void requestWindow(WindowRequest request, quint64 window, QPoint position = {});
    /// Asks the window manager for `count` desktops (_NET_NUMBER_OF_DESKTOPS).
    void requestDesktopCount(quint32 count);
    /// Asks the window manager to show desktop `index`, from 0 (_NET_CURRENT_DESKTOP).
    void requestCurrentDesktop(quint32 index);
    /// Asks the window manager to show the desktop alone, or the windows again
    /// (_NET_SHOWING_DESKTOP).
    void requestShowingDesktop(bool showing);

    /// The number of X requests sent so far (after the connection's first few): an idle desktop
    /// sends none. Any thread.
    quint64 requestsSent() const { return m_lastRequest->load(std::memory_order_relaxed); }

signals:
    void windowsChanged();
    void activeWindowChanged();
    void applicationsChanged();
    void frontmostApplicationChanged();
    void windowManagerChanged();

private:
    void apply(X11DesktopState state);

    QThread m_thread;
    X11DesktopWorker* m_worker = nullptr;
    X11DesktopState m_state;
    std::shared_ptr<std::atomic<quint64>> m_lastRequest = std::make_shared<std::atomic<quint64>>(0);
};

} // namespace mivo
