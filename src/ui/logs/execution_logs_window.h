#pragma once

#include <QWidget>

namespace mivo {

class ExecutionLogWindowCoordinator;
class ExecutionLogsView;
struct ExecutionLogsViewServices;
class Settings;
class ThemeManager;

/// The execution-log window ("execution-logs", titled "Mivo Execution Logs"), 760 × 600 and at
/// least 680 × 460, following the stored theme. It first comes up centred in the free area of
/// the screen it was opened from, smaller when that area is. Escape and Ctrl+W close it. It registers with
/// the coordinator whenever it is shown and reports its closing; its log view follows the coordinator's
/// scope.
class ExecutionLogsWindow final : public QWidget {
    Q_OBJECT
public:
    /// The coordinator, settings and services must outlive the window; `themeManager` may be
    /// null. The services' dialog window is the coordinator's registered window.
    ExecutionLogsWindow(ExecutionLogWindowCoordinator& coordinator, ThemeManager* themeManager,
                        Settings& settings, const ExecutionLogsViewServices& services,
                        QWidget* parent = nullptr);

    ExecutionLogsView& view() const { return *m_view; }
    /// Puts the window where an earlier one was (QWidget::saveGeometry's bytes) instead of
    /// centring it at its first showing.
    void restorePlacement(const QByteArray& placement);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    /// Room kept for the window manager's frame, which is not known before the first map.
    static constexpr QSize kFrameAllowance{8, 40};

    void placeOnScreen();

    ExecutionLogWindowCoordinator& m_coordinator;
    ExecutionLogsView* m_view = nullptr;
    bool m_placed = false;
};

} // namespace mivo
