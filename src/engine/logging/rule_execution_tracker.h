#pragma once

#include "platform/uuid_key.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUuid>
#include <algorithm>
#include <list>
#include <optional>
#include <vector>

namespace mivo {

/// The logger's memory of runs: the runs it tracks with the entries it holds for them (of type
/// `Held`), and the step counters of recently active runs, so that a run's step numbers stay
/// unique even after it was evicted. Plain data, used only on the logger's thread.
template <typename Held> class RuleExecutionTracker final {
public:
    /// One tracked run.
    struct InMemoryExecutionState {
        /// Entries recorded since tracking began (or since its numbering began, for a run that
        /// was tracked before); also the step of the latest one.
        qint64 nextStep = 0;
        /// The timestamp of the entry that began the tracking.
        QDateTime startedAt;
        /// The wall-clock time of the latest entry recorded for the run.
        QDateTime lastActivityAt;
        std::optional<QString> originatingComponentKey;
        /// Oldest first; the newest ones are dropped beyond the cap.
        std::vector<Held> entries;
        /// Orders runs whose last activity fell on the same clock reading.
        quint64 activitySequence = 0;
    };

    /// How many runs' step counters outlive their tracking (least recently used out).
    static constexpr qsizetype kRememberedStepCounters = 1024;

    RuleExecutionTracker(qint64 maximumEntriesPerExecution, qint64 maximumTrackedExecutions)
        : m_maximumEntries(maximumEntriesPerExecution)
        , m_maximumTracked(maximumTrackedExecutions) {}

    bool isTracked(const QUuid& run) const { return m_states.contains(run); }
    qsizetype trackedCount() const { return m_states.size(); }
    const InMemoryExecutionState* state(const QUuid& run) const {
        const auto found = m_states.constFind(run);
        return found == m_states.cend() ? nullptr : &*found;
    }

    /// Begins tracking `run` (not tracked yet), evicting the least recently active run first
    /// when the table is full. A run whose counter is remembered continues its numbering.
    void startTracking(const QUuid& run, const QDateTime& startedAt, const QDateTime& now) {
        evictOldestExecutionStateIfNeeded();
        InMemoryExecutionState state;
        state.nextStep = takeCounter(run).value_or(0);
        state.startedAt = startedAt;
        state.lastActivityAt = now;
        state.activitySequence = ++m_sequence;
        m_states.insert(run, std::move(state));
    }

    /// Counts one entry of `run` recorded at `now` and returns its step. A tracked run counts
    /// in its state, where a trigger's entry (`triggerKey` set) sets the originating component
    /// key (`*triggerKey`, none for a trigger entry without item); any other run counts in its
    /// remembered counter, which `atLeast` (the greatest step known from the file) may raise.
    qint64 countEntry(const QUuid& run, const QDateTime& now,
                      const std::optional<std::optional<QString>>& triggerKey = std::nullopt,
                      qint64 atLeast = 0) {
        const auto found = m_states.find(run);
        if (found != m_states.end()) {
            ++found->nextStep;
            found->lastActivityAt = now;
            found->activitySequence = ++m_sequence;
            if (triggerKey) {
                found->originatingComponentKey = *triggerKey;
            }
            return found->nextStep;
        }
        const qint64 step = std::max(takeCounter(run).value_or(0), atLeast) + 1;
        rememberCounter(run, step);
        return step;
    }

    /// Holds `entry` with its tracked run while the run has room.
    void hold(const QUuid& run, const Held& entry) {
        const auto found = m_states.find(run);
        if (found != m_states.end() && qint64(found->entries.size()) < m_maximumEntries) {
            found->entries.push_back(entry);
        }
    }

    /// Ends `run`: forgets its state and its counter, and returns the state it had.
    std::optional<InMemoryExecutionState> finish(const QUuid& run) {
        takeCounter(run);
        const auto found = m_states.find(run);
        if (found == m_states.end()) {
            return std::nullopt;
        }
        InMemoryExecutionState state = std::move(*found);
        m_states.erase(found);
        return state;
    }

private:
    using Counters = std::list<std::pair<QUuid, qint64>>;

    void evictOldestExecutionStateIfNeeded() {
        if (m_states.size() < m_maximumTracked || m_states.isEmpty()) {
            return;
        }
        auto oldest = m_states.begin();
        for (auto it = m_states.begin(); it != m_states.end(); ++it) {
            if (std::pair(it->lastActivityAt, it->activitySequence) <
                std::pair(oldest->lastActivityAt, oldest->activitySequence)) {
                oldest = it;
            }
        }
        // Its entries go; its numbering stays for a later entry of the run.
        rememberCounter(oldest.key(), oldest->nextStep);
        m_states.erase(oldest);
    }

    void rememberCounter(const QUuid& run, qint64 step) {
        takeCounter(run);
        m_counters.emplace_front(run, step);
        m_counterIndex.insert(run, m_counters.begin());
        if (qsizetype(m_counters.size()) > kRememberedStepCounters) {
            m_counterIndex.remove(m_counters.back().first);
            m_counters.pop_back();
        }
    }

    std::optional<qint64> takeCounter(const QUuid& run) {
        const auto found = m_counterIndex.find(run);
        if (found == m_counterIndex.end()) {
            return std::nullopt;
        }
        const qint64 step = (*found)->second;
        m_counters.erase(*found);
        m_counterIndex.erase(found);
        return step;
    }

    qint64 m_maximumEntries;
    qint64 m_maximumTracked;
    UuidHash<InMemoryExecutionState> m_states;
    quint64 m_sequence = 0;
    /// Most recently used first.
    Counters m_counters;
    UuidHash<typename Counters::iterator> m_counterIndex;
};

} // namespace mivo
