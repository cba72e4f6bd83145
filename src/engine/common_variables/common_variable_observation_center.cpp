#include "engine/common_variables/common_variable_observation_center.h"

#include "engine/common_variables/common_variable_source.h"

#include <QLoggingCategory>
#include <QSet>
#include <algorithm>
#include <chrono>

namespace mivo {

namespace {

Q_LOGGING_CATEGORY(lcObservation, "mivo.engine.common_variables")

using namespace std::chrono_literals;

const QString kNotObservable = QStringLiteral("common_variable_not_observable");
const QString kObserverUnavailable = QStringLiteral("common_variable_observer_unavailable");

bool isTaskFamily(CommonVariableFamily family) {
    return family == CommonVariableFamily::secondBoundary || family == CommonVariableFamily::dayBoundary ||
           family == CommonVariableFamily::timeEnvironment;
}

} // namespace

const char* commonVariableFamilyName(CommonVariableFamily family) {
    switch (family) {
    case CommonVariableFamily::application:
        return "application";
    case CommonVariableFamily::focusedWindow:
        return "focusedWindow";
    case CommonVariableFamily::network:
        return "network";
    case CommonVariableFamily::battery:
        return "battery";
    case CommonVariableFamily::display:
        return "display";
    case CommonVariableFamily::audio:
        return "audio";
    case CommonVariableFamily::clipboard:
        return "clipboard";
    case CommonVariableFamily::secondBoundary:
        return "secondBoundary";
    case CommonVariableFamily::dayBoundary:
        return "dayBoundary";
    case CommonVariableFamily::timeEnvironment:
        return "timeEnvironment";
    }
    return "unknown";
}

QList<CommonVariableFamily> commonVariableFamilies(const QString& key) {
    using F = CommonVariableFamily;
    static const QHash<QString, QList<F>> table = [] {
        QHash<QString, QList<F>> families;
        const auto add = [&](std::initializer_list<const char*> keys, QList<F> list) {
            for (const char* key : keys) {
                families.insert(QString::fromLatin1(key), list);
            }
        };
        add({"common.frontmost-application", "common.frontmost-app-name", "common.frontmost-bundle-id"},
            {F::application});
        for (const char* prefix : {"common.focused-window", "common.previously-focused-window"}) {
            for (const char* suffix : {"", "-title", "-x", "-y", "-width", "-height"}) {
                families.insert(QString::fromLatin1(prefix) + QString::fromLatin1(suffix),
                                {F::focusedWindow, F::application});
            }
        }
        add({"common.network-is-connected", "common.wifi-network-name", "common.vpn-is-active"},
            {F::network});
        add({"common.audio-output-device-name", "common.audio-input-device-name", "common.output-volume",
             "common.input-volume"},
            {F::audio});
        add({"common.battery-level", "common.power-source", "common.battery-is-charging",
             "common.low-power-mode"},
            {F::battery});
        add({"common.connected-display-count"}, {F::display});
        add({"common.clipboard-text"}, {F::clipboard});
        add({"common.current-time", "common.current-date-time"}, {F::secondBoundary, F::timeEnvironment});
        add({"common.current-date", "common.current-day-of-the-week", "common.current-month",
             "common.current-year", "common.current-week-number", "common.weekend-or-weekday"},
            {F::dayBoundary, F::timeEnvironment});
        add({"common.current-time-zone"}, {F::timeEnvironment});
        return families;
    }();
    return table.value(key);
}

QDateTime nextSecondBoundary(const QDateTime& moment) {
    const qint64 milliseconds = moment.toMSecsSinceEpoch();
    // Floor, also before 1970.
    const qint64 seconds = milliseconds >= 0 ? milliseconds / 1000 : (milliseconds - 999) / 1000;
    return QDateTime::fromMSecsSinceEpoch((seconds + 1) * 1000, Qt::UTC);
}

QDateTime nextDayBoundary(const QDateTime& moment, const QTimeZone& zone) {
    for (int daysAhead = 0; daysAhead <= 2; ++daysAhead) {
        const std::optional<QDateTime> start = localStartOfDay(moment, zone, daysAhead);
        if (!start) {
            break;
        }
        if (*start > moment) {
            return *start;
        }
    }
    return moment.addSecs(86400);
}

// Stream

void CommonVariableObservation::Stream::yield(CommonVariableObservationEvent event) {
    if (finished) {
        return;
    }
    pending = std::move(event);
    waitList.wakeFirst();
}

void CommonVariableObservation::Stream::finish() {
    finished = true;
    waitList.wakeAll();
}

// Observation

CommonVariableObservation::CommonVariableObservation(std::shared_ptr<Stream> stream,
                                                     CommonVariableObservationCenter* center, QUuid token,
                                                     std::shared_ptr<AsyncEvent> started)
    : m_stream(std::move(stream))
    , m_center(center)
    , m_token(token)
    , m_started(std::move(started)) {}

CommonVariableObservation::~CommonVariableObservation() {
    m_stream->finish();
    if (m_center && !m_token.isNull()) {
        [[maybe_unused]] auto running = m_center->cancel(m_token);
    }
}

QCoro::Task<std::optional<CommonVariableObservationEvent>>
CommonVariableObservation::next(CancellationToken token) {
    const std::shared_ptr<Stream> stream = m_stream;
    CoroutineWaitAwaiter<Stream> awaiter(stream, token);
    co_await awaiter;
    if (stream->pending) {
        co_return std::exchange(stream->pending, std::nullopt);
    }
    if (stream->finished) {
        co_return std::nullopt;
    }
    throw CancellationError();
}

QCoro::Task<void> CommonVariableObservation::started() const {
    const std::shared_ptr<AsyncEvent> started = m_started;
    co_await started->wait();
}

QCoro::Task<void> CommonVariableObservation::cancel() {
    const QUuid token = std::exchange(m_token, QUuid());
    m_stream->finish();
    if (m_center && !token.isNull()) {
        co_await m_center->cancel(token);
    }
}

// Centre

CommonVariableObservationCenter::FamilyTask::~FamilyTask() {
    for (const QMetaObject::Connection& connection : std::as_const(connections)) {
        QObject::disconnect(connection);
    }
}

CommonVariableObservationCenter::CommonVariableObservationCenter(Clock& clock,
                                                                 CommonVariableChangeSources& sources,
                                                                 QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_sources(sources) {}

CommonVariableObservationCenter::~CommonVariableObservationCenter() {
    *m_alive = false;
    for (const Subscription& subscription : std::as_const(m_subscriptions)) {
        subscription.stream->finish();
    }
    m_tasks.clear();
    // The sources outlive the centre: release what is still held there.
    for (const auto& [family, token] : m_tokens) {
        [[maybe_unused]] auto running = m_sources.unsubscribe(family, token);
    }
}

std::unique_ptr<CommonVariableObservation> CommonVariableObservationCenter::observe(const QString& key) {
    auto stream = std::make_shared<CommonVariableObservation::Stream>();
    auto started = std::make_shared<AsyncEvent>();
    const QList<CommonVariableFamily> families = commonVariableFamilies(key);
    if (families.isEmpty()) {
        stream->yield(CommonVariableObservationEvent::unavailable(kNotObservable));
        stream->finish();
        started->set();
        return std::unique_ptr<CommonVariableObservation>(
            new CommonVariableObservation(std::move(stream), nullptr, QUuid(), std::move(started)));
    }
    const QUuid token = QUuid::createUuid();
    m_subscriptions.insert(token, Subscription{families, stream});
    [[maybe_unused]] auto running = registerSubscription(token, families, started);
    return std::unique_ptr<CommonVariableObservation>(
        new CommonVariableObservation(std::move(stream), this, token, std::move(started)));
}

QCoro::Task<void> CommonVariableObservationCenter::registerSubscription(QUuid token,
                                                                        QList<CommonVariableFamily> families,
                                                                        std::shared_ptr<AsyncEvent> started) {
    const std::shared_ptr<bool> alive = m_alive;
    for (const CommonVariableFamily family : std::as_const(families)) {
        if (!m_subscriptions.contains(token)) {
            break;
        }
        if (m_active.contains(family)) {
            continue;
        }
        m_active[family] = FamilyState::starting;
        const bool ok = co_await startObserving(family);
        if (!*alive) {
            started->set();
            co_return;
        }
        if (!ok) {
            qCInfo(lcObservation) << "the" << commonVariableFamilyName(family)
                                  << "observation could not start";
            emitEvent(CommonVariableObservationEvent::unavailable(kObserverUnavailable), family);
            abandonFamily(family);
            continue;
        }
        m_active[family] = FamilyState::running;
        // Everyone who wanted it may have left while it started: release it now.
        if (!isWanted(family)) {
            co_await stopObserving(family);
            if (!*alive) {
                started->set();
                co_return;
            }
        }
    }
    started->set();
}

QCoro::Task<void> CommonVariableObservationCenter::cancel(QUuid token) {
    const auto found = m_subscriptions.find(token);
    if (found == m_subscriptions.end()) {
        co_return;
    }
    const Subscription subscription = *found;
    m_subscriptions.erase(found);
    subscription.stream->finish();
    const std::shared_ptr<bool> alive = m_alive;
    for (const CommonVariableFamily family : subscription.families) {
        const auto state = m_active.find(family);
        // A family still starting is released by its start once that returns.
        if (isWanted(family) || state == m_active.end() || state->second == FamilyState::starting) {
            continue;
        }
        co_await stopObserving(family);
        if (!*alive) {
            co_return;
        }
    }
}

void CommonVariableObservationCenter::emitEvent(const CommonVariableObservationEvent& event,
                                                CommonVariableFamily family) {
    // A stream resumes its reader inline, and the reader may cancel: walk a copy.
    const QList<Subscription> subscriptions = m_subscriptions.values();
    for (const Subscription& subscription : subscriptions) {
        if (subscription.families.contains(family)) {
            subscription.stream->yield(event);
        }
    }
}

bool CommonVariableObservationCenter::isWanted(CommonVariableFamily family) const {
    return std::any_of(m_subscriptions.begin(), m_subscriptions.end(), [&](const Subscription& subscription) {
        return subscription.families.contains(family);
    });
}

QCoro::Task<bool> CommonVariableObservationCenter::startObserving(CommonVariableFamily family) {
    if (isTaskFamily(family)) {
        auto task = std::make_unique<FamilyTask>();
        if (family == CommonVariableFamily::timeEnvironment) {
            const auto changed = [this] {
                emitEvent(CommonVariableObservationEvent::changed(), CommonVariableFamily::timeEnvironment);
            };
            task->connections = {connect(&m_clock.changes(), &ClockChanges::wallClockSet, this, changed),
                                 connect(&m_clock.changes(), &ClockChanges::timeZoneChanged, this, changed)};
        } else {
            FamilyTask* raw = task.get();
            // A boundary reckoned before the wall clock was set or the zone changed is wrong.
            const auto reschedule = [this, family, raw] {
                scheduleBoundary(family, *raw);
            };
            task->connections = {
                connect(&m_clock.changes(), &ClockChanges::wallClockSet, this, reschedule),
                connect(&m_clock.changes(), &ClockChanges::timeZoneChanged, this, reschedule)};
            scheduleBoundary(family, *raw);
        }
        m_tasks[family] = std::move(task);
        co_return true;
    }
    const std::shared_ptr<bool> alive = m_alive;
    QPointer<CommonVariableObservationCenter> self(this);
    // Named: GCC 12 destroys a temporary made inside a co_await expression twice.
    CommonVariableChangeSources::Handler handler = [self, family] {
        // Carries nothing and may come from inside the source's own signal: tell the
        // observers one turn later.
        QMetaObject::invokeMethod(
            self.data(),
            [self, family] {
                if (self) {
                    self->emitEvent(CommonVariableObservationEvent::changed(), family);
                }
            },
            Qt::QueuedConnection);
    };
    // The sources outlive the centre, which may go while the start is under way.
    CommonVariableChangeSources& sources = m_sources;
    const std::optional<QUuid> token = co_await sources.subscribe(family, std::move(handler));
    if (!*alive) {
        // Nobody keeps the token now: release it at once.
        if (token) {
            [[maybe_unused]] auto running = sources.unsubscribe(family, *token);
        }
        co_return false;
    }
    if (!token) {
        co_return false;
    }
    m_tokens[family] = *token;
    co_return true;
}

void CommonVariableObservationCenter::scheduleBoundary(CommonVariableFamily family, FamilyTask& task) {
    const QDateTime now = m_clock.now();
    const QDateTime next = family == CommonVariableFamily::secondBoundary
                               ? nextSecondBoundary(now)
                               : nextDayBoundary(now, m_clock.timeZone());
    const auto delay = std::max<Clock::Duration>(std::chrono::milliseconds(now.msecsTo(next)), 1ms);
    task.timer = m_clock.startTimer(delay, [this, family, &task] {
        emitEvent(CommonVariableObservationEvent::changed(), family);
        // The family may have stopped while its observers heard of the change.
        const auto current = m_tasks.find(family);
        if (current != m_tasks.end() && current->second.get() == &task) {
            scheduleBoundary(family, task);
        }
    });
}

QCoro::Task<void> CommonVariableObservationCenter::stopObserving(CommonVariableFamily family) {
    // Taken out before awaiting, so that a registration meanwhile starts afresh.
    m_tasks.erase(family);
    m_active.erase(family);
    const auto token = m_tokens.find(family);
    if (token == m_tokens.end()) {
        co_return;
    }
    const QUuid released = token->second;
    m_tokens.erase(token);
    co_await m_sources.unsubscribe(family, released);
}

void CommonVariableObservationCenter::abandonFamily(CommonVariableFamily family) {
    m_tasks.erase(family);
    m_active.erase(family);
}

} // namespace mivo
