#include "actions/windows/window_switcher_window_list.h"

#include "actions/windows/window_switcher_presenter.h"
#include "platform/permission_probe.h"

#include <cmath>

namespace mivo {

namespace {

bool sameFrame(const ApplicationWindowFrame& a, const ApplicationWindowFrame& b) {
    return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1 && std::abs(a.width - b.width) <= 1 &&
           std::abs(a.height - b.height) <= 1;
}

WindowSwitcherItem applicationItem(const RunningApplication& application) {
    const QString name = application.localizedName.value_or(QString());
    return {
        application.processIdentifier, std::nullopt, name, application.bundleIdentifier.value_or(QString()),
        application.bundlePath,        name};
}

} // namespace

WindowSwitcherWindowList::WindowSwitcherWindowList(std::shared_ptr<const RuleWindowActionSupport> windows,
                                                   const Workspace& workspace, Clock& clock,
                                                   const PermissionProbe* permissions,
                                                   SystemWindowFocusOrder& focusOrder)
    : m_windows(std::move(windows))
    , m_workspace(workspace)
    , m_clock(clock)
    , m_permissions(permissions)
    , m_focusOrder(focusOrder) {}

WindowSwitcherWindowList::Trust WindowSwitcherWindowList::currentTrust() const {
    const bool trusted = m_permissions == nullptr ||
                         m_permissions->status(ProbedPermission::Accessibility) == ProbedStatus::Allowed;
    return trusted ? Trust::trusted : Trust::notTrusted;
}

QList<WindowSwitcherItem> WindowSwitcherWindowList::windowSwitcherItems() {
    if (!m_items || m_trust != currentTrust()) {
        if (!m_prewarm.isActive()) {
            scheduleWindowSwitcherPrewarm();
        }
        return {};
    }
    QList<WindowSwitcherItem> items = m_focusOrder.sortByFocus(*m_items);
    items.removeIf([](const WindowSwitcherItem& item) { return item.window && item.windowTitle.isEmpty(); });
    return items;
}

QList<WindowSwitcherItem> WindowSwitcherWindowList::rebuildWindowSwitcherItems() const {
    const QList<ApplicationWindowSnapshot> windows = m_windows->listedWindows(std::nullopt, true);
    QSet<qint64> withWindows;
    for (const ApplicationWindowSnapshot& window : windows) {
        withWindows.insert(window.processIdentifier);
    }
    QList<WindowSwitcherItem> items;
    for (const ApplicationWindowSnapshot& window : windows) {
        qsizetype match = -1;
        for (qsizetype index = 0; index < items.size() && match < 0; ++index) {
            const ApplicationWindowSnapshot& earlier = *items[index].window;
            if (earlier.processIdentifier != window.processIdentifier) {
                continue;
            }
            const bool untitled = earlier.windowTitle.isEmpty() || window.windowTitle.isEmpty();
            if (earlier.windowIdentifier == window.windowIdentifier ||
                (untitled && sameFrame(earlier.frame, window.frame))) {
                match = index;
            }
        }
        if (match < 0) {
            items.append(WindowSwitcherItem::forWindow(window));
        } else if (items[match].window->windowTitle.isEmpty() && !window.windowTitle.isEmpty()) {
            items[match] = WindowSwitcherItem::forWindow(window);
        }
    }
    for (const RunningApplication& application : m_workspace.runningApplications()) {
        if (application.activationPolicy == ApplicationActivationPolicy::regular &&
            !withWindows.contains(application.processIdentifier)) {
            items.append(applicationItem(application));
        }
    }
    return items;
}

void WindowSwitcherWindowList::scheduleWindowSwitcherPrewarm() {
    // Each request restarts the delay: a burst leads to one rebuild.
    m_prewarm = m_clock.startTimer(kPrewarmDelay, [this] { prewarm(); });
}

void WindowSwitcherWindowList::prewarm() {
    m_items = rebuildWindowSwitcherItems();
    m_trust = currentTrust();
    m_prewarm.stop();
    if (m_presenter == nullptr) {
        return;
    }
    m_presenter->preloadApplicationIcons(m_items->first(std::min(m_items->size(), kPreloadedIcons)));
    if (!m_presenter->panelWindow()) {
        m_presenter->makePanel();
    }
}

ApplicationWindowSnapshot
WindowSwitcherWindowList::refreshSwitcherCacheForFocusedWindow(const ApplicationWindowSnapshot& window) {
    if (!m_items) {
        return window;
    }
    const qint64 process = window.processIdentifier;
    QList<WindowSwitcherItem>& items = *m_items;
    if (m_windows->isOwnSwitcherPanel(window)) {
        items.removeIf([&](const WindowSwitcherItem& item) {
            return item.processIdentifier == process && item.window &&
                   (item.window->windowIdentifier == window.windowIdentifier ||
                    sameFrame(item.window->frame, window.frame));
        });
        return window;
    }
    if (window.windowTitle.isEmpty()) {
        items.removeIf([&](const WindowSwitcherItem& item) {
            return item.processIdentifier == process && item.window && item.window->windowTitle.isEmpty();
        });
        return window;
    }
    items.removeIf(
        [&](const WindowSwitcherItem& item) { return item.processIdentifier == process && !item.window; });
    QList<qsizetype> matches;
    for (qsizetype index = 0; index < items.size(); ++index) {
        const std::optional<ApplicationWindowSnapshot>& candidate = items[index].window;
        if (candidate && candidate->processIdentifier == process &&
            (candidate->windowIdentifier == window.windowIdentifier ||
             (candidate->windowTitle.isEmpty() && sameFrame(candidate->frame, window.frame)))) {
            matches.append(index);
        }
    }
    if (matches.isEmpty()) {
        items.append(WindowSwitcherItem::forWindow(window));
        return window;
    }
    items[matches.first()] = WindowSwitcherItem::forWindow(window);
    for (qsizetype index = matches.size() - 1; index > 0; --index) {
        items.removeAt(matches[index]);
    }
    return window;
}

void WindowSwitcherWindowList::removeCachedSwitcherItems(qint64 processIdentifier,
                                                         std::optional<QString> windowIdentifier) {
    if (!m_items) {
        return;
    }
    m_items->removeIf([&](const WindowSwitcherItem& item) {
        return item.processIdentifier == processIdentifier &&
               (!windowIdentifier || (item.window && item.window->windowIdentifier == *windowIdentifier));
    });
}

void WindowSwitcherWindowList::cancelWindowSwitcherPrewarm() {
    m_prewarm.stop();
    m_items.reset();
    m_trust = Trust::undetermined;
}

} // namespace mivo
