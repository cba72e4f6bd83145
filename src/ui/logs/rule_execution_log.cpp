#include "ui/logs/rule_execution_log.h"

#include "engine/records/rule_logger_timestamp_formatter.h"
#include "platform/uuid_key.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace mivo {

namespace {

bool isTriggerSubscriptionEntry(const RuleLoggerStoredEntry& entry) {
    return entry.execution.type == RuleLoggerEventType::triggerSubscriptionEstablished ||
           entry.execution.type == RuleLoggerEventType::triggerSubscriptionFailed;
}

/// What a run is ordered by, computed once per run.
struct OrderKey {
    std::optional<QDateTime> instant;
    QString text;
    QString idText;
    qsizetype index;
};

} // namespace

std::optional<RuleLoggerExecutionResult> RuleExecutionLog::finalResult() const {
    for (auto entry = entries.crbegin(); entry != entries.crend(); ++entry) {
        if (entry->execution.type == RuleLoggerEventType::executionFinished) {
            return entry->result;
        }
    }
    return std::nullopt;
}

QList<RuleExecutionLog> mergeExecutionLogs(QList<RuleExecutionLog> runs,
                                           const std::vector<RuleLoggerStoredEntry>& entries) {
    if (entries.empty()) {
        return runs;
    }
    UuidHash<qsizetype> indexByID;
    indexByID.reserve(runs.size());
    for (qsizetype index = 0; index < runs.size(); ++index) {
        indexByID.insert(runs.at(index).id, index);
    }
    QSet<qsizetype> changed;
    for (const RuleLoggerStoredEntry& entry : entries) {
        const auto found = indexByID.constFind(entry.execution.id);
        if (found == indexByID.cend()) {
            indexByID.insert(entry.execution.id, runs.size());
            changed.insert(runs.size());
            runs.append(RuleExecutionLog{entry.execution.id, entry.rule, {entry}});
            continue;
        }
        QList<RuleLoggerStoredEntry>& runEntries = runs[*found].entries;
        // Same run and same step: the same entry read again.
        const auto same =
            std::find_if(runEntries.begin(), runEntries.end(), [&](const RuleLoggerStoredEntry& kept) {
                return kept.execution.step == entry.execution.step;
            });
        if (same != runEntries.end()) {
            *same = entry;
        } else {
            runEntries.append(entry);
        }
        changed.insert(*found);
    }
    for (const qsizetype index : changed) {
        QList<RuleLoggerStoredEntry>& runEntries = runs[index].entries;
        std::stable_sort(runEntries.begin(), runEntries.end(),
                         [](const RuleLoggerStoredEntry& left, const RuleLoggerStoredEntry& right) {
                             return left.execution.step < right.execution.step;
                         });
    }
    return orderedExecutionLogs(std::move(runs));
}

QList<RuleExecutionLog> orderedExecutionLogs(QList<RuleExecutionLog> runs) {
    const RuleLoggerTimestampFormatter& formatter = RuleLoggerTimestampFormatter::shared();
    std::vector<OrderKey> keys;
    keys.reserve(runs.size());
    for (qsizetype index = 0; index < runs.size(); ++index) {
        const RuleExecutionLog& run = runs.at(index);
        if (std::any_of(run.entries.cbegin(), run.entries.cend(), isTriggerSubscriptionEntry)) {
            continue;
        }
        const QString text = run.entries.isEmpty() ? QString() : run.entries.constFirst().timestamp;
        keys.push_back(
            OrderKey{formatter.parse(text), text, run.id.toString(QUuid::WithoutBraces).toUpper(), index});
    }
    std::sort(keys.begin(), keys.end(), [](const OrderKey& left, const OrderKey& right) {
        if (left.instant.has_value() != right.instant.has_value()) {
            return left.instant.has_value();
        }
        if (left.instant && *left.instant != *right.instant) {
            return *left.instant > *right.instant;
        }
        if (!left.instant && left.text != right.text) {
            return left.text > right.text;
        }
        return left.idText < right.idText;
    });
    QList<RuleExecutionLog> ordered;
    ordered.reserve(qsizetype(keys.size()));
    for (const OrderKey& key : keys) {
        ordered.append(std::move(runs[key.index]));
    }
    return ordered;
}

} // namespace mivo
