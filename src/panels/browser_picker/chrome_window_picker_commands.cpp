// The picker's commands on the browser: close, reload, and make windows and tabs, with the
// placeholder rows that stand for a window or tab until the browser answers.

#include "panels/browser_picker/chrome_window_picker_browser.h"
#include "panels/browser_picker/floating_chrome_window_picker_presenter.h"
#include "platform/rule_coded_error.h"

#include <QPointer>
#include <algorithm>

namespace mivo {

namespace browser = chrome_window_picker_browser;

namespace {

const ChromeTabSnapshot* findTab(const QList<ChromeTabSnapshot>& tabs, const std::optional<QString>& id) {
    if (!id) {
        return nullptr;
    }
    const auto found =
        std::find_if(tabs.begin(), tabs.end(), [&id](const ChromeTabSnapshot& tab) { return tab.id == *id; });
    return found == tabs.end() ? nullptr : &*found;
}

qsizetype windowPosition(const QList<ChromeWindowSnapshot>& windows, const QString& id) {
    const auto found = std::find_if(windows.begin(), windows.end(),
                                    [&id](const ChromeWindowSnapshot& window) { return window.id == id; });
    return found == windows.end() ? -1 : qsizetype(found - windows.begin());
}

/// The tab closed locally: its later siblings move up one place, as the browser numbers them.
void removeClosedTab(QList<ChromeTabSnapshot>& tabs, const ChromeTabSnapshot& closed) {
    tabs.removeIf([&closed](const ChromeTabSnapshot& tab) { return tab.id == closed.id; });
    for (ChromeTabSnapshot& tab : tabs) {
        if (tab.windowID == closed.windowID && tab.index > closed.index) {
            --tab.index;
        }
    }
}

} // namespace

QCoro::Task<void> FloatingChromeWindowPickerPresenter::closeHighlighted() {
    if (!m_requestScope) {
        co_return;
    }
    const QPointer<FloatingChromeWindowPickerPresenter> self(this);
    const CancellationToken token = m_requestScope->token();
    const BrowserServices services = m_services.browser;
    const BrowserWindowPickerBackend backend = m_state.browser;
    try {
        if (m_state.isShowingTabs) {
            if (const ChromeTabSnapshot* highlighted = findTab(m_state.tabs, m_state.highlightedTabID)) {
                const ChromeTabSnapshot tab = *highlighted;
                const auto result =
                    co_await browser::closeTab(services, backend, tab.windowID, tab.index, token);
                if (self && !token.isCancelled() && result.apiSucceeded) {
                    self->applyClosedTab(tab);
                }
                co_return;
            }
        }
        if (!m_state.highlightedID) {
            co_return;
        }
        const QString windowID = *m_state.highlightedID;
        const auto result = co_await browser::closeWindow(services, backend, windowID, token);
        if (self && !token.isCancelled() && result.apiSucceeded) {
            self->applyClosedWindow(windowID);
        }
    } catch (const CancellationError&) {
        // The picker went while the browser was closing it.
    }
}

void FloatingChromeWindowPickerPresenter::applyClosedTab(const ChromeTabSnapshot& closed) {
    const qsizetype position = std::max<qsizetype>(
        0, std::find_if(m_state.tabs.begin(), m_state.tabs.end(), [&closed](const ChromeTabSnapshot& tab) {
               return tab.id == closed.id;
           }) - m_state.tabs.begin());
    removeClosedTab(m_state.tabs, closed);
    removeClosedTab(m_state.preloadedTabs, closed);
    const bool windowEmptied =
        std::none_of(m_state.tabs.begin(), m_state.tabs.end(),
                     [&closed](const ChromeTabSnapshot& tab) { return tab.windowID == closed.windowID; });
    if (windowEmptied) {
        // Its last tab went, and the window with it.
        const qsizetype at = windowPosition(m_state.windows, closed.windowID);
        if (at >= 0) {
            m_state.windows.removeAt(at);
            m_state.loadingWindowIDs.remove(closed.windowID);
        }
    }
    const qsizetype next = std::max<qsizetype>(position - 1, 0);
    m_state.highlightedTabID =
        next < m_state.tabs.size() ? std::optional(m_state.tabs[next].id) : std::nullopt;
    m_state.notifyChanged();
    resizePanel();
    scheduleSnapshotRefresh({.keptWindowID = std::nullopt,
                             .keptTabID = m_state.highlightedTabID,
                             .closedWindowID = windowEmptied ? std::optional(closed.windowID) : std::nullopt,
                             .closedTabID = closed.id});
}

void FloatingChromeWindowPickerPresenter::applyClosedWindow(const QString& windowID) {
    const qsizetype at = windowPosition(m_state.windows, windowID);
    if (at >= 0) {
        m_state.windows.removeAt(at);
        const auto ofWindow = [&windowID](const ChromeTabSnapshot& tab) {
            return tab.windowID == windowID;
        };
        m_state.tabs.removeIf(ofWindow);
        m_state.preloadedTabs.removeIf(ofWindow);
        m_state.loadingWindowIDs.remove(windowID);
        // The window before the closed one, or the new first.
        m_state.highlightedID = m_state.windows.isEmpty()
                                    ? std::nullopt
                                    : std::optional(m_state.windows[std::max<qsizetype>(at, 1) - 1].id);
        if (m_state.isShowingTabs) {
            m_state.highlightedTabID =
                m_state.tabs.isEmpty() ? std::nullopt : std::optional(m_state.tabs.first().id);
        }
        m_state.notifyChanged();
        resizePanel();
    }
    scheduleSnapshotRefresh({.keptWindowID = m_state.highlightedID,
                             .keptTabID = std::nullopt,
                             .closedWindowID = windowID,
                             .closedTabID = std::nullopt});
}

QCoro::Task<void> FloatingChromeWindowPickerPresenter::reloadHighlighted() {
    if (!m_requestScope) {
        co_return;
    }
    const CancellationToken token = m_requestScope->token();
    try {
        if (m_state.isShowingTabs) {
            if (const ChromeTabSnapshot* tab = findTab(m_state.tabs, m_state.highlightedTabID)) {
                co_await browser::reloadTab(m_services.browser, m_state.browser, tab->windowID, tab->index,
                                            token);
                co_return;
            }
        }
        if (m_state.highlightedID) {
            co_await browser::reloadVisibleTab(m_services.browser, m_state.browser, *m_state.highlightedID,
                                               token);
        }
    } catch (const CancellationError&) {
        // Nothing in the picker waits for a reload.
    }
}

void FloatingChromeWindowPickerPresenter::beginItemCreation(Creation creation) {
    if (m_itemCreation) {
        return; // one creation at a time
    }
    cancelTask(m_tabsLoad);
    m_isCreatingItem = true;
    const QUuid id = QUuid::createUuid();
    m_itemCreationID = id;
    m_itemCreation = std::make_unique<CancellationSource>();
    [[maybe_unused]] auto running = runItemCreation(creation, id, m_itemCreation->token());
}

QCoro::Task<void> FloatingChromeWindowPickerPresenter::runItemCreation(Creation creation, QUuid id,
                                                                       CancellationToken token) {
    const QPointer<FloatingChromeWindowPickerPresenter> self(this);
    switch (creation) {
    case Creation::window:
        co_await createWindow(false, token);
        break;
    case Creation::privateWindow:
        co_await createWindow(true, token);
        break;
    case Creation::tab:
        co_await createTab(token);
        break;
    }
    if (self) {
        self->finishItemCreation(id);
    }
}

QCoro::Task<void> FloatingChromeWindowPickerPresenter::createWindow(bool isPrivate, CancellationToken token) {
    const QPointer<FloatingChromeWindowPickerPresenter> self(this);
    const QString placeholder = insertWindowPlaceholder();
    std::optional<BrowserScriptResult> result;
    try {
        result = co_await browser::openWindow(m_services.browser, m_state.browser, isPrivate, token);
    } catch (const CancellationError&) {
    }
    if (!self) {
        co_return;
    }
    if (!result || token.isCancelled() || !self->isPresenting()) {
        self->removeWindowPlaceholder(placeholder);
        co_return;
    }
    if (result->apiSucceeded && !result->returnedValues.isEmpty()) {
        const QString windowID = result->returnedValues.first();
        self->replaceWindowPlaceholder(placeholder, windowID);
        self->scheduleSnapshotRefresh({.keptWindowID = windowID,
                                       .keptTabID = std::nullopt,
                                       .closedWindowID = std::nullopt,
                                       .closedTabID = std::nullopt});
    } else {
        self->removeWindowPlaceholder(placeholder);
    }
}

QCoro::Task<void> FloatingChromeWindowPickerPresenter::createTab(CancellationToken token) {
    const QPointer<FloatingChromeWindowPickerPresenter> self(this);
    std::optional<QString> target;
    if (m_state.isShowingTabs) {
        if (const ChromeTabSnapshot* tab = findTab(m_state.tabs, m_state.highlightedTabID)) {
            target = tab->windowID;
        }
    } else {
        target = m_state.highlightedID;
    }
    // A window still being made has no id the browser knows.
    if (!target || target->startsWith(QLatin1String("loading-window-"))) {
        co_return;
    }
    const QString windowID = *target;
    const QString placeholder = insertTabPlaceholder(windowID);
    std::optional<BrowserScriptResult> result;
    try {
        result = co_await browser::openTab(m_services.browser, m_state.browser, windowID, token);
    } catch (const CancellationError&) {
    }
    if (!self) {
        co_return;
    }
    if (!result || token.isCancelled() || !self->isPresenting()) {
        self->removeTabPlaceholder(placeholder);
        co_return;
    }
    if (result->apiSucceeded && result->returnedValues.size() > 2) {
        const QString tabID = result->returnedValues[2];
        self->replaceTabPlaceholder(placeholder, tabID);
        co_await self->refreshSnapshot({.keptWindowID = windowID,
                                        .keptTabID = tabID,
                                        .closedWindowID = std::nullopt,
                                        .closedTabID = std::nullopt},
                                       token);
    } else {
        self->removeTabPlaceholder(placeholder);
    }
}

void FloatingChromeWindowPickerPresenter::finishItemCreation(const QUuid& id) {
    if (m_itemCreationID != id) {
        return; // a later creation, or the end of the request, took over
    }
    m_itemCreation.reset();
    m_itemCreationID.reset();
    if (!isPresenting()) {
        m_isCreatingItem = false;
        return;
    }
    // The browser came to the front for the new window: the picker goes back above it.
    if (m_panel) {
        m_panel->raise();
    }
    m_isCreatingItem = false;
    QList<ChromeWindowSnapshot> loading;
    for (const ChromeWindowSnapshot& window : std::as_const(m_state.windows)) {
        if (m_state.loadingWindowIDs.contains(window.id)) {
            loading.append(window);
        }
    }
    if (m_state.isShowingTabs && !loading.isEmpty()) {
        loadTabs(loading);
    }
}

QString FloatingChromeWindowPickerPresenter::insertWindowPlaceholder() {
    qint64 order = -1;
    if (!m_state.windows.isEmpty()) {
        order = std::min_element(m_state.windows.begin(), m_state.windows.end(),
                                 [](const ChromeWindowSnapshot& a, const ChromeWindowSnapshot& b) {
                                     return a.creationOrder < b.creationOrder;
                                 })
                    ->creationOrder -
                1;
    }
    const QString id = QStringLiteral("loading-window-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_state.windows.prepend({id, order, QStringLiteral("Loading"), QString(), true});
    m_state.highlightedID = id;
    m_state.loadingWindowIDs.insert(id);
    m_state.notifyChanged();
    resizePanel();
    return id;
}

void FloatingChromeWindowPickerPresenter::replaceWindowPlaceholder(const QString& placeholder,
                                                                   const QString& id) {
    const qsizetype at = windowPosition(m_state.windows, placeholder);
    if (at < 0) {
        return;
    }
    m_state.windows[at] = {id, m_state.windows[at].creationOrder, QStringLiteral("Loading"), QString(), true};
    m_state.loadingWindowIDs.remove(placeholder);
    m_state.loadingWindowIDs.insert(id);
    m_state.highlightedID = id;
    m_state.notifyChanged();
}

void FloatingChromeWindowPickerPresenter::removeWindowPlaceholder(const QString& placeholder) {
    const qsizetype at = windowPosition(m_state.windows, placeholder);
    if (at < 0) {
        return;
    }
    m_state.windows.removeAt(at);
    m_state.loadingWindowIDs.remove(placeholder);
    m_state.highlightedID =
        m_state.windows.isEmpty() ? std::nullopt : std::optional(m_state.windows.first().id);
    m_state.notifyChanged();
    resizePanel();
}

QString FloatingChromeWindowPickerPresenter::insertTabPlaceholder(const QString& windowID) {
    qint64 index = 0;
    for (const ChromeTabSnapshot& tab : std::as_const(m_state.tabs)) {
        if (tab.windowID == windowID) {
            index = std::max(index, tab.index);
        }
    }
    const QString id = QStringLiteral("loading-tab-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_state.tabs.append({id, windowID, index + 1, QStringLiteral("Loading"), QString(), true});
    m_state.loadingTabIDs.insert(id);
    m_state.highlightedTabID = id;
    m_state.notifyChanged();
    resizePanel();
    return id;
}

void FloatingChromeWindowPickerPresenter::replaceTabPlaceholder(const QString& placeholder,
                                                                const QString& id) {
    for (ChromeTabSnapshot& tab : m_state.tabs) {
        if (tab.id == placeholder) {
            tab = {id, tab.windowID, tab.index, QStringLiteral("Loading"), QString(), true};
            m_state.loadingTabIDs.remove(placeholder);
            m_state.loadingTabIDs.insert(id);
            m_state.highlightedTabID = id;
            m_state.notifyChanged();
            return;
        }
    }
}

void FloatingChromeWindowPickerPresenter::removeTabPlaceholder(const QString& placeholder) {
    m_state.tabs.removeIf([&placeholder](const ChromeTabSnapshot& tab) { return tab.id == placeholder; });
    m_state.loadingTabIDs.remove(placeholder);
    m_state.highlightedTabID = m_state.tabs.isEmpty() ? std::nullopt : std::optional(m_state.tabs.last().id);
    m_state.notifyChanged();
    resizePanel();
}

} // namespace mivo
