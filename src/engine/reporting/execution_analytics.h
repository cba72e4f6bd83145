#pragma once

#include "engine/logging/recorded_entry_sink.h"
#include "shared/analytics_event.h"
#include "shared/telemetry_value.h"

#include <optional>

namespace mivo {

class AnalyticsTracker;

/// Derives the usage events about runs from the execution log: which triggers start runs, how
/// conditions, actions and whole runs end. The logger hands it every entry it records; it
/// decides on the logger's thread which events the entry stands for and hands them to the
/// tracker, whose delivery queue builds their properties later (not at all while the tracker is
/// not configured). Properties carry identifiers, component keys, codes and durations only.
class ExecutionAnalytics final : public RecordedEntrySink {
public:
    /// `tracker` must outlive this object.
    explicit ExecutionAnalytics(AnalyticsTracker& tracker);

    /// Tracks the events of the entry; nothing for an entry without a component key (neither
    /// an item nor a tracked run's trigger). Returns at once.
    void entryRecorded(const RuleLoggerStoredEntry& entry,
                       const std::optional<QString>& originatingComponentKey) override;

    /// The entry's own event, apart from "Execution - Started" and "Execution - Finished".
    static std::optional<AnalyticsEvent> event(const RuleLoggerStoredEntry& entry);
    /// What the event reports as its reason: the failed error's stable code, the outcome's
    /// reason code, or an item status; none for a running entry.
    static std::optional<QString> reason(const RuleLoggerStoredEntry& entry);
    /// The properties of an event of the entry.
    static TelemetryProperties properties(const RuleLoggerStoredEntry& entry, const QString& componentKey,
                                          qint64 durationMs, const QString& reason);

private:
    void track(AnalyticsEvent event, const RuleLoggerStoredEntry& entry, const QString& componentKey,
               qint64 durationMs, const QString& reason);

    AnalyticsTracker& m_tracker;
};

} // namespace mivo
