#include "ui/logs/execution_logs_window.h"

#include "ui/logs/execution_log_window_coordinator.h"
#include "ui/logs/execution_logs_view.h"
#include "widgets/theme/app_theme_root.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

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
    // Escape and the desktop's close chord close it, as they close the desktop's other windows.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
    connect(root, &AppThemeRoot::paletteChanged, m_view, [this] { m_view->refreshAppearance(); });
    connect(&coordinator, &ExecutionLogWindowCoordinator::scopeChanged, m_view,
            [this] { m_view->setScope(m_coordinator.scope()); });
}

void ExecutionLogsWindow::showEvent(QShowEvent* event) {
    if (!m_placed && !event->spontaneous()) {
        m_placed = true;
        placeOnScreen();
    }
    QWidget::showEvent(event);
    m_coordinator.registerWindow(this);
}

void ExecutionLogsWindow::restorePlacement(const QByteArray& placement) {
    m_placed = restoreGeometry(placement);
}

void ExecutionLogsWindow::placeOnScreen() {
    // Left to the window manager, the window may come up partly below the screen's edge (a
    // window manager that finds no free place of its size puts it in a corner). Centred on the
    // screen of the window it was opened from, inside its free area, before it is mapped.
    const QWidget* opener = QApplication::activeWindow();
    QScreen* target = opener && opener != this ? opener->screen() : screen();
    if (!target) {
        return;
    }
    const QRect available = target->availableGeometry();
    const QSize room = available.size() - QSize(kFrameAllowance.width(), kFrameAllowance.height());
    const QSize fitted = size().boundedTo(room).expandedTo(minimumSize());
    resize(fitted);
    const QSize frame = fitted + kFrameAllowance;
    move(available.x() + std::max(0, (available.width() - frame.width()) / 2),
         available.y() + std::max(0, (available.height() - frame.height()) / 2));
}

void ExecutionLogsWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted()) {
        m_coordinator.handleWindowClose(this);
    }
}

} // namespace mivo
