#pragma once

#include "platform/browser_bridge.h"
#include "platform/clock.h"

#include <QHash>
#include <QList>
#include <QRectF>
#include <functional>
#include <map>
#include <optional>

namespace mivo {

/// Browsers as a test sets them up: windows with ids, modes, bounds and tabs, the front window,
/// script errors and slow answers. Each request is answered from the model by its operation (the
/// text is recorded, not run) and every request is recorded.
class SimulatedBrowserBridge final : public BrowserBridge {
public:
    struct Tab {
        QString id;
        QString title;
        QString url;
        friend bool operator==(const Tab&, const Tab&) = default;
    };
    struct Window {
        QString id;
        QString mode = QStringLiteral("normal");
        /// Left, top, width and height as the browser reports its bounds.
        QRectF bounds{};
        QList<Tab> tabs;
        /// 1-based.
        qint64 activeTabIndex = 1;
        friend bool operator==(const Window&, const Window&) = default;
    };
    /// One browser: its windows in the order the browser lists them, and the front one.
    struct Model {
        QList<Window> windows;
        std::optional<QString> frontWindowID;
    };
    /// A script error.
    struct ScriptError {
        qint64 number = 0;
        QString message;
    };

    explicit SimulatedBrowserBridge(Clock& clock)
        : m_clock(clock) {}

    QCoro::Task<BrowserScriptResult> execute(BrowserScriptRequest request) override;

    Model& model(BrowserKind browser = BrowserKind::chrome) { return m_models[browser]; }
    /// Replaces the browser's windows; the first is in front.
    void setWindows(QList<Window> windows, BrowserKind browser = BrowserKind::chrome);

    /// Later requests of `operation` (none: every operation) fail with `error`.
    void setScriptError(std::optional<BrowserScriptOperation> operation, std::optional<ScriptError> error);
    /// Later requests of `operation` answer `result` as it stands, leaving the model alone.
    void setAnswer(BrowserScriptOperation operation, std::optional<BrowserScriptResult> result);
    /// How long every answer takes on the clock.
    void setAnswerDelay(Clock::Duration delay) { m_delay = delay; }
    /// How the browser reads back a URL it was told to load (a redirect, a normalised form).
    void setURLReadback(std::function<QString(const QString&)> readback) { m_readback = std::move(readback); }

    BrowserConnection connection(BrowserKind browser) const override {
        const auto found = m_connections.find(browser);
        return found == m_connections.end() ? BrowserConnection{} : found->second;
    }
    void setConnectionObserver(std::function<void()> observer) override {
        m_connectionObserver = std::move(observer);
    }
    /// Sets how `browser` is connected and tells the observer.
    void setConnection(BrowserKind browser, BrowserConnection connection) {
        m_connections[browser] = std::move(connection);
        if (m_connectionObserver) {
            m_connectionObserver();
        }
    }

    BrowserElement applicationElement(qint64 processIdentifier) override;
    qint64 setMessagingTimeout(BrowserElement element, double seconds) override;
    BrowserElementAttribute copyAttribute(BrowserElement element, const QString& attribute) override;
    qint64 performAction(BrowserElement element, const QString& action) override;

    /// The application element of `processIdentifier` (0 when none was set: every read fails).
    void setApplicationElement(qint64 processIdentifier, BrowserElement element);
    /// Sets an attribute of `element`; a later read answers it with error 0.
    void setElementAttribute(BrowserElement element, const QString& attribute, BrowserElementValue value);
    /// What a performed action does and answers (by default: nothing, 0).
    void setActionHandler(std::function<qint64(BrowserElement, const QString&)> handler) {
        m_actionHandler = std::move(handler);
    }
    /// The actions performed, in order.
    const QList<std::pair<BrowserElement, QString>>& performedActions() const { return m_performed; }
    /// The messaging time-out last set on an element.
    std::optional<double> messagingTimeout() const { return m_messagingTimeout; }

    const QList<BrowserScriptRequest>& requests() const { return m_requests; }
    /// The operations requested, in order.
    QList<BrowserScriptOperation> operations() const;

private:
    BrowserScriptResult answer(const BrowserScriptRequest& request);

    Clock& m_clock;
    std::map<BrowserKind, Model> m_models;
    std::optional<ScriptError> m_errorForAll;
    QHash<int, ScriptError> m_errors;
    QHash<int, BrowserScriptResult> m_answers;
    Clock::Duration m_delay{0};
    std::function<QString(const QString&)> m_readback;
    std::map<BrowserKind, BrowserConnection> m_connections;
    std::function<void()> m_connectionObserver;
    QList<BrowserScriptRequest> m_requests;
    int m_nextIdentifier = 9000;
    QHash<qint64, qint64> m_applicationElements;
    QHash<qint64, QHash<QString, BrowserElementValue>> m_elementAttributes;
    std::function<qint64(BrowserElement, const QString&)> m_actionHandler;
    QList<std::pair<BrowserElement, QString>> m_performed;
    std::optional<double> m_messagingTimeout;
};

} // namespace mivo
