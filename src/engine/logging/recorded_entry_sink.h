#pragma once

#include "engine/records/rule_logger_stored_entry.h"

#include <optional>

namespace mivo {

/// Hears of every entry the logger records (the execution analytics, the execution error
/// reporter). Called on the logger's thread, synchronously, after the entry went to the
/// writer: an implementation hands its own work elsewhere and returns at once.
class RecordedEntrySink {
public:
    virtual ~RecordedEntrySink() = default;
    /// `originatingComponentKey`: the trigger's component key of the entry's tracked run.
    virtual void entryRecorded(const RuleLoggerStoredEntry& entry,
                               const std::optional<QString>& originatingComponentKey) = 0;
};

} // namespace mivo
