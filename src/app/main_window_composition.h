#pragma once

#include "ui/workspace/main_window_view.h"

#include <QPointer>
#include <functional>
#include <memory>

namespace mivo {

class AnalyticsTracker;
class AppLanguageManager;
class ApplicationIconCache;
class ExecutionLogWindowCoordinator;
class LaunchAtLoginManager;
class MainWindow;
class RuleImportAlerts;
class RuleImportCoordinator;
class RuleApplicationDiscovery;
class RuleFlowNodeMeasurementCache;
class RuleNavigationCoordinator;
class RuleScreenPointSelectionController;
class RuleScreenRegionCaptureController;
class RuleStoreBackupSource;
class RuleStoreComposition;
class ThemeManager;
class Updater;
class WorkspaceModel;
struct Platform;

/// Puts the main window's content together: the root with its theme, the workspace over the
/// store with the sidebar, the rule editor with the cards' measurements, the settings screen and
/// the import alerts.
/// Everything given must outlive it; it must go before the main window.
class MainWindowComposition final {
public:
    struct Inputs {
        const Platform& platform;
        RuleStoreComposition& rules;
        AnalyticsTracker& analytics;
        ThemeManager* themeManager;
        AppLanguageManager* language;
        RuleNavigationCoordinator& navigation;
        ExecutionLogWindowCoordinator& logWindow;
        std::function<void()> openLogWindow;
        Updater& updater;
        RuleImportCoordinator& imports;
        MainWindow& window;
        /// "Capture Position…" of the point target editors.
        RuleScreenPointSelectionController* pointSelection = nullptr;
        /// "Capture Area…" of the capture target editors.
        RuleScreenRegionCaptureController* regionCapture = nullptr;
    };

    explicit MainWindowComposition(Inputs inputs);
    ~MainWindowComposition();
    MainWindowComposition(const MainWindowComposition&) = delete;
    MainWindowComposition& operator=(const MainWindowComposition&) = delete;

    WorkspaceModel& workspace() { return *m_workspace; }
    MainWindowView* view() { return m_view; }

private:
    std::unique_ptr<LaunchAtLoginManager> m_launchAtLogin;
    std::unique_ptr<RuleStoreBackupSource> m_backups;
    std::unique_ptr<ApplicationIconCache> m_applicationIcons;
    std::unique_ptr<RuleApplicationDiscovery> m_applicationDiscovery;
    /// Every editor's canvas measures and presents its cards through this one.
    std::unique_ptr<RuleFlowNodeMeasurementCache> m_flowMeasurements;
    std::unique_ptr<WorkspaceModel> m_workspace;
    QPointer<MainWindowView> m_view;
    RuleImportCoordinator& m_imports;
    std::unique_ptr<RuleImportAlerts> m_importAlerts;
};

} // namespace mivo
