#pragma once

#include "platform/cancellation_token.h"
#include "shared/rule_system_permission_cache.h"
#include "shared/system_permission_access.h"
#include "shared/translation_shortcut_check.h"

#include <QList>
#include <memory>
#include <qcoro/qcorotask.h>

namespace mivo {

class BrowserBridge;
struct BrowserConnection;
struct Platform;
class Workspace;

/// The permission services of the application, built once by the composition root: the
/// low-level access, the translation-Shortcut check and the state cache, wired so that a
/// permission that may have changed starts a full refresh of the cache. Main thread.
class SystemPermissions final {
public:
    /// Uses the platform's permission probe, Shortcuts host, appearance, clock and
    /// notifications, which must outlive this object.
    explicit SystemPermissions(const Platform& platform);
    ~SystemPermissions();
    SystemPermissions(const SystemPermissions&) = delete;
    SystemPermissions& operator=(const SystemPermissions&) = delete;

    SystemPermissionAccess& access() { return *m_access; }
    TranslationShortcutCheck& translationShortcut() { return *m_translationShortcut; }
    RuleSystemPermissionCache& cache() { return *m_cache; }

    /// Runs the one step that lets the user grant the requirement (the button of a permission
    /// row). Returns at once; slow steps continue in tasks of their own. For Google Chrome served
    /// by a browser without Mivo's extension, or with it switched off, that is
    /// `addBrowserExtension`; with no browser at
    /// all, the application's settings.
    void performResolution(RuleSystemPermissionRequirement requirement);

    /// The step that adds Mivo's extension to the browser of `connection`, or turns it on: starts
    /// the browser from its desktop entry, for the user to take the steps the settings' card
    /// gives on the browser's extensions page (which no other program may open).
    void addBrowserExtension(const BrowserConnection& connection);

    /// Before an action runs: starts each Automation target of `requirements` that is not
    /// running (without bringing it to the front) and asks for its permission, so that the
    /// following refresh reads the real answer. Other requirements are skipped; nothing fails.
    /// Stops when `token` fires.
    QCoro::Task<void> prepareAutomationTargets(QList<RuleSystemPermissionRequirement> requirements,
                                               CancellationToken token = {});

private:
    Clock& m_clock;
    PermissionProbe& m_probe;
    BrowserBridge* m_browsers;
    Workspace* m_workspace;
    std::unique_ptr<SystemPermissionAccess> m_access;
    std::unique_ptr<TranslationShortcutCheck> m_translationShortcut;
    std::unique_ptr<RuleSystemPermissionCache> m_cache;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mivo
