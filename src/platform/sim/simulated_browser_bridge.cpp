#include "platform/sim/simulated_browser_bridge.h"

namespace mivo {

namespace {

using Operation = BrowserScriptOperation;

// The numbers the browsers' script system gives: a script's own "error", a missing object and
// an index out of range.
constexpr qint64 kRaisedError = -2700;
constexpr qint64 kMissingObject = -1728;
constexpr qint64 kInvalidIndex = -1719;

BrowserScriptResult succeeded(QStringList values) {
    return {true, true, std::nullopt, std::nullopt, std::move(values)};
}

BrowserScriptResult failed(qint64 number, QString message) {
    return {true, false, number, std::move(message), {}};
}

QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QString browserName(BrowserKind browser) {
    return browser == BrowserKind::chrome ? QStringLiteral("Google Chrome") : QStringLiteral("Safari");
}

QString number(double value) { return QString::number(value, 'g', 17); }

} // namespace

void SimulatedBrowserBridge::setWindows(QList<Window> windows, BrowserKind browser) {
    Model& m = m_models[browser];
    m.windows = std::move(windows);
    m.frontWindowID = m.windows.isEmpty() ? std::nullopt : std::optional<QString>(m.windows.first().id);
}

void SimulatedBrowserBridge::setScriptError(std::optional<BrowserScriptOperation> operation,
                                            std::optional<ScriptError> error) {
    if (!operation) {
        m_errorForAll = std::move(error);
    } else if (error) {
        m_errors.insert(int(*operation), *error);
    } else {
        m_errors.remove(int(*operation));
    }
}

void SimulatedBrowserBridge::setAnswer(BrowserScriptOperation operation,
                                       std::optional<BrowserScriptResult> result) {
    if (result) {
        m_answers.insert(int(operation), *result);
    } else {
        m_answers.remove(int(operation));
    }
}

QList<BrowserScriptOperation> SimulatedBrowserBridge::operations() const {
    QList<BrowserScriptOperation> operations;
    for (const BrowserScriptRequest& request : m_requests) {
        operations.append(request.operation);
    }
    return operations;
}

QCoro::Task<BrowserScriptResult> SimulatedBrowserBridge::execute(BrowserScriptRequest request) {
    m_requests.append(request);
    if (m_delay > Clock::Duration::zero()) {
        co_await m_clock.sleep(m_delay);
    }
    co_return answer(request);
}

BrowserElement SimulatedBrowserBridge::applicationElement(qint64 processIdentifier) {
    return {m_applicationElements.value(processIdentifier, 0)};
}

qint64 SimulatedBrowserBridge::setMessagingTimeout(BrowserElement element, double seconds) {
    if (element.id == 0) {
        return kBrowserElementCannotComplete;
    }
    m_messagingTimeout = seconds;
    return kBrowserElementSuccess;
}

BrowserElementAttribute SimulatedBrowserBridge::copyAttribute(BrowserElement element,
                                                              const QString& attribute) {
    const auto attributes = m_elementAttributes.constFind(element.id);
    if (attributes == m_elementAttributes.constEnd()) {
        return {kBrowserElementCannotComplete, {}};
    }
    const auto value = attributes->constFind(attribute);
    if (value == attributes->constEnd()) {
        return {kBrowserElementNoValue, {}};
    }
    return {kBrowserElementSuccess, *value};
}

qint64 SimulatedBrowserBridge::performAction(BrowserElement element, const QString& action) {
    m_performed.append({element, action});
    return m_actionHandler ? m_actionHandler(element, action) : kBrowserElementSuccess;
}

void SimulatedBrowserBridge::setApplicationElement(qint64 processIdentifier, BrowserElement element) {
    m_applicationElements.insert(processIdentifier, element.id);
    m_elementAttributes[element.id];
}

void SimulatedBrowserBridge::setElementAttribute(BrowserElement element, const QString& attribute,
                                                 BrowserElementValue value) {
    m_elementAttributes[element.id].insert(attribute, std::move(value));
}

BrowserScriptResult SimulatedBrowserBridge::answer(const BrowserScriptRequest& request) {
    if (const auto fixed = m_answers.constFind(int(request.operation)); fixed != m_answers.constEnd()) {
        return *fixed;
    }
    if (const auto error = m_errors.constFind(int(request.operation)); error != m_errors.constEnd()) {
        return failed(error->number, error->message);
    }
    if (m_errorForAll) {
        return failed(m_errorForAll->number, m_errorForAll->message);
    }
    Model& m = m_models[request.browser];
    const QString name = browserName(request.browser);
    const BrowserScriptResult noWindow =
        failed(kRaisedError, QStringLiteral("No ") + name + QStringLiteral(" window is available."));
    const BrowserScriptResult noTab =
        failed(kRaisedError, QStringLiteral("No ") + name + QStringLiteral(" tab is available."));
    const auto indexOf = [&](const std::optional<QString>& id) -> qsizetype {
        for (qsizetype at = 0; id && at < m.windows.size(); ++at) {
            if (m.windows[at].id == *id) {
                return at;
            }
        }
        return -1;
    };
    const auto frontIndex = [&]() -> qsizetype {
        const qsizetype at = indexOf(m.frontWindowID);
        return at >= 0 || m.windows.isEmpty() ? at : 0;
    };
    const auto missingWindow = [&] {
        return failed(kMissingObject, QStringLiteral("Can\u2019t get window id ") +
                                          request.windowID.value_or(QString()) + u'.');
    };
    const auto activeTab = [](Window& window) -> Tab* {
        if (window.activeTabIndex < 1 || window.activeTabIndex > window.tabs.size()) {
            return nullptr;
        }
        return &window.tabs[window.activeTabIndex - 1];
    };
    const auto removeWindow = [&](qsizetype at) {
        const QString id = m.windows[at].id;
        m.windows.removeAt(at);
        if (m.frontWindowID == id) {
            m.frontWindowID =
                m.windows.isEmpty() ? std::nullopt : std::optional<QString>(m.windows.first().id);
        }
    };
    const qsizetype target = indexOf(request.windowID);
    const qint64 tabIndex = request.tabIndex.value_or(0);
    // Safari's scripts answer in shorter forms than Chrome's.
    const bool safari = request.browser == BrowserKind::safari;

    switch (request.operation) {
    case Operation::listWindows: {
        QStringList values;
        const qsizetype front = frontIndex();
        for (qsizetype at = 0; at < m.windows.size(); ++at) {
            Window& window = m.windows[at];
            const Tab* tab = activeTab(window);
            values << window.id << QString::number(at + 1) << (tab ? tab->title : QString())
                   << (tab ? tab->url : QString()) << flag(at == front);
        }
        return succeeded(values);
    }
    case Operation::listTabs: {
        if (target < 0) {
            return missingWindow();
        }
        QStringList values;
        const Window& window = m.windows[target];
        for (qsizetype at = 0; at < window.tabs.size(); ++at) {
            const Tab& tab = window.tabs[at];
            if (!safari) {
                values << tab.id;
            }
            values << QString::number(at + 1) << tab.title << tab.url
                   << flag(at + 1 == window.activeTabIndex);
        }
        return succeeded(values);
    }
    case Operation::openWindow: {
        Window window;
        window.id = QString::number(m_nextIdentifier++);
        window.mode = request.windowMode.value_or(QStringLiteral("normal"));
        window.tabs.append({QString::number(m_nextIdentifier++), QString(), request.url.value_or(QString())});
        m.windows.append(window);
        m.frontWindowID = window.id;
        return succeeded({window.id});
    }
    case Operation::openTab: {
        if (m.windows.isEmpty()) {
            return noWindow;
        }
        const qsizetype at = request.windowID ? target : frontIndex();
        if (at < 0) {
            return missingWindow();
        }
        Window& window = m.windows[at];
        const qsizetype before = window.tabs.size();
        const Tab tab{QString::number(m_nextIdentifier++), QString(), request.url.value_or(QString())};
        window.tabs.append(tab);
        window.activeTabIndex = window.tabs.size();
        const QString newTabID = safari ? window.id + u':' + QString::number(window.tabs.size()) : tab.id;
        return succeeded({QString::number(before), QString::number(window.tabs.size()), newTabID});
    }
    case Operation::closeWindow:
        if (target < 0) {
            return missingWindow();
        }
        removeWindow(target);
        return succeeded({QStringLiteral("closed")});
    case Operation::closeTab:
    case Operation::reloadTab: {
        if (target < 0) {
            return missingWindow();
        }
        Window& window = m.windows[target];
        if (tabIndex < 1 || tabIndex > window.tabs.size()) {
            return failed(kInvalidIndex, QStringLiteral("Invalid index."));
        }
        if (request.operation == Operation::reloadTab) {
            return succeeded({QStringLiteral("reloaded")});
        }
        window.tabs.removeAt(tabIndex - 1);
        if (window.tabs.isEmpty()) {
            removeWindow(target);
        } else if (window.activeTabIndex > window.tabs.size()) {
            window.activeTabIndex = window.tabs.size();
        }
        return succeeded({QStringLiteral("closed")});
    }
    case Operation::reloadActiveTab:
        return target < 0 ? missingWindow() : succeeded({QStringLiteral("reloaded")});
    case Operation::readWindowMode:
        return target < 0 ? missingWindow() : succeeded({m.windows[target].mode});
    case Operation::selectWindow:
    case Operation::selectWindowTab:
    case Operation::raiseWindow: {
        if (target < 0) {
            return missingWindow();
        }
        Window& window = m.windows[target];
        if (request.operation == Operation::selectWindowTab) {
            if (tabIndex < 1 || tabIndex > window.tabs.size()) {
                return failed(kInvalidIndex, QStringLiteral("Invalid index."));
            }
            window.activeTabIndex = tabIndex;
        }
        m.frontWindowID = window.id;
        const Tab* tab = activeTab(window);
        QStringList values{window.id};
        if (request.operation != Operation::raiseWindow) {
            values << window.id;
        }
        if (request.operation == Operation::selectWindowTab) {
            values << QString::number(window.activeTabIndex);
        }
        values << (tab ? tab->title : QString()) << (tab ? tab->url : QString());
        return succeeded(values);
    }
    case Operation::readFrontWindowID:
        if (m.windows.isEmpty()) {
            return failed(kMissingObject, QStringLiteral("Can\u2019t get front window."));
        }
        return succeeded({m.windows[frontIndex()].id});
    case Operation::reportNoWindow:
        return noWindow;
    case Operation::activateApplication:
        return succeeded({});
    default:
        break;
    }

    // The rest work on the front window.
    if (m.windows.isEmpty()) {
        return noWindow;
    }
    const qsizetype front = frontIndex();
    Window& window = m.windows[front];
    switch (request.operation) {
    case Operation::readFrontWindow: {
        const Tab* tab = activeTab(window);
        const QRectF& b = window.bounds;
        return succeeded({window.id, tab ? tab->title : QString(), tab ? tab->url : QString(),
                          number(b.left()), number(b.top()), number(b.left() + b.width()),
                          number(b.top() + b.height())});
    }
    case Operation::closeFrontWindow: {
        const qsizetype before = m.windows.size();
        removeWindow(front);
        QStringList values{QString::number(before), QString::number(m.windows.size())};
        if (!safari) {
            values << flag(false);
        }
        return succeeded(values);
    }
    case Operation::closeFrontActiveTab: {
        const qsizetype before = window.tabs.size();
        if (safari) {
            if (before > 1) {
                window.tabs.removeAt(window.activeTabIndex - 1);
                window.activeTabIndex = qMin<qint64>(window.activeTabIndex, window.tabs.size());
            } else {
                removeWindow(front);
            }
            return succeeded({QStringLiteral("completed")});
        }
        if (before > 1) {
            window.tabs.removeAt(window.activeTabIndex - 1);
            window.activeTabIndex = qMin<qint64>(window.activeTabIndex, window.tabs.size());
            return succeeded({QString::number(before), QString::number(window.tabs.size()), flag(true)});
        }
        removeWindow(front);
        return succeeded({QString::number(before), QStringLiteral("0"), flag(false)});
    }
    default:
        break;
    }
    if (window.tabs.isEmpty()) {
        return noTab;
    }
    Tab* tab = activeTab(window);
    if (tab == nullptr) {
        return noTab;
    }
    switch (request.operation) {
    case Operation::selectAdjacentTab: {
        const qint64 count = window.tabs.size();
        const qint64 current = window.activeTabIndex;
        const qint64 next =
            request.direction == u"previous" ? ((current + count - 2) % count) + 1 : (current % count) + 1;
        window.activeTabIndex = next;
        const Tab& selected = window.tabs[next - 1];
        if (safari) {
            return succeeded({QString::number(next), selected.title, selected.url});
        }
        return succeeded({selected.title, selected.url, QString::number(current), QString::number(next),
                          QString::number(window.activeTabIndex)});
    }
    case Operation::readActiveTab:
        if (safari) {
            return succeeded({tab->title, tab->url});
        }
        return succeeded({tab->title, tab->url, flag(true), flag(true), flag(true)});
    case Operation::navigateActiveTab: {
        const QString url = request.url.value_or(QString());
        tab->url = m_readback ? m_readback(url) : url;
        if (safari) {
            return succeeded({tab->url});
        }
        return succeeded({QStringLiteral("navigation_requested"), tab->url});
    }
    case Operation::reloadFrontActiveTab:
        if (safari) {
            return succeeded({QStringLiteral("completed")});
        }
        return succeeded({QStringLiteral("reload_requested"), flag(true)});
    default:
        return failed(kRaisedError, QStringLiteral("The operation is not understood."));
    }
}

} // namespace mivo
