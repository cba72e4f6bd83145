#pragma once

#include "engine/common_variables/application_window_snapshot.h"
#include "platform/clock.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <optional>

namespace mivo {

class FocusedWindowMonitor;
class WindowSwitcherListCache;
class WorkspaceApplicationMonitor;

/// One entry of the window switcher: an application, with one of its windows or without.
struct WindowSwitcherItem {
    qint64 processIdentifier = 0;
    std::optional<ApplicationWindowSnapshot> window;
    /// As shown: the window's (or, without a window, the application's) names.
    QString appName = {};
    QString bundleIdentifier = {};
    std::optional<QString> applicationPath = {};
    /// The window's title; the application's name for an item without a window.
    QString windowTitle = {};

    /// An item for `window`, its names copied from it.
    static WindowSwitcherItem forWindow(const ApplicationWindowSnapshot& window);

    friend bool operator==(const WindowSwitcherItem&, const WindowSwitcherItem&) = default;
};

/// Remembers the order in which the user focused windows and applications, so that the window
/// switcher lists the most recent first. It learns from the workspace's activations, launches
/// and terminations, from the window manager's focus reports (the active window, through the
/// focused-window monitor), from windows appearing and closing, from the stacking order
/// (which seeds the windows it has not seen focused) and from the switcher's own activations.
///
/// Recency is a counter raised for every recorded focus and stored for the window and for its
/// application; larger is more recent. Right after an application comes forward (0.5 s), only
/// the first focus report for one of its windows counts; when none came within 0.12 s, the
/// application's focused window is recorded.
///
/// While the switcher is showing, focus moves to this program's own windows are the switcher's,
/// not the user's: its panel taking the focus, and the window manager handing the focus to
/// another of this program's windows when the panel closes. They do not count, nor does this
/// program coming forward meanwhile; after a pick they still do not until another window's
/// focus report comes (at most 0.5 s). Main thread.
class SystemWindowFocusOrder final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kActivationWindow{500};
    static constexpr std::chrono::milliseconds kActivationCheckDelay{120};
    static constexpr std::chrono::milliseconds kPickSettleTime{500};

    /// A showing of the switcher, from its making until it is destroyed. Safe to outlive the
    /// focus order.
    class SwitcherShowing final {
    public:
        explicit SwitcherShowing(SystemWindowFocusOrder& order);
        ~SwitcherShowing();
        SwitcherShowing(const SwitcherShowing&) = delete;
        SwitcherShowing& operator=(const SwitcherShowing&) = delete;

    private:
        QPointer<SystemWindowFocusOrder> m_order;
    };

    /// Everything given must outlive the focus order.
    SystemWindowFocusOrder(Clock& clock, const WindowSystem& windows, const Workspace& workspace,
                           WorkspaceApplicationMonitor& applications, FocusedWindowMonitor& focusedWindow,
                           QObject* parent = nullptr);
    ~SystemWindowFocusOrder() override;

    /// Subscribes to every source, seeds the order from the stacking order and records the
    /// focused window. A second call does nothing.
    void start();
    /// Drops the subscriptions and the transient states; what was learned stays.
    void stop();
    bool isStarted() const { return m_started; }

    /// `items`, most recently focused first; items never focused keep their order after the
    /// others. Forgets everything `items` does not hold.
    QList<WindowSwitcherItem> sortByFocus(const QList<WindowSwitcherItem>& items);
    /// The switcher is about to activate `item`: until `recordActivation`, focus reports for
    /// other windows of its application do not count.
    void setSelectionIntent(const WindowSwitcherItem& item);
    /// The switcher activated `item`: it becomes the most recent. Until another window's focus
    /// report, or for `kPickSettleTime`, reports for this program's other windows do not count.
    void recordActivation(const WindowSwitcherItem& item);
    /// The switcher's activation failed: focus reports count again.
    void clearSelectionIntent() { m_intent.reset(); }
    bool hasSelectionIntent() const { return m_intent.has_value(); }
    /// Whether focus moves to this program's windows do not count now.
    bool holdsOwnFocus() const;

    /// The switcher's list, kept current from here; must outlive the focus order or be unset.
    void setSwitcherCache(WindowSwitcherListCache* cache) { m_switcherCache = cache; }

    /// The recency of a window (its id as decimal text) or of an application; none when not
    /// known.
    std::optional<quint64> windowRecency(qint64 processIdentifier, const QString& windowIdentifier) const;
    std::optional<quint64> applicationRecency(qint64 processIdentifier) const;

private:
    struct WindowIdentity {
        qint64 processIdentifier = 0;
        QString windowIdentifier;
        friend bool operator==(const WindowIdentity&, const WindowIdentity&) = default;
        friend size_t qHash(const WindowIdentity& identity, size_t seed = 0) {
            return qHashMulti(seed, identity.processIdentifier, identity.windowIdentifier);
        }
    };
    struct ActivationState {
        qint64 processIdentifier = 0;
        Clock::Duration expiresAt{};
        bool recordedWindow = false;
    };
    struct SelectionIntent {
        qint64 processIdentifier = 0;
        std::optional<WindowIdentity> window;
    };

    void applicationActivated(const RunningApplication& application);
    void applicationTerminated(const RunningApplication& application);
    void checkActivatedApplication(qint64 processIdentifier);
    void recordFocusedWindowSnapshot(const ApplicationWindowSnapshot& snapshot);
    void recordWindowFocus(qint64 processIdentifier, const QString& windowIdentifier);
    void handleWindowFocused(quint64 window);
    void handleWindowDestroyed(quint64 window);
    void windowsChanged();
    void flushPendingFocus();
    void scheduleRefresh();
    void performRefresh();
    void refreshWindowOwnership(bool seeding);
    void registerItemWindows(const QList<WindowSwitcherItem>& items);
    quint64 recencyRank(const WindowSwitcherItem& item) const;
    bool isRunning(qint64 processIdentifier) const;
    /// Whether a focus of `window` of this program, or this program coming forward (no window),
    /// is the switcher's own doing.
    bool isSwitchersOwnFocus(qint64 processIdentifier, const std::optional<WindowIdentity>& window) const;
    std::optional<ApplicationWindowSnapshot> focusedWindowOf(qint64 processIdentifier) const;

    Clock& m_clock;
    const WindowSystem& m_windows;
    const Workspace& m_workspace;
    WorkspaceApplicationMonitor& m_applications;
    FocusedWindowMonitor& m_focusedWindow;

    QList<QUuid> m_workspaceTokens;
    std::optional<QUuid> m_focusedWindowToken;
    QMetaObject::Connection m_windowsConnection;
    bool m_started = false;
    bool m_refreshPending = false;
    /// Windows or applications appeared: the switcher's list is rebuilt with the next refresh.
    bool m_switcherRefreshNeeded = false;
    WindowSwitcherListCache* m_switcherCache = nullptr;
    quint64 m_sequence = 0;
    QHash<WindowIdentity, quint64> m_windowRecency;
    QHash<qint64, quint64> m_applicationRecency;
    QHash<quint64, qint64> m_windowOwners;
    QSet<quint64> m_seededWindows;
    QList<quint64> m_pendingFocusedWindows;
    /// When each parked window was reported focused: recorded once its owner is known, it keeps
    /// that place among the focus reports that came after it.
    QHash<quint64, quint64> m_pendingFocusSequence;
    std::optional<quint64> m_replayedSequence;
    /// The windows as last seen, to tell which appeared or closed.
    QSet<quint64> m_knownWindows;
    std::optional<ActivationState> m_activation;
    std::optional<SelectionIntent> m_intent;
    ClockTimer m_activationCheck;
    const qint64 m_ownProcess;
    /// The switcher's showings that are up.
    int m_switcherShowings = 0;
    /// After a pick: the picked window (none for an application) and when the settling ends.
    struct PickSettling {
        std::optional<WindowIdentity> window;
        Clock::Duration endsAt{};
    };
    std::optional<PickSettling> m_pickSettling;
};

} // namespace mivo
