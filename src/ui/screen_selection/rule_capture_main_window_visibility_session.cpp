#include "ui/screen_selection/rule_capture_main_window_visibility_session.h"

#include <QApplication>
#include <QWindow>

namespace mivo {

std::unique_ptr<RuleCaptureMainWindowVisibilitySession> RuleCaptureMainWindowVisibilitySession::begin() {
    std::unique_ptr<RuleCaptureMainWindowVisibilitySession> session(
        new RuleCaptureMainWindowVisibilitySession);
    const QWidgetList widgets = QApplication::topLevelWidgets();
    // The widget list has no stable order; the window list keeps the order of creation.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible() || window->type() != Qt::Window ||
            window->windowStates().testFlag(Qt::WindowMinimized)) {
            continue;
        }
        for (QWidget* widget : widgets) {
            if (widget->windowHandle() == window && widget->isVisible() && !widget->isMinimized()) {
                session->m_windows.append({widget, widget->geometry()});
                break;
            }
        }
    }
    session->m_activeWindow = QApplication::activeWindow();
    for (const HiddenWindow& hidden : session->m_windows) {
        hidden.widget->hide();
    }
    return session;
}

QList<QPointer<QWidget>> RuleCaptureMainWindowVisibilitySession::hiddenWindows() const {
    QList<QPointer<QWidget>> windows;
    for (const HiddenWindow& hidden : m_windows) {
        windows.append(hidden.widget);
    }
    return windows;
}

void RuleCaptureMainWindowVisibilitySession::restore() {
    if (m_hasRestored) {
        return;
    }
    m_hasRestored = true;
    for (const HiddenWindow& hidden : m_windows) {
        QWidget* widget = hidden.widget;
        if (!widget) {
            continue;
        }
        // A window manager places a window it maps again anew unless the window names its
        // position, which Qt does only for a geometry the program set: one the manager chose or
        // the user dragged to would be lost. A maximised or full-screen window keeps its state.
        if (widget->windowState() == Qt::WindowNoState) {
            widget->setGeometry(hidden.geometry);
            if (QWindow* handle = widget->windowHandle()) {
                handle->setGeometry(hidden.geometry);
            }
        }
        widget->show();
    }
    if (m_activeWindow) {
        m_activeWindow->raise();
        m_activeWindow->activateWindow();
    }
}

} // namespace mivo
