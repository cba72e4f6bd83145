#include "ui/logs/execution_logs_window.h"

#include "ui/logs/execution_log_window_coordinator.h"
#include "ui/logs/execution_logs_view.h"
#include "widgets/theme/app_theme_root.h"

#include <QCloseEvent>
#include <QPointer>
#include <QShowEvent>
#include <QVBoxLayout>

namespace mivo {

ExecutionLogsWindow::ExecutionLogsWindow(ExecutionLogWindowCoordinator& coordinator,
                                         ThemeManager* themeManager, Settings& settings,
                                         const ExecutionLogsViewServices& services, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_coordinator(coordinator) {
    setWindowTitle(QStringLiteral("Mivo Execution Logs"));
    setObjectName(QStringLiteral("execution-logs"));
    setMinimumSize(680, 460);
    resize(760, 600);
    auto* root = new AppThemeRoot(*this, themeManager, settings);
    ExecutionLogsViewServices viewServices = services;
    viewServices.dialogWindow = [coordinator = QPointer(&coordinator)] {
        return coordinator ? coordinator->window() : nullptr;
    };
    m_view = new ExecutionLogsView(coordinator.scope(), viewServices, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    connect(root, &AppThemeRoot::paletteChanged, m_view, [this] { m_view->refreshAppearance(); });
    connect(&coordinator, &ExecutionLogWindowCoordinator::scopeChanged, m_view,
            [this] { m_view->setScope(m_coordinator.scope()); });
}

void ExecutionLogsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_coordinator.registerWindow(this);
}

void ExecutionLogsWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted()) {
        m_coordinator.handleWindowClose(this);
    }
}

} // namespace mivo
