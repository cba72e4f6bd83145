#pragma once

#include "ui/logs/execution_log_scope.h"
#include "ui/logs/execution_log_window.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace mivo {

class AppWindowLifecycleCoordinator;

/// The one place that knows whether the execution-log window is open, which runs it shows and
/// how to ask for it. Openers set `scope`, call `open` and then the application's open-window
/// action; the window registers itself when it is shown and reports its closing. A window
/// that shows up without having been asked for is closed at once. Opening and closing the
/// window update the application's activation policy (through the lifecycle coordinator,
/// which must outlive this one).
///
/// Main thread.
class ExecutionLogWindowCoordinator final : public QObject, public ExecutionLogWindow {
    Q_OBJECT
public:
    using OpenWindowAction = std::function<void()>;

    explicit ExecutionLogWindowCoordinator(AppWindowLifecycleCoordinator& lifecycle,
                                           QObject* parent = nullptr);

    /// A log window is registered and open.
    bool isOpen() const { return m_isOpen; }
    /// The runs the window shows; kept when the window closes.
    const ExecutionLogScope& scope() const { return m_scope; }
    void setScope(const ExecutionLogScope& scope);
    /// An opening was asked for while no window was registered.
    bool isOpenRequestPending() const { return m_openRequestPending; }
    /// The registered window, if any.
    QWidget* window() const { return m_window; }

    /// Fronts the registered window and activates it; without one, remembers that a window
    /// was asked for and calls the open-window action, when the main window has given one.
    void open() override;
    /// Shows the run: the scope becomes that run and the window opens (through the stored
    /// open-window action when none is registered; without an action the request waits for
    /// the next window).
    void openExecution(const QUuid& executionID) override;

    /// The log window came on screen: adopted when asked for (or already registered), closed
    /// at once otherwise.
    void registerWindow(QWidget* window);
    /// The log window closed: forgotten, and the activation policy follows.
    void handleWindowClose(QWidget* window);
    /// What asks the application to create and show the log window; given by the main window.
    void setOpenWindow(OpenWindowAction action) { m_openWindow = std::move(action); }

signals:
    void scopeChanged();
    void isOpenChanged(bool isOpen);

private:
    void front();
    void setOpen(bool open);

    AppWindowLifecycleCoordinator& m_lifecycle;
    bool m_isOpen = false;
    ExecutionLogScope m_scope = ExecutionLogScope::all();
    QPointer<QWidget> m_window;
    bool m_openRequestPending = false;
    OpenWindowAction m_openWindow;
};

} // namespace mivo
