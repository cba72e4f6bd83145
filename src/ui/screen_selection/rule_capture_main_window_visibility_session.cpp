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
                session->m_windows.append(widget);
                break;
            }
        }
    }
    session->m_activeWindow = QApplication::activeWindow();
    for (const auto& widget : session->m_windows) {
        widget->hide();
    }
    return session;
}

void RuleCaptureMainWindowVisibilitySession::restore() {
    if (m_hasRestored) {
        return;
    }
    m_hasRestored = true;
    for (const auto& widget : m_windows) {
        if (widget) {
            widget->show();
        }
    }
    if (m_activeWindow) {
        m_activeWindow->raise();
        m_activeWindow->activateWindow();
    }
}

} // namespace mivo
