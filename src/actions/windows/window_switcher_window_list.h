#pragma once

#include "actions/windows/rule_window_action_support.h"
#include "engine/windows/system_window_focus_order.h"
#include "engine/windows/window_switcher_list_cache.h"

#include <memory>

namespace mivo {

class PermissionProbe;
class WindowSwitcherPresenter;

/// The window switcher's list, kept ready for the moment the switcher opens: every titled
/// window of the regular applications and the regular applications without one, rebuilt
/// 0.15 s after the last request, patched when a window is focused, an application quits or a
/// window closes, and handed out in focus order. A list built under another accessibility
/// trust is not handed out. After a rebuild the presenter, when there is one, loads the first
/// items' icons and makes its panel. Main thread; everything given must outlive it.
class WindowSwitcherWindowList final : public WindowSwitcherListCache {
public:
    static constexpr std::chrono::milliseconds kPrewarmDelay{150};
    static constexpr qsizetype kPreloadedIcons = 64;

    WindowSwitcherWindowList(std::shared_ptr<const RuleWindowActionSupport> windows,
                             const Workspace& workspace, Clock& clock, const PermissionProbe* permissions,
                             SystemWindowFocusOrder& focusOrder);

    /// The presenter that is prepared after each rebuild; none: nothing is prepared.
    void setPresenter(WindowSwitcherPresenter* presenter) { m_presenter = presenter; }

    /// What the switcher shows, in focus order; empty (and a rebuild asked for) while the list
    /// is not ready.
    QList<WindowSwitcherItem> windowSwitcherItems();
    /// The list built from scratch.
    QList<WindowSwitcherItem> rebuildWindowSwitcherItems() const;
    /// The list as kept; none before the first rebuild.
    const std::optional<QList<WindowSwitcherItem>>& cachedItems() const { return m_items; }
    bool isPrewarmPending() const { return m_prewarm.isActive(); }

    void scheduleWindowSwitcherPrewarm() override;
    ApplicationWindowSnapshot
    refreshSwitcherCacheForFocusedWindow(const ApplicationWindowSnapshot& window) override;
    void removeCachedSwitcherItems(qint64 processIdentifier,
                                   std::optional<QString> windowIdentifier) override;
    void cancelWindowSwitcherPrewarm() override;

private:
    enum class Trust { undetermined, trusted, notTrusted };
    Trust currentTrust() const;
    void prewarm();

    std::shared_ptr<const RuleWindowActionSupport> m_windows;
    const Workspace& m_workspace;
    Clock& m_clock;
    const PermissionProbe* m_permissions;
    SystemWindowFocusOrder& m_focusOrder;
    WindowSwitcherPresenter* m_presenter = nullptr;
    std::optional<QList<WindowSwitcherItem>> m_items;
    Trust m_trust = Trust::undetermined;
    ClockTimer m_prewarm;
};

} // namespace mivo
