// The picker's tab reads while it is up, and the fresh read of the browser after a command.

#include "panels/browser_picker/chrome_window_picker_browser.h"
#include "panels/browser_picker/floating_chrome_window_picker_presenter.h"
#include "platform/rule_coded_error.h"

#include <QPointer>

namespace mivo {

namespace browser = chrome_window_picker_browser;

void FloatingChromeWindowPickerPresenter::loadTabs(QList<ChromeWindowSnapshot> windows) {
    cancelTask(m_tabsLoad);
    m_tabsLoad = std::make_unique<CancellationSource>();
    const CancellationToken token = m_tabsLoad->token();
    const QHash<QString, qsizetype> positions = windowPositions(windows);
    // One read per window at once; each answer shows as it comes.
    for (const ChromeWindowSnapshot& window : std::as_const(windows)) {
        [[maybe_unused]] auto running = loadWindowTabs(window.id, positions, token);
    }
}

QCoro::Task<void> FloatingChromeWindowPickerPresenter::loadWindowTabs(QString windowID,
                                                                      QHash<QString, qsizetype> positions,
                                                                      CancellationToken token) {
    const QPointer<FloatingChromeWindowPickerPresenter> self(this);
    QList<ChromeTabSnapshot> tabs;
    try {
        tabs = co_await browser::readTabs(m_services.browser, m_state.browser, windowID, token);
    } catch (const CancellationError&) {
        co_return;
    }
    if (!self || token.isCancelled() || !self->isPresenting()) {
        co_return;
    }
    self->applyLoadedTabs(windowID, std::move(tabs), positions);
}

void FloatingChromeWindowPickerPresenter::applyLoadedTabs(const QString& windowID,
                                                          QList<ChromeTabSnapshot> tabs,
                                                          const QHash<QString, qsizetype>& positions) {
    const auto ofWindow = [&windowID](const ChromeTabSnapshot& tab) {
        return tab.windowID == windowID;
    };
    m_state.preloadedTabs.removeIf(ofWindow);
    m_state.preloadedTabs.append(tabs);
    sortTabsByWindowOrder(m_state.preloadedTabs, positions);
    m_state.tabs.removeIf(ofWindow);
    if (m_state.isShowingTabs) {
        m_state.tabs.append(tabs);
        sortTabsByWindowOrder(m_state.tabs, positions);
    }
    m_state.loadingWindowIDs.remove(windowID);
    if (m_state.isShowingTabs && !m_state.highlightedTabID) {
        m_state.highlightedTabID = m_state.defaultHighlightedTabID(m_state.tabs);
        if (!m_state.highlightedTabID && m_state.loadingWindowIDs.isEmpty() && !m_state.tabs.isEmpty()) {
            m_state.highlightedTabID = m_state.tabs.first().id;
        }
    }
    m_state.notifyChanged();
    // Once, when the last window has answered.
    if (m_state.isShowingTabs && m_state.loadingWindowIDs.isEmpty()) {
        resizePanel();
    }
}

void FloatingChromeWindowPickerPresenter::scheduleSnapshotRefresh(Refresh refresh) {
    cancelTask(m_snapshotRefresh);
    m_snapshotRefresh = std::make_unique<CancellationSource>();
    [[maybe_unused]] auto running = refreshSnapshot(std::move(refresh), m_snapshotRefresh->token());
}

QCoro::Task<void> FloatingChromeWindowPickerPresenter::refreshSnapshot(Refresh refresh,
                                                                       CancellationToken token) {
    cancelTask(m_tabsLoad);
    const QPointer<FloatingChromeWindowPickerPresenter> self(this);
    const BrowserServices services = m_services.browser;
    const BrowserWindowPickerBackend backend = m_state.browser;
    QList<ChromeWindowSnapshot> windows;
    try {
        windows = co_await browser::readWindows(services, backend, token);
    } catch (const CancellationError&) {
        co_return;
    }
    if (!self || token.isCancelled()) {
        co_return;
    }
    const auto listed = [&windows](const QString& id) {
        return std::any_of(windows.begin(), windows.end(),
                           [&id](const ChromeWindowSnapshot& window) { return window.id == id; });
    };
    // A read that contradicts the command is too early: what the command changed stays.
    if (refresh.keptWindowID && !listed(*refresh.keptWindowID)) {
        co_return;
    }
    if (refresh.closedWindowID && !windows.isEmpty() && listed(*refresh.closedWindowID)) {
        co_return;
    }
    if (!isPresenting()) {
        co_return;
    }
    QList<ChromeTabSnapshot> tabs;
    if (m_state.isShowingTabs) {
        try {
            tabs = co_await browser::readTabsOfWindows(services, backend, windows, token);
        } catch (const CancellationError&) {
            co_return;
        }
        if (!self || token.isCancelled() || !self->isPresenting()) {
            co_return;
        }
    }
    ChromeWindowPickerState& state = self->m_state;
    const bool windowsChanged = windows != state.windows;
    if (windowsChanged) {
        state.windows = windows;
    }
    state.loadingWindowIDs.clear();
    state.loadingTabIDs.clear();
    state.preloadedTabs = tabs;
    state.tabs = state.isShowingTabs ? tabs : QList<ChromeTabSnapshot>();
    if (!refresh.keptWindowID && !refresh.closedWindowID) {
        state.highlightedID = state.defaultHighlightedWindowID();
    }
    // A kept highlight stays where it is: the user may have moved it meanwhile.
    if (!refresh.keptTabID && !refresh.closedTabID && !refresh.keptWindowID) {
        state.highlightedTabID = std::nullopt;
        if (state.isShowingTabs) {
            state.highlightedTabID = state.defaultHighlightedTabID(state.tabs);
            if (!state.highlightedTabID && !state.tabs.isEmpty()) {
                state.highlightedTabID = state.tabs.first().id;
            }
        }
    }
    state.notifyChanged();
    if (windowsChanged || state.isShowingTabs) {
        self->resizePanel();
    }
}

} // namespace mivo
