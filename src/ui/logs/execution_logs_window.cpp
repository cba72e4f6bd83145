#include "ui/logs/execution_logs_window.h"

#include "shared/localization.h"
#include "ui/logs/execution_log_window_coordinator.h"
#include "widgets/theme/app_theme_root.h"
#include "widgets/theme/system_font.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

namespace mivo {

ExecutionLogsWindow::ExecutionLogsWindow(ExecutionLogWindowCoordinator& coordinator,
                                         ThemeManager* themeManager, Settings& settings, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_coordinator(coordinator) {
    setWindowTitle(QStringLiteral("Mivo Execution Logs"));
    setObjectName(QStringLiteral("execution-logs"));
    setMinimumSize(680, 460);
    resize(760, 600);
    auto* root = new AppThemeRoot(*this, themeManager, settings);
    connect(root, &AppThemeRoot::paletteChanged, this, &ExecutionLogsWindow::applyPalette);

    m_placeholder =
        new QLabel(localizedAppString(QStringLiteral("execution-logs.title"),
                                      QStringLiteral("Execution Logs"), AppStringTable::ExecutionLogs),
                   this);
    m_placeholder->setTextFormat(Qt::PlainText);
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setFont(systemFont(13, QFont::Medium));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_placeholder);
    applyPalette();
}

void ExecutionLogsWindow::applyPalette() {
    QPalette colours = m_placeholder->palette();
    colours.setColor(QPalette::WindowText, appPaletteOf(this).secondaryText);
    m_placeholder->setPalette(colours);
    update();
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

void ExecutionLogsWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), appPaletteOf(this).editorBackground);
}

} // namespace mivo
