#pragma once

#include "platform/async_event.h"
#include "platform/cancellation_token.h"
#include "platform/clock.h"
#include "platform/coroutine_wait_list.h"
#include "platform/uuid_key.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimeZone>
#include <QUuid>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

/// The sources of change that can alter a common variable, in the order a key lists them.
enum class CommonVariableFamily {
    application,
    focusedWindow,
    network,
    battery,
    display,
    audio,
    clipboard,
    secondBoundary,
    dayBoundary,
    timeEnvironment,
};

const char* commonVariableFamilyName(CommonVariableFamily family);

/// The families whose changes can alter `key`; none for a key that cannot be observed
/// ("common.trigger-name", "common.running-applications", unknown keys).
QList<CommonVariableFamily> commonVariableFamilies(const QString& key);

/// The first whole second after `moment`.
QDateTime nextSecondBoundary(const QDateTime& moment);
/// The first local midnight after `moment` in `zone`; where midnight does not exist, the first
/// time that does, and of a repeated midnight the first. `moment` + 24 h when the calendar
/// finds none.
QDateTime nextDayBoundary(const QDateTime& moment, const QTimeZone& zone);

struct CommonVariableObservationEvent {
    enum class Kind { changed, unavailable };
    Kind kind = Kind::changed;
    /// For `unavailable`: "common_variable_not_observable" or
    /// "common_variable_observer_unavailable".
    QString reason;

    static CommonVariableObservationEvent changed() { return {}; }
    static CommonVariableObservationEvent unavailable(QString reason) {
        return {Kind::unavailable, std::move(reason)};
    }
    friend bool operator==(const CommonVariableObservationEvent&,
                           const CommonVariableObservationEvent&) = default;
};

/// Where the centre's monitor families come from. A handler may be called any number of times
/// and carries nothing; the centre reads nothing from it. Main thread.
class CommonVariableChangeSources {
public:
    using Handler = std::function<void()>;
    virtual ~CommonVariableChangeSources() = default;

    /// Starts telling `handler` about changes of `family` (one of `application` to
    /// `clipboard`); none when the observation cannot start.
    virtual QCoro::Task<std::optional<QUuid>> subscribe(CommonVariableFamily family, Handler handler) = 0;
    /// Stops what `subscribe` started; an unknown token is ignored.
    virtual QCoro::Task<void> unsubscribe(CommonVariableFamily family, QUuid token) = 0;
};

class CommonVariableObservationCenter;

/// What an observer of one key receives: bare change signals, of which only the newest
/// undelivered one waits. Destroying it ends the observation. Main thread.
class CommonVariableObservation final {
public:
    ~CommonVariableObservation();
    CommonVariableObservation(const CommonVariableObservation&) = delete;
    CommonVariableObservation& operator=(const CommonVariableObservation&) = delete;

    /// The next event; none once the observation has ended. Throws CancellationError when
    /// `token` fires first.
    QCoro::Task<std::optional<CommonVariableObservationEvent>> next(CancellationToken token = {});

    /// Completes once every family of the key has been started (or has failed to start), so
    /// that no change after it is missed.
    QCoro::Task<void> started() const;

    /// Ends the observation: the stream ends and families nobody else needs stop. A second
    /// call does nothing.
    QCoro::Task<void> cancel();

private:
    friend class CommonVariableObservationCenter;

    struct Stream {
        std::optional<CommonVariableObservationEvent> pending;
        bool finished = false;
        CoroutineWaitList waitList;

        bool ready() const { return pending.has_value() || finished; }
        void yield(CommonVariableObservationEvent event);
        void finish();
    };

    CommonVariableObservation(std::shared_ptr<Stream> stream, CommonVariableObservationCenter* center,
                              QUuid token, std::shared_ptr<AsyncEvent> started);

    std::shared_ptr<Stream> m_stream;
    QPointer<CommonVariableObservationCenter> m_center;
    QUuid m_token;
    std::shared_ptr<AsyncEvent> m_started;
};

/// Tells observers of common-variable keys when a value may have changed. One platform
/// observation runs per family, shared by every observer that needs it and only while one
/// does; the boundary families run on the clock. Main thread.
class CommonVariableObservationCenter final : public QObject {
    Q_OBJECT

public:
    /// `clock` and `sources` must outlive the centre.
    CommonVariableObservationCenter(Clock& clock, CommonVariableChangeSources& sources,
                                    QObject* parent = nullptr);
    ~CommonVariableObservationCenter() override;

    /// Starts observing `key`. A key that cannot be observed gives one `unavailable`
    /// "common_variable_not_observable" and ends; a family that cannot start gives
    /// "common_variable_observer_unavailable" and the observation stays open for the others.
    std::unique_ptr<CommonVariableObservation> observe(const QString& key);

    /// Whether `family` is observed or being started.
    bool isActive(CommonVariableFamily family) const { return m_active.contains(family); }
    int subscriptionCount() const { return int(m_subscriptions.size()); }

private:
    friend class CommonVariableObservation;

    enum class FamilyState { starting, running };
    struct Subscription {
        QList<CommonVariableFamily> families;
        std::shared_ptr<CommonVariableObservation::Stream> stream;
    };
    /// A family the centre carries itself; stopping is destroying.
    struct FamilyTask {
        ClockTimer timer;
        QList<QMetaObject::Connection> connections;
        ~FamilyTask();
    };

    QCoro::Task<void> registerSubscription(QUuid token, QList<CommonVariableFamily> families,
                                           std::shared_ptr<AsyncEvent> started);
    QCoro::Task<void> cancel(QUuid token);
    void emitEvent(const CommonVariableObservationEvent& event, CommonVariableFamily family);
    QCoro::Task<bool> startObserving(CommonVariableFamily family);
    QCoro::Task<void> stopObserving(CommonVariableFamily family);
    void abandonFamily(CommonVariableFamily family);
    bool isWanted(CommonVariableFamily family) const;
    void scheduleBoundary(CommonVariableFamily family, FamilyTask& task);

    Clock& m_clock;
    CommonVariableChangeSources& m_sources;
    UuidHash<Subscription> m_subscriptions;
    std::map<CommonVariableFamily, FamilyState> m_active;
    std::map<CommonVariableFamily, QUuid> m_tokens;
    std::map<CommonVariableFamily, std::unique_ptr<FamilyTask>> m_tasks;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mivo
