#include "app/main_window_composition.h"

#include "app/main_window.h"
#include "app/rule_store_composition.h"
#include "engine/runtime/rule_runtime.h"
#include "platform/audio_system.h"
#include "platform/helper_files.h"
#include "platform/platform.h"
#include "platform/workspace.h"
#include "shared/launch_at_login_manager.h"
#include "shared/rule_shortcut_catalog_snapshot.h"
#include "shared/system_permissions.h"
#include "storage/rule_backup_calendar.h"
#include "storage/storage_locations.h"
#include "store/rule_import_coordinator.h"
#include "store/rule_store.h"
#include "ui/application_picker/rule_application_catalog.h"
#include "ui/canvas/rule_flow_preview_presenter.h"
#include "ui/component_picker/rule_picker_pane_services.h"
#include "ui/component_views/rule_component_view_services.h"
#include "ui/editor/automation_editor_view.h"
#include "ui/node_editor/rule_node_editor_standard_views.h"
#include "ui/settings/rule_backup_settings_section.h"
#include "ui/settings/settings_screen_view.h"
#include "ui/workspace/link_opener.h"
#include "ui/workspace/main_window_view.h"
#include "ui/workspace/rule_import_alerts.h"
#include "ui/workspace/workspace_view.h"
#include "widgets/controls/rule_application_icon.h"

#include <QApplication>
#include <QIcon>

namespace mivo {

namespace {

QCoro::Task<void> loadShortcuts(RuleShortcutCatalog& shortcuts) { co_await shortcuts.load(); }

} // namespace

MainWindowComposition::MainWindowComposition(Inputs inputs)
    : m_imports(inputs.imports) {
    const Platform& platform = inputs.platform;
    RuleStoreComposition& rules = inputs.rules;
    RuleStore& store = rules.store();
    SystemPermissions& permissions = rules.permissions();
    RuleShortcutCatalog& shortcuts = rules.shortcuts();
    RuleRuntime& runtime = rules.runtime();
    // The product's links open in the desktop's browser and mail program; the window tells
    // when none took one.
    const auto openLink = (new LinkOpener(platform.workspace, inputs.window))->callback();
    SidebarLinks links;
    links.open = openLink;

    // The permission states' first refresh runs once per process.
    auto refreshStarted = std::make_shared<bool>(false);
    WorkspaceServices services{
        store,
        rules.statusStore(),
        inputs.navigation,
        *platform.notifications,
        *platform.clock,
        *platform.settings,
        WorkspaceAnalytics::to(inputs.analytics),
        [&permissions, refreshStarted] {
            if (std::exchange(*refreshStarted, true)) {
                return;
            }
            permissions.translationShortcut().startTranslationShortcutStatusRefresh();
            permissions.cache().startFullRefresh();
        },
        [&permissions] { return permissions.translationShortcut().refreshTranslationShortcutStatus(); },
        [&shortcuts] { return loadShortcuts(shortcuts); },
        [&runtime](const QUuid& ruleID, const QUuid& executionID) {
            [[maybe_unused]] auto stopping = runtime.stopExecution(ruleID, executionID);
        },
        links,
    };
    m_workspace = std::make_unique<WorkspaceModel>(std::move(services));

    m_launchAtLogin =
        std::make_unique<LaunchAtLoginManager>(*platform.launchAtLogin, *platform.notifications);
    m_backups = std::make_unique<RuleStoreBackupSource>(store);
    const SettingsAnalytics settingsAnalytics = SettingsAnalytics::to(inputs.analytics);
    WorkspaceViewServices viewServices;
    viewServices.settingsAnalytics = settingsAnalytics;
    viewServices.settingsScreen = [this, &platform, &permissions, settingsAnalytics, openLink,
                                   logWindow = &inputs.logWindow, updater = &inputs.updater] {
        AppLinks appLinks;
        appLinks.open = openLink;
        Workspace* workspace = platform.workspace;
        return SettingsScreenServices{
            *platform.settings,
            *m_launchAtLogin,
            [] {},
            *m_backups,
            *platform.clock,
            *logWindow,
            StorageLocations::standard().backupsFolder(),
            [workspace](const QString& folder) { workspace->openFolder(folder); },
            RuleBackupCalendar::system(),
            permissions.cache(),
            *platform.notifications,
            [&permissions](RuleSystemPermissionRequirement requirement) {
                permissions.performResolution(requirement);
            },
            *updater,
            QIcon(QStringLiteral(":/icons/app.mivo.Mivo.svg")),
            appLinks,
            settingsAnalytics,
            platform.browsers,
        };
    };
    {
        const StorageLocations locations = StorageLocations::standard();
        Workspace* workspace = platform.workspace;
        viewServices.rulesFolders = {locations.rulesFolder(), locations.backupsFolder(),
                                     [workspace](const QString& folder) {
                                         if (workspace) {
                                             workspace->openFolder(folder);
                                         }
                                     }};
    }
    // The drawer's instance editors and picker panes, and the controls of their sentences.
    if (platform.workspace) {
        m_applicationIcons = std::make_unique<ApplicationIconCache>(*platform.workspace);
        m_applicationDiscovery = std::make_unique<RuleApplicationDiscovery>(*platform.workspace);
    }
    RuleSystemPermissionServices permissionServices{
        unsatisfiedPermissionStateReader(permissions.cache()),
        [&permissions](RuleSystemPermissionRequirement requirement) {
            permissions.performResolution(requirement);
        },
        platform.notifications,
    };
    RuleInlineControlServices controls;
    controls.clock = platform.clock;
    controls.workspace = platform.workspace;
    controls.applicationDiscovery = m_applicationDiscovery.get();
    controls.applicationIcons = m_applicationIcons.get();
    controls.applicationRecents = settingsRecentApplications(*platform.settings);
    controls.keyboardGrab = platform.keyboardGrab;
    controls.shortcutCatalog = &shortcuts;
    controls.notifications = platform.notifications;
    if (AudioSystem* audio = platform.audio) {
        controls.audioOutputDevices = [audio] {
            const std::optional<AudioState> state = audio->state();
            return state ? state->outputDevices : QList<AudioDevice>();
        };
    }
    controls.settings = platform.settings;
    controls.screens = platform.screens;
    controls.pointSelection = inputs.pointSelection;
    controls.regionCapture = inputs.regionCapture;
    RuleComponentViewServices componentViews;
    componentViews.catalog = &rules.catalog();
    componentViews.clock = platform.clock;
    componentViews.settings = platform.settings;
    componentViews.workspace = platform.workspace;
    componentViews.icons = m_applicationIcons.get();
    componentViews.clipboard = platform.clipboard;
    componentViews.permissions = permissionServices;
    componentViews.rules = ruleListSource(store);
    componentViews.links.open = openLink;
    componentViews.inlineControls = controls;
    componentViews.programPath = commandFilePath();
    RulePickerPaneServices pickers;
    pickers.clock = platform.clock;
    pickers.catalog = &rules.catalog();
    pickers.supportLink = SupportEmailLink{componentViews.links.contactEmail, openLink};
    pickers.permissions = permissionServices;
    pickers.workspace = platform.workspace;
    pickers.icons = m_applicationIcons.get();
    pickers.settings = platform.settings;

    m_flowMeasurements = makeRuleFlowMeasurementCache(
        RuleFlowPreviewSources{rules.catalog(), permissions.cache(), shortcuts, *platform.clock,
                               *platform.notifications, platform.screens, inputs.language});

    AutomationEditorView::Services editorServices{
        store,
        rules.statusStore(),
        inputs.analytics,
        *platform.clock,
        *platform.settings,
        rules.catalog(),
        inputs.logWindow,
        inputs.openLogWindow,
        // The pane shows the selected rule.
        [&runtime, &store](QUuid executionID) {
            return runtime.stopExecution(store.selectedRuleID().value_or(QUuid()), executionID);
        },
    };
    editorServices.flowMeasurements = m_flowMeasurements.get();
    editorServices.nodeEditorViews = [componentViews, pickers](RuleNodeEditorServices services) {
        return withStandardNodeEditorViews(std::move(services), componentViews, pickers);
    };
    viewServices.editor.make = [editorServices](const QUuid& ruleID, QWidget* parent) -> QWidget* {
        return new AutomationEditorView(editorServices, ruleID, parent);
    };
    viewServices.editor.showRule = [](QWidget* pane, const QUuid& ruleID) {
        static_cast<AutomationEditorView*>(pane)->setRuleID(ruleID);
    };

    m_view =
        new MainWindowView(*platform.settings, inputs.themeManager, inputs.language, *platform.notifications);
    m_view->setWorkspace(new WorkspaceView(*m_workspace, std::move(viewServices)));
    inputs.window.setCentralWidget(m_view);

    WorkspaceModel* workspace = m_workspace.get();
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, m_workspace.get(),
                     [workspace](Qt::ApplicationState state) {
                         if (state == Qt::ApplicationActive) {
                             workspace->applicationBecameActive();
                         }
                     });
    m_importAlerts = std::make_unique<RuleImportAlerts>(inputs.imports, inputs.window);
    inputs.imports.setPresentation(m_importAlerts.get());
}

MainWindowComposition::~MainWindowComposition() {
    m_imports.setPresentation(nullptr);
    // The window's content goes first: it reaches the workspace model.
    delete m_view.data();
}

} // namespace mivo
