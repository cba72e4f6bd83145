#pragma once

#include "platform/application_windows.h"
#include "platform/clock.h"

#include <QHash>
#include <QSet>
#include <map>

namespace mivo {

/// Applications' windows as a test sets them up. Windows are told apart by their element hash.
/// A read answers `readDuration` later on the clock (a zero duration: on the clock's next turn),
/// with the windows as they are then; the test makes reads fail and processes refuse to be
/// watched. Announcements follow the registrations, as the real desktop's do.
class SimulatedApplicationWindows final : public ApplicationWindows {
    Q_OBJECT

public:
    explicit SimulatedApplicationWindows(Clock& clock, QObject* parent = nullptr)
        : ApplicationWindows(parent)
        , m_clock(clock) {}

    bool startObserving(qint64 processIdentifier) override;
    void stopObserving(qint64 processIdentifier) override;
    WindowNotificationRegistration addWindowNotification(qint64 processIdentifier,
                                                         const WindowElement& window,
                                                         ApplicationWindowNotification notification) override;
    void removeWindowNotification(qint64 processIdentifier, const WindowElement& window,
                                  ApplicationWindowNotification notification) override;
    QCoro::Task<std::optional<QList<WindowElement>>> readWindows(qint64 processIdentifier) override;

    /// The process's window list, announcing nothing.
    void setWindows(qint64 processIdentifier, QList<WindowElement> windows);
    /// Appends a window: announced as created when the process is watched.
    void addWindow(qint64 processIdentifier, const WindowElement& window);
    /// Removes a window: announced when it carries the destroyed registration.
    void removeWindow(qint64 processIdentifier, quint64 elementHash);
    /// Minimises a window: announced when it carries the minimised registration.
    void minimizeWindow(qint64 processIdentifier, quint64 elementHash);
    /// Announces `notification` for a watched process, whatever its windows are.
    void announce(qint64 processIdentifier, ApplicationWindowNotification notification);

    /// While false, `startObserving` refuses the process (each attempt is still counted).
    void setObservable(qint64 processIdentifier, bool observable);
    /// The next `count` reads of the process find its window list unreadable.
    void failNextReads(qint64 processIdentifier, int count) { m_failingReads[processIdentifier] = count; }
    void setReadDuration(Clock::Duration duration) { m_readDuration = duration; }

    bool isObserving(qint64 processIdentifier) const { return m_observed.contains(processIdentifier); }
    /// When each `startObserving` of the process was made, on the continuous clock.
    QList<Clock::Duration> observeAttempts(qint64 processIdentifier) const {
        return m_attempts.value(processIdentifier);
    }
    /// When each read of the process was started, on the continuous clock.
    QList<Clock::Duration> readStarts(qint64 processIdentifier) const {
        return m_reads.value(processIdentifier);
    }
    int readsInFlight() const { return m_inFlight; }
    /// The element hashes that carry `notification` in the process.
    QSet<quint64> registrations(qint64 processIdentifier, ApplicationWindowNotification notification) const;

private:
    struct Watched {
        QSet<quint64> destroyed;
        QSet<quint64> minimized;
    };
    QSet<quint64>* registered(qint64 processIdentifier, ApplicationWindowNotification notification);

    Clock& m_clock;
    Clock::Duration m_readDuration{0};
    QHash<qint64, QList<WindowElement>> m_windows;
    std::map<qint64, Watched> m_observed;
    QSet<qint64> m_refused;
    QHash<qint64, int> m_failingReads;
    QHash<qint64, QList<Clock::Duration>> m_attempts;
    QHash<qint64, QList<Clock::Duration>> m_reads;
    int m_inFlight = 0;
};

} // namespace mivo
