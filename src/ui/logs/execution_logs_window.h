#pragma once

#include <QWidget>

class QLabel;

namespace mivo {

class ExecutionLogWindowCoordinator;
class Settings;
class ThemeManager;

/// The execution-log window ("execution-logs", titled "Mivo Execution Logs"), 760 × 600 and at
/// least 680 × 460, following the stored theme. It registers with the coordinator whenever it
/// is shown and reports its closing. Until the log view lands it shows a placeholder.
class ExecutionLogsWindow final : public QWidget {
    Q_OBJECT
public:
    /// The coordinator and settings must outlive the window; `themeManager` may be null.
    ExecutionLogsWindow(ExecutionLogWindowCoordinator& coordinator, ThemeManager* themeManager,
                        Settings& settings, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyPalette();

    ExecutionLogWindowCoordinator& m_coordinator;
    QLabel* m_placeholder = nullptr;
};

} // namespace mivo
