#include "ui/logs/execution_log_window_coordinator.h"

#include "ui/app_state/app_window_lifecycle_coordinator.h"

namespace mivo {

ExecutionLogWindowCoordinator::ExecutionLogWindowCoordinator(AppWindowLifecycleCoordinator& lifecycle,
                                                             QObject* parent)
    : QObject(parent)
    , m_lifecycle(lifecycle) {}

void ExecutionLogWindowCoordinator::setScope(const ExecutionLogScope& scope) {
    if (scope == m_scope) {
        return;
    }
    m_scope = scope;
    emit scopeChanged();
}

void ExecutionLogWindowCoordinator::open() {
    if (m_window) {
        m_openRequestPending = false;
        front();
        return;
    }
    m_openRequestPending = true;
    // Callers through the window interface expect a window; the action shows one, which
    // registers itself while the request is pending.
    if (m_openWindow) {
        m_openWindow();
    }
}

void ExecutionLogWindowCoordinator::openExecution(const QUuid& executionID) {
    setScope(ExecutionLogScope::execution(executionID));
    open();
}

void ExecutionLogWindowCoordinator::registerWindow(QWidget* window) {
    if (!window) {
        return;
    }
    if (window == m_window) {
        setOpen(true);
        m_lifecycle.noteLogWindowShown();
        return;
    }
    m_window = window;
    if (!m_openRequestPending) {
        // Nobody asked for it. Closed on the next turn: a window closed inside its own show
        // would still be mapped once the show completes.
        m_window = nullptr;
        QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    m_openRequestPending = false;
    setOpen(true);
    m_lifecycle.noteLogWindowShown();
}

void ExecutionLogWindowCoordinator::handleWindowClose(QWidget* window) {
    if (!window || window != m_window) {
        return;
    }
    m_window = nullptr;
    m_openRequestPending = false;
    setOpen(false);
    m_lifecycle.noteLogWindowClosed();
}

void ExecutionLogWindowCoordinator::front() {
    QWidget* window = m_window;
    if (window->isMinimized()) {
        window->showNormal();
    }
    window->raise();
    window->activateWindow();
}

void ExecutionLogWindowCoordinator::setOpen(bool open) {
    if (open == m_isOpen) {
        return;
    }
    m_isOpen = open;
    emit isOpenChanged(open);
}

} // namespace mivo
