#pragma once

#include "ui/settings/settings_analytics.h"
#include "ui/workspace/workspace_model.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

class QStackedLayout;

namespace mivo {

class AppToastView;
class AutomationEmptyStateView;
class AutomationsSidebar;
class RulesFileUnreadableView;
struct SettingsScreenServices;
class SettingsScreenView;
class SettingsSidebarView;

/// The editor pane of the selected rule, as the composition root makes it. `make` builds it for
/// a rule; `showRule` moves an existing pane to another rule (when empty, a new pane is made).
struct WorkspaceEditorPane {
    std::function<QWidget*(const QUuid& ruleID, QWidget* parent)> make;
    std::function<void(QWidget* pane, const QUuid& ruleID)> showRule;
};

/// The folders of the rules file and of its backups, and what opens a folder (the file
/// manager): the way back that the page of an unreadable rules file offers.
struct RulesFileFolders {
    QString rulesFolder;
    QString backupsFolder;
    std::function<void(const QString& folder)> open;
};

/// What the workspace's widgets need beyond its model.
struct WorkspaceViewServices {
    /// The settings screen's services, asked for when the screen is first built.
    std::function<SettingsScreenServices()> settingsScreen;
    SettingsAnalytics settingsAnalytics;
    /// A plain stand-in pane when not given.
    WorkspaceEditorPane editor;
    RulesFileFolders rulesFolders;
};

/// The main window's content: the sidebar column, fixed at 205 points (the rules sidebar, or
/// the settings sidebar while the settings show, swapped with a fade and slide), beside the
/// detail column, which stacks the settings screen under the rules layer (the editor of the
/// selected rule, else the empty state, or in its place the page that says the rules file could
/// not be read, while adding rules and groups is off). The layer not shown takes no clicks, no focus and no
/// instant tooltips; both stay built, so switching keeps the editor's state. The deletion toast
/// sits at the bottom centre; while it shows, Ctrl+Z in the window undoes the deletion, ahead
/// of the editor's undo of the selected rule's edits.
class WorkspaceView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSidebarWidth = 205;
    static constexpr std::chrono::milliseconds kSidebarTransition{160};
    static constexpr std::chrono::milliseconds kLayerTransition{120};
    static constexpr std::chrono::milliseconds kToastTransition{280};
    static constexpr int kToastMaximumWidth = 300;
    static constexpr int kToastBottomPadding = 70;

    WorkspaceView(WorkspaceModel& model, WorkspaceViewServices services, QWidget* parent = nullptr);
    ~WorkspaceView() override;

    WorkspaceModel& model() const { return m_model; }
    QWidget* sidebarColumn() const { return m_sidebarColumn; }
    AutomationsSidebar& sidebar() const { return *m_sidebar; }
    /// Null until the settings are first opened.
    SettingsSidebarView* settingsSidebar() const { return m_settingsSidebar; }
    QWidget* detailColumn() const { return m_detail; }
    QWidget* rulesLayer() const { return m_rulesLayer; }
    QWidget* settingsLayer() const { return m_settingsLayer; }
    /// Null until the settings are prepared.
    SettingsScreenView* settingsScreen() const { return m_settingsScreen; }
    AutomationEmptyStateView& emptyState() const { return *m_emptyState; }
    /// Null unless the rules file could not be read.
    RulesFileUnreadableView* unreadableRulesPage() const { return m_unreadable; }
    /// The editor pane, while a rule is shown.
    QWidget* editorPane() const { return m_editor; }
    /// The toast on screen, null without one.
    AppToastView* toast() const { return m_toast; }
    /// Ends the running transitions at their end state.
    void finishTransitions();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildSettingsLayer();
    void applyContentMode(bool animated);
    void showRule();
    /// Follows the store's load state: the unreadable page once the load failed.
    void followLoadState();
    void updateToast();
    void placeToast();
    void layoutSidebars(qreal progress);

    WorkspaceModel& m_model;
    WorkspaceViewServices m_services;
    QWidget* m_sidebarColumn;
    AutomationsSidebar* m_sidebar;
    SettingsSidebarView* m_settingsSidebar = nullptr;
    QWidget* m_detail;
    QStackedLayout* m_layers;
    QWidget* m_settingsLayer;
    SettingsScreenView* m_settingsScreen = nullptr;
    QWidget* m_rulesLayer;
    QStackedLayout* m_rulesStack;
    AutomationEmptyStateView* m_emptyState;
    RulesFileUnreadableView* m_unreadable = nullptr;
    QWidget* m_editor = nullptr;
    QPointer<AppToastView> m_toast;
    QVariantAnimation m_sidebarSwap;
    QVariantAnimation m_layerFade;
    QVariantAnimation m_toastSlide;
};

} // namespace mivo
