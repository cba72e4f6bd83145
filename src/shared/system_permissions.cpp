#include "shared/system_permissions.h"

#include "platform/browser_bridge.h"
#include "platform/platform.h"
#include "platform/workspace.h"
#include "shared/rule_workspace_open_waiter.h"

#include <QLoggingCategory>

// Defined with the access it shares the area with.
Q_DECLARE_LOGGING_CATEGORY(lcPermissions)

namespace mivo {

SystemPermissions::SystemPermissions(const Platform& platform)
    : m_clock(*platform.clock)
    , m_probe(*platform.permissions)
    , m_browsers(platform.browsers)
    , m_workspace(platform.workspace)
    , m_access(std::make_unique<SystemPermissionAccess>(*platform.permissions, *platform.appearance,
                                                        *platform.notifications, *platform.clock))
    , m_translationShortcut(std::make_unique<TranslationShortcutCheck>(*platform.scripts, *platform.clock))
    , m_cache(std::make_unique<RuleSystemPermissionCache>(*platform.permissions, *m_access,
                                                          *m_translationShortcut, *platform.clock,
                                                          *platform.notifications)) {
    auto* cache = m_cache.get();
    m_access->setChangeHandler([cache] { cache->startFullRefresh(); });
    m_translationShortcut->setChangeHandler([cache] { cache->startFullRefresh(); });
}

SystemPermissions::~SystemPermissions() {
    *m_alive = false;
    m_access->setChangeHandler({});
    m_translationShortcut->setChangeHandler({});
}

void SystemPermissions::performResolution(RuleSystemPermissionRequirement requirement) {
    switch (requirement) {
    case RuleSystemPermissionRequirement::accessibility:
        m_access->openAccessibilitySettings();
        return;
    case RuleSystemPermissionRequirement::bluetooth:
        m_access->requestBluetoothPermission();
        return;
    case RuleSystemPermissionRequirement::launchAtLogin:
        // Launch at login is switched in the application's own settings.
        m_access->openApplicationSettings();
        return;
    case RuleSystemPermissionRequirement::notifications: {
        [[maybe_unused]] auto running = m_access->requestNotificationPermission();
        return;
    }
    case RuleSystemPermissionRequirement::screenRecording:
        m_access->requestScreenCaptureAccess();
        return;
    case RuleSystemPermissionRequirement::automationSystemEvents: {
        [[maybe_unused]] auto running = m_access->requestSystemEventsAutomation();
        return;
    }
    case RuleSystemPermissionRequirement::automationGoogleChrome: {
        if (m_browsers) {
            const BrowserConnection connection = m_browsers->connection(BrowserKind::chrome);
            if (connection.state == BrowserConnection::State::extensionMissing ||
                connection.state == BrowserConnection::State::extensionOff) {
                addBrowserExtension(connection);
                return;
            }
            // No browser to start or ask: the settings say what to install.
            if (connection.state == BrowserConnection::State::noBrowser &&
                m_probe.status(ProbedPermission::AutomationGoogleChrome) == ProbedStatus::Unsupported) {
                m_access->openAutomationSettings();
                return;
            }
        }
        [[maybe_unused]] auto running = m_access->requestApplicationAutomation(kGoogleChromeApplicationID);
        return;
    }
    case RuleSystemPermissionRequirement::automationSafari: {
        [[maybe_unused]] auto running = m_access->requestApplicationAutomation(kSafariApplicationID);
        return;
    }
    case RuleSystemPermissionRequirement::translationShortcut:
        m_translationShortcut->installTranslationShortcut();
        return;
    }
}

void SystemPermissions::addBrowserExtension(const BrowserConnection& connection) {
    if (!m_workspace) {
        return;
    }
    if (const std::optional<QString> path = m_workspace->applicationPath(connection.applicationID())) {
        m_workspace->openApplication(*path, [name = connection.browserName](std::optional<OpenedApplication>,
                                                                            std::optional<QString> error) {
            if (error) {
                qCInfo(lcPermissions).noquote() << "Could not start" << name << *error;
            }
        });
    } else {
        qCInfo(lcPermissions).noquote() << "No desktop entry starts" << connection.desktopEntryID;
    }
    // The steps on the extensions page are the user's, as the settings' card gives them; the
    // connection's change, once the extension is loaded, is the probe's to tell.
}

QCoro::Task<void>
SystemPermissions::prepareAutomationTargets(QList<RuleSystemPermissionRequirement> requirements,
                                            CancellationToken token) {
    auto alive = m_alive;
    for (auto requirement : requirements) {
        // A cancelled action asks nothing more of the user.
        if (token.isCancelled() || !*alive) {
            co_return;
        }
        if (requirement == RuleSystemPermissionRequirement::automationSystemEvents) {
            const bool running =
                co_await m_access->launchApplicationIfNeeded(kSystemEventsApplicationID, token);
            if (running && *alive && !token.isCancelled()) {
                co_await m_access->systemEventsAutomationPermission();
            }
            continue;
        }
        QString applicationID;
        if (requirement == RuleSystemPermissionRequirement::automationGoogleChrome) {
            applicationID = kGoogleChromeApplicationID;
        } else if (requirement == RuleSystemPermissionRequirement::automationSafari) {
            applicationID = kSafariApplicationID;
        } else {
            continue;
        }
        if (m_access->isApplicationRunning(applicationID)) {
            co_await m_access->automationPermissionStatus(applicationID);
            continue;
        }
        if (!m_probe.canOpenAutomationTarget(applicationID)) {
            continue;
        }
        PermissionProbe* probe = &m_probe;
        RuleWorkspaceOpenResult opened;
        try {
            opened = co_await RuleWorkspaceOpenWaiter::wait(
                [probe, applicationID](WorkspaceOpenCompletion completion) {
                    probe->openAutomationTargetInBackground(applicationID, std::move(completion));
                },
                m_clock, token);
        } catch (const CancellationError&) {
            co_return;
        }
        if (!*alive) {
            co_return;
        }
        if (opened.application && !opened.error) {
            co_await m_access->automationPermissionStatus(applicationID);
        }
    }
}

} // namespace mivo
