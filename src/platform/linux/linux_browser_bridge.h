#pragma once

#include "platform/async_event.h"
#include "platform/browser_bridge.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <chrono>
#include <list>
#include <memory>

class QFileSystemWatcher;
class QLocalServer;

namespace mivo {

class Clock;

/// Google Chrome and Chromium, driven through Mivo's own browser extension.
///
/// The extension's service worker connects to Mivo's native-messaging host, which the browser
/// starts, and the host connects to the socket this bridge listens on
/// ($XDG_RUNTIME_DIR/Mivo/browser-bridge.socket, in a folder only the user can enter). A peer of
/// another user is refused, and so is a peer past `kMaximumPeers`, a message past 1 MiB or one
/// that is not a JSON object (the peer's connection is then ended). A peer is the extension once
/// it has said both hellos, the host's with the extension's own origin first, then the
/// extension's; one that has not within `kHelloTimeout` is ended, and so is one that says the
/// extension's hello without the host's or names another origin (said once per origin). Each
/// request goes to the
/// connected extension and waits for its answer at most `kAnswerTimeout` (Run JavaScript:
/// `kJavaScriptTimeout`, the handler bounding it by its own time-out); with no extension
/// connected it answers at once, not called. `awaitExtension` waits for one at most
/// `kExtensionWait`, and not at all while the profiles hold it switched off.
///
/// Which browsers are installed (their desktop entries) and whether a profile of theirs holds
/// the extension, switched on or off (each profile's Preferences and Secure Preferences,
/// `extensions.settings.<id>`), is read off the main thread: at start, on `refreshInstallation`,
/// when a connection ends and when a profile's Preferences change. Each reading also writes the
/// host's manifest into the NativeMessagingHosts folder of every installed browser (only where
/// its content changed), naming the host where it lies and the extension as its only allowed
/// origin.
///
/// Safari does not exist here: its requests are never sent. The browsers' menus are not reached
/// through this bridge either: every element call answers that it cannot complete.
/// Main thread.
class LinuxBrowserBridge final : public BrowserBridge {
public:
    static constexpr std::chrono::seconds kAnswerTimeout{5};
    static constexpr std::chrono::seconds kJavaScriptTimeout{125};
    static constexpr std::chrono::seconds kExtensionWait{10};
    /// How long a new connection may take to say its hellos.
    static constexpr std::chrono::seconds kHelloTimeout{2};
    /// Connections held at once: a browser makes one per running profile.
    static constexpr std::size_t kMaximumPeers = 8;

    /// Where the extension stands in one browser's profiles.
    enum class ExtensionState { missing, off, on };

    /// One browser that can serve Chrome's components.
    struct BrowserPlace {
        QString name;
        QString desktopEntryID;
        /// The folder holding its profiles and its NativeMessagingHosts folder.
        QString profileRoot;
        friend bool operator==(const BrowserPlace&, const BrowserPlace&) = default;
    };

    /// What one reading found of a browser.
    struct Installation {
        BrowserPlace place;
        bool installed = false;
        ExtensionState extension = ExtensionState::missing;
        /// The profiles' Preferences files read, followed for changes.
        QStringList preferenceFiles;
        friend bool operator==(const Installation&, const Installation&) = default;
    };

    struct Options {
        /// The socket the hosts connect to; empty: none is opened.
        QString socketPath;
        /// The browsers, Google Chrome first: it serves where both hold the extension alike.
        QList<BrowserPlace> browsers;
        /// The host program the manifest names.
        QString hostPath;
        /// Why there is no `hostPath`: the missing host's sentence, with which every wait for the
        /// extension fails at once (without its host the extension never connects).
        QString hostMissing;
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
    /// Where the extension stands in the profiles below `profileRoot`: on in one of them, else
    /// off in one, else missing; `preferenceFiles` gets the files read. Blocking file work.
    static ExtensionState readExtensionState(const QString& profileRoot,
                                             QStringList* preferenceFiles = nullptr);
    /// The browsers as they are installed, the manifest written for each installed one (none
    /// when `manifest` is empty). Blocking file work.
    static QList<Installation> readInstallations(const QList<BrowserPlace>& browsers,
                                                 const QStringList& applicationFolders,
                                                 const QByteArray& manifest);
    /// What the rule's header, its run and the settings say while the profiles hold the
    /// extension switched off in `browser`.
    static QString extensionOffSentence(const QString& browser);
    /// What a rule's run says when `connection` has no extension answering: the cause and the
    /// remedy; empty while it is connected.
    static QString unavailableSentence(const BrowserConnection& connection);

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
    void refreshInstallation() override;
    QCoro::Task<void> installationRead() override;
    QCoro::Task<std::optional<QString>> awaitExtension(BrowserKind browser, CancellationToken token) override;
    /// Runs the Exec line of the serving browser's desktop entry in a session of its own, its
    /// output kept until its extension connects (the first line, to say why it ended) and
    /// discarded after; the process is reaped when it ends. It is the user's browser: it stays
    /// when Mivo goes. One start at a time: until its extension connects, it ends first or
    /// `kExtensionWait` has passed, a call starts nothing and answers the process started, and
    /// `awaitExtension` waits for that start's outcome, whenever it was called.
    std::optional<Start> startBrowser(BrowserKind browser) override;
    /// The sentence for a started browser that ended with `status` (`signalled`: the signal
    /// that ended it) having printed `firstLine` first.
    static QString startFailureSentence(const QString& browser, int status, bool signalled,
                                        const QString& firstLine);

    /// Whether the socket is open.
    bool isListening() const;
    /// The connections held now, identified or not.
    std::size_t peerCount() const { return m_peers.size(); }

private:
    struct Peer;
    struct Pending;
    struct StartedBrowser;
    struct Starting;
    void readStartedOutput(StartedBrowser& started);
    void startedEnded(StartedBrowser* started);
    /// Ends the start under way, if any, with `outcome` (none: its extension connected) for
    /// everyone who waits for it.
    void finishStart(std::optional<QString> outcome);
    /// Once the start's bound has passed: the profiles as they are then name why its extension
    /// did not connect.
    QCoro::Task<void> concludeStart(std::shared_ptr<Starting> starting);

    void accept();
    void readFrom(const std::shared_ptr<Peer>& peer);
    void handle(const std::shared_ptr<Peer>& peer, const QJsonObject& message);
    void drop(const std::shared_ptr<Peer>& peer);
    std::shared_ptr<Peer> servingPeer() const;
    void announce();
    /// Starts a reading, or, while one runs, another after it; answers the event the reading
    /// that covers this request sets.
    AsyncEvent startReading();
    void launchReading();
    void applyReading(QList<Installation> installations);

    Clock& m_clock;
    Options m_options;
    QObject m_context;
    QLocalServer* m_server = nullptr;
    QFileSystemWatcher* m_preferencesWatcher = nullptr;
    std::list<std::shared_ptr<Peer>> m_peers;
    bool m_refusingPeers = false;
    /// The origins refused, each said once.
    QSet<QString> m_refusedOrigins;
    QHash<qint64, std::shared_ptr<Pending>> m_pending;
    qint64 m_nextRequest = 1;
    BrowserConnection m_announced;
    std::function<void()> m_observer;
    QList<Installation> m_installations;
    bool m_reading = false;
    bool m_readAgain = false;
    AsyncEvent m_firstReading;
    AsyncEvent m_currentReading;
    AsyncEvent m_nextReading;
    /// The browsers this bridge started, until each ends.
    std::list<std::unique_ptr<StartedBrowser>> m_started;
    /// Why the browser started last ended before its extension connected; empty otherwise.
    QString m_startFailure;
    /// The start under way: from the spawn until its extension connects, it ends or its bound
    /// passes. Shared with the runs that wait for it.
    std::shared_ptr<Starting> m_starting;
    /// The waits of `awaitExtension`, set when an extension says hello.
    std::list<AsyncEvent> m_extensionWaits;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mivo
