#pragma once

#include "platform/browser_bridge.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <chrono>
#include <list>
#include <memory>

class QLocalServer;

namespace mivo {

class Clock;

/// Google Chrome and Chromium, driven through Mivo's own browser extension.
///
/// The extension's service worker connects to Mivo's native-messaging host, which the browser
/// starts, and the host connects to the socket this bridge listens on
/// ($XDG_RUNTIME_DIR/Mivo/browser-bridge.socket, in a folder only the user can enter). A peer of
/// another user is refused, and so is a message past 1 MiB or one that is not a JSON object (the
/// peer's connection is then ended). Each request goes to the connected extension and waits for
/// its answer at most `kAnswerTimeout` (Run JavaScript: `kJavaScriptTimeout`, the handler bounding
/// it by its own time-out); with no extension connected it answers at once, not called.
///
/// At start the bridge writes the host's manifest into the browsers' NativeMessagingHosts
/// folders (off the main thread, only where its content changed), naming the host where it lies
/// and the extension as its only allowed origin.
///
/// Safari does not exist here: its requests are never sent. The browsers' menus are not reached
/// through this bridge either: every element call answers that it cannot complete.
/// Main thread.
class LinuxBrowserBridge final : public BrowserBridge {
public:
    static constexpr std::chrono::seconds kAnswerTimeout{5};
    static constexpr std::chrono::seconds kJavaScriptTimeout{125};

    struct Options {
        /// The socket the hosts connect to; empty: none is opened.
        QString socketPath;
        /// The folders the host manifest is written into.
        QStringList manifestFolders;
        /// The host program the manifest names.
        QString hostPath;
        /// The folder holding the extension.
        QString extensionFolder;
        /// Where the browsers' desktop entries are looked for.
        QStringList applicationFolders;
    };
    /// This session's places: the runtime folder's socket, the user's Google Chrome and
    /// Chromium profiles, the host and extension beside the running program.
    static Options sessionOptions();
    /// The host manifest naming `hostPath`.
    static QByteArray hostManifest(const QString& hostPath);
    /// Writes `content` as the host manifest into every folder where it differs from what the
    /// folder holds. Blocking file work (the bridge runs it on a worker thread).
    static void writeHostManifests(const QStringList& folders, const QByteArray& content);

    LinuxBrowserBridge(Clock& clock, Options options);
    ~LinuxBrowserBridge() override;

    QCoro::Task<BrowserScriptResult> execute(BrowserScriptRequest request) override;
    BrowserElement applicationElement(qint64) override { return {}; }
    qint64 setMessagingTimeout(BrowserElement, double) override { return kBrowserElementCannotComplete; }
    BrowserElementAttribute copyAttribute(BrowserElement, const QString&) override {
        return {kBrowserElementCannotComplete, {}};
    }
    qint64 performAction(BrowserElement, const QString&) override { return kBrowserElementCannotComplete; }

    BrowserConnection connection(BrowserKind browser) const override;
    void setConnectionObserver(std::function<void()> observer) override { m_observer = std::move(observer); }
    bool runsJavaScript() const override { return true; }

    /// Whether the socket is open.
    bool isListening() const;

private:
    struct Peer;
    struct Pending;

    void accept();
    void readFrom(const std::shared_ptr<Peer>& peer);
    void handle(const std::shared_ptr<Peer>& peer, const QJsonObject& message);
    void drop(const std::shared_ptr<Peer>& peer);
    std::shared_ptr<Peer> servingPeer() const;
    void announce();

    Clock& m_clock;
    Options m_options;
    QObject m_context;
    QLocalServer* m_server = nullptr;
    std::list<std::shared_ptr<Peer>> m_peers;
    QHash<qint64, std::shared_ptr<Pending>> m_pending;
    qint64 m_nextRequest = 1;
    BrowserConnection m_announced;
    std::function<void()> m_observer;
};

} // namespace mivo
