#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

class BusNameOwner;

/// The desktop shell's overview of all windows and desktops, on the session bus: GNOME
/// Shell's (the `OverviewActive` property of org.gnome.Shell, set through
/// org.freedesktop.DBus.Properties and read back) or KWin's (the "Overview" shortcut of its
/// kglobalaccel component, invoked; KWin does not tell whether it shows). Which one answers
/// follows the owners of org.gnome.Shell and org.kde.kglobalaccel (KWin's only once its
/// component "/component/kwin" is found there); GNOME Shell first where both run. The
/// component is looked for when kglobalaccel's owner changes, and again while that owner runs
/// without it whenever the shell is asked for, when another window manager takes over
/// (`lookAgainForKWin`), and `kFollowUps` times after the owner came, 1, 2, 4… s apart: KWin
/// registers its shortcuts a moment after the daemon's name appears (also when only the daemon
/// started again), and the daemon announces no component. Every call is asynchronous,
/// bounded by `kCallTimeoutMs`. Main thread; `shell` from any thread.
class DesktopOverview final : public QObject {
    Q_OBJECT

public:
    enum class Shell { none, gnomeShell, kwin };
    static constexpr int kCallTimeoutMs = 3000;
    /// The lookups after a kglobalaccel owner came without KWin's component: the first after
    /// 1 s, each next after twice the wait before (31 s in all).
    static constexpr int kFollowUps = 5;
    static constexpr int kFirstFollowUpMs = 1000;

    /// One toggle request: whether it was made, its result (0: accepted, 1: refused) and what
    /// the shell said.
    struct Request {
        bool called = false;
        std::optional<int> code;
        std::optional<QString> description;
    };

    /// Starts without a bus: no shell, until `attachBus`.
    explicit DesktopOverview(QObject* parent = nullptr);
    ~DesktopOverview() override;

    /// Starts following the shells on `bus` (once; a later call is ignored).
    void attachBus(QDBusConnection bus);

    /// The shell whose overview answers now; any thread. None while kglobalaccel runs without
    /// KWin's component: asking then has the component looked for once more (one lookup at a
    /// time, on the main thread), and `shellChanged` follows when it is there.
    Shell shell() const;
    /// Looks for KWin's component once more while kglobalaccel runs without it (another window
    /// manager took over: KWin registers its shortcuts before it manages the screen). Any thread.
    void lookAgainForKWin() const;
    /// Whether the kglobalaccel of this moment has KWin's component; none while no kglobalaccel
    /// runs or before its first answer. Main thread.
    std::optional<bool> kwinComponentFound() const { return m_kwinComponent; }

    /// Shows the overview when hidden and hides it when shown, through the shell of this
    /// moment. GNOME Shell: reads `OverviewActive`, then sets the opposite.
    QCoro::Task<Request> toggle();
    /// GNOME Shell's `OverviewActive`; none without GNOME Shell or when it did not answer.
    QCoro::Task<std::optional<bool>> readShown();

signals:
    /// `shell` changed.
    void shellChanged();

private:
    void checkKWinComponent();
    /// The next of the lookups after this kglobalaccel owner came, while it runs without KWin.
    void followUp();
    void decide();

    std::optional<QDBusConnection> m_bus;
    std::unique_ptr<BusNameOwner> m_gnomeShell;
    std::unique_ptr<BusNameOwner> m_kglobalaccel;
    /// Whether the kglobalaccel owner of this moment has KWin's component; none until it said.
    std::optional<bool> m_kwinComponent;
    quint64 m_kwinChecks = 0;
    /// Counts kglobalaccel's owners, and the follow-up lookups made for the current one.
    quint64 m_kglobalaccelOwners = 0;
    int m_followUps = 0;
    /// kglobalaccel answered that it has no KWin component (any thread reads it).
    std::atomic<bool> m_withoutKWin{false};
    /// A lookup is asked for or out; cleared with its answer.
    mutable std::atomic<bool> m_lookingForKWin{false};
    std::atomic<Shell> m_shell{Shell::none};
};

} // namespace mivo
