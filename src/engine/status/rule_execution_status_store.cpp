#include "engine/status/rule_execution_status_store.h"

#include <algorithm>
#include <utility>

namespace mivo {

namespace {

QString identifierText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

bool startsLater(const RuleExecutionActivitySnapshot& a, const RuleExecutionActivitySnapshot& b) {
    if (a.startedAt != b.startedAt) {
        return a.startedAt > b.startedAt;
    }
    return identifierText(a.executionID) > identifierText(b.executionID);
}

} // namespace

RuleExecutionStatusStore::Batch::Batch(RuleExecutionStatusStore& store)
    : m_store(store) {
    ++m_store.m_batchDepth;
}

RuleExecutionStatusStore::Batch::~Batch() {
    if (--m_store.m_batchDepth > 0) {
        return;
    }
    // A handler may write again: outside any batch, that write announces itself.
    const std::vector<Field> fields = std::exchange(m_store.m_batchedFields, {});
    for (const Field field : fields) {
        emit m_store.changed(field);
    }
}

void RuleExecutionStatusStore::notifyChanged(Field field) {
    if (m_batchDepth == 0) {
        emit changed(field);
    } else if (std::find(m_batchedFields.begin(), m_batchedFields.end(), field) == m_batchedFields.end()) {
        m_batchedFields.push_back(field);
    }
}

RuleExecutionStatusStore::RuleExecutionStatusStore(QObject* parent)
    : QObject(parent) {}

std::optional<RuleExecutionSnapshot> RuleExecutionStatusStore::snapshot(const QUuid& ruleID) const {
    const auto found = m_snapshots.constFind(ruleID);
    if (found == m_snapshots.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

std::optional<RuleExecutionActivitySnapshot>
RuleExecutionStatusStore::latestActivity(const QUuid& ruleID) const {
    const auto runs = m_activities.constFind(ruleID);
    if (runs == m_activities.constEnd() || runs->isEmpty()) {
        return std::nullopt;
    }
    const RuleExecutionActivitySnapshot* latest = nullptr;
    for (const RuleExecutionActivitySnapshot& run : *runs) {
        if (!latest || startsLater(run, *latest)) {
            latest = &run;
        }
    }
    return *latest;
}

std::optional<RuleExecutionActivitySnapshot>
RuleExecutionStatusStore::activity(const QUuid& ruleID, const QUuid& executionID) const {
    const auto runs = m_activities.constFind(ruleID);
    if (runs == m_activities.constEnd()) {
        return std::nullopt;
    }
    const auto found = runs->constFind(executionID);
    if (found == runs->constEnd()) {
        return std::nullopt;
    }
    return *found;
}

std::optional<RuleExecutionStatus> RuleExecutionStatusStore::status(const QUuid& ruleID) const {
    if (auto live = latestActivity(ruleID)) {
        return RuleExecutionStatus::activity(std::move(*live));
    }
    if (auto finished = snapshot(ruleID)) {
        return RuleExecutionStatus::completed(std::move(*finished));
    }
    return std::nullopt;
}

std::optional<RuleExecutionStatus> RuleExecutionStatusStore::executionStatus(const QUuid& ruleID,
                                                                             const QUuid& executionID) const {
    if (auto live = activity(ruleID, executionID)) {
        return RuleExecutionStatus::activity(std::move(*live));
    }
    const auto finished = m_snapshots.constFind(ruleID);
    if (finished != m_snapshots.constEnd() && finished->executionID == executionID) {
        return RuleExecutionStatus::completed(*finished);
    }
    return std::nullopt;
}

std::optional<RuleExecutionCanvasSnapshot>
RuleExecutionStatusStore::canvasSnapshot(const QUuid& ruleID) const {
    if (m_inspection && m_inspection->ruleID == ruleID) {
        if (!m_inspection->executionID) {
            return std::nullopt;
        }
        const auto inspected = executionStatus(ruleID, *m_inspection->executionID);
        return inspected ? canvasSnapshot(*inspected, true) : std::nullopt;
    }
    if (m_hoveredRuleID == ruleID) {
        const auto current = status(ruleID);
        return current ? canvasSnapshot(*current, false) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<RuleExecutionCanvasSnapshot>
RuleExecutionStatusStore::canvasSnapshot(const RuleExecutionStatus& status, bool isInspecting) const {
    RuleExecutionCanvasSnapshot canvas;
    canvas.isInspecting = isInspecting;
    if (const auto* finished = status.completedSnapshot()) {
        canvas.ruleID = finished->ruleID;
        canvas.executionID = finished->executionID;
        canvas.itemStatuses.itemStatuses = finished->itemStatuses;
        canvas.entries = finished->entries;
    } else if (const auto* live = status.activitySnapshot()) {
        canvas.ruleID = live->ruleID;
        canvas.executionID = live->executionID;
        canvas.phase = live->phase;
        canvas.itemStatuses.itemStatuses = live->itemStatuses;
        canvas.entries = m_liveEntries.value(live->executionID);
    }
    return canvas;
}

void RuleExecutionStatusStore::setHovered(const QUuid& ruleID, bool isHovered) {
    if (isHovered) {
        if (m_hoveredRuleID != ruleID) {
            setHoveredRuleID(ruleID);
        }
    } else if (m_hoveredRuleID == ruleID) {
        setHoveredRuleID(std::nullopt);
    }
}

void RuleExecutionStatusStore::inspectLatestExecution(const QUuid& ruleID) {
    const auto current = status(ruleID);
    setInspection(
        RuleExecutionInspection{ruleID, current ? std::optional(current->executionID()) : std::nullopt});
}

void RuleExecutionStatusStore::retargetInspection(const QUuid& ruleID) {
    if (m_inspection) {
        inspectLatestExecution(ruleID);
    }
}

void RuleExecutionStatusStore::clearInspection() {
    if (m_inspection) {
        setInspection(std::nullopt);
    }
}

void RuleExecutionStatusStore::beginExecution(const QUuid& ruleID, const QUuid& executionID,
                                              const QDateTime& startedAt,
                                              const RuleExecutionItemStatusMap& itemStatuses) {
    storeActivity(RuleExecutionActivitySnapshot{ruleID, executionID, startedAt,
                                                RuleExecutionActivityPhase::running(), itemStatuses});
    if (m_inspection && m_inspection->ruleID == ruleID) {
        setInspection(RuleExecutionInspection{ruleID, executionID});
    }
}

void RuleExecutionStatusStore::updateItemStatus(const QUuid& ruleID, const QUuid& executionID,
                                                const std::optional<RuleExecutionActivityPhase>& phase,
                                                const RuleExecutionItemID& item,
                                                RuleExecutionItemStatus status) {
    auto live = activity(ruleID, executionID);
    if (!live) {
        return;
    }
    const auto current = live->itemStatuses.constFind(item);
    if (current != live->itemStatuses.constEnd() && *current == RuleExecutionItemStatus::stopped) {
        return;
    }
    live->itemStatuses.insert(item, status);
    if (phase) {
        live->phase = *phase;
    }
    storeActivity(*live);
}

void RuleExecutionStatusStore::markExecutionStopping(const QUuid& ruleID, const QUuid& executionID) {
    auto live = activity(ruleID, executionID);
    if (!live) {
        return;
    }
    for (auto item = live->itemStatuses.begin(); item != live->itemStatuses.end(); ++item) {
        if (isInProgress(*item)) {
            *item = RuleExecutionItemStatus::stopped;
        }
    }
    storeActivity(*live);
}

void RuleExecutionStatusStore::storeCompletedExecution(RuleLoggerCompletedExecution completed,
                                                       const RuleExecutionItemStatusMap& itemStatuses) {
    const auto* finished = completed.result.finishedResult();
    if (!finished) {
        return;
    }
    const auto stored = m_snapshots.constFind(completed.ruleID);
    if (stored != m_snapshots.constEnd()) {
        if (stored->startedAt > completed.startedAt) {
            return;
        }
        if (stored->startedAt == completed.startedAt && stored->completedAt >= completed.completedAt) {
            return;
        }
    }
    // Emplaced: the snapshot holds the run's entries, which insert would copy once more.
    m_snapshots.emplace(
        completed.ruleID,
        RuleExecutionSnapshot{completed.ruleID, completed.executionID, completed.startedAt,
                              completed.completedAt, finished->outcome, finished->durationMs,
                              QList<RuleLoggerStoredEntry>(std::make_move_iterator(completed.entries.begin()),
                                                           std::make_move_iterator(completed.entries.end())),
                              completed.persistenceStatus, itemStatuses});
    notifyChanged(Field::snapshots);
}

void RuleExecutionStatusStore::removeActivity(const QUuid& ruleID, const QUuid& executionID) {
    const auto runs = m_activities.find(ruleID);
    if (runs == m_activities.end() || !runs->remove(executionID)) {
        return;
    }
    if (runs->isEmpty()) {
        m_activities.erase(runs);
    }
    notifyChanged(Field::activities);
    m_liveEntries.remove(executionID);
    notifyChanged(Field::liveEntries);
}

QList<RuleLoggerStoredEntry>*
RuleExecutionStatusStore::liveEntriesTaking(const RuleLoggerStoredEntry& entry) {
    const QUuid& executionID = entry.execution.id;
    if (!activity(entry.rule.id, executionID)) {
        return nullptr;
    }
    QList<RuleLoggerStoredEntry>& entries = m_liveEntries[executionID];
    const bool repeated = std::ranges::any_of(entries, [&](const RuleLoggerStoredEntry& held) {
        return held.execution.step == entry.execution.step;
    });
    return repeated ? nullptr : &entries;
}

void RuleExecutionStatusStore::appendLiveEntry(RuleLoggerStoredEntry&& entry) {
    if (QList<RuleLoggerStoredEntry>* entries = liveEntriesTaking(entry)) {
        entries->append(std::move(entry));
        notifyChanged(Field::liveEntries);
    }
}

void RuleExecutionStatusStore::appendLiveEntry(const RuleLoggerStoredEntry& entry) {
    if (QList<RuleLoggerStoredEntry>* entries = liveEntriesTaking(entry)) {
        entries->append(entry);
        notifyChanged(Field::liveEntries);
    }
}

void RuleExecutionStatusStore::clearStatuses(const UuidSet& ruleIDs) {
    if (ruleIDs.isEmpty()) {
        return;
    }
    bool removedSnapshot = false;
    for (const QUuid& ruleID : ruleIDs) {
        removedSnapshot |= m_snapshots.remove(ruleID);
    }
    if (removedSnapshot) {
        notifyChanged(Field::snapshots);
    }

    QList<UuidKey> executionIDs;
    bool removedActivities = false;
    for (const QUuid& ruleID : ruleIDs) {
        const auto runs = m_activities.find(ruleID);
        if (runs == m_activities.end()) {
            continue;
        }
        executionIDs.append(runs->keys());
        m_activities.erase(runs);
        removedActivities = true;
    }
    if (removedActivities) {
        notifyChanged(Field::activities);
    }

    if (m_hoveredRuleID && ruleIDs.contains(*m_hoveredRuleID)) {
        setHoveredRuleID(std::nullopt);
    }
    if (m_inspection && ruleIDs.contains(m_inspection->ruleID)) {
        setInspection(std::nullopt);
    }
    if (!executionIDs.isEmpty()) {
        for (const QUuid& executionID : executionIDs) {
            m_liveEntries.remove(executionID);
        }
        notifyChanged(Field::liveEntries);
    }
}

void RuleExecutionStatusStore::reset() {
    if (!m_snapshots.isEmpty()) {
        m_snapshots.clear();
        notifyChanged(Field::snapshots);
    }
    if (!m_activities.isEmpty()) {
        m_activities.clear();
        notifyChanged(Field::activities);
    }
    if (m_hoveredRuleID) {
        setHoveredRuleID(std::nullopt);
    }
    if (m_inspection) {
        setInspection(std::nullopt);
    }
    if (!m_liveEntries.isEmpty()) {
        m_liveEntries.clear();
        notifyChanged(Field::liveEntries);
    }
    setTriggerFailures({});
}

std::optional<RuleTriggerArmingFailure> RuleExecutionStatusStore::triggerFailure(const QUuid& ruleID) const {
    const auto found = m_triggerFailures.constFind(ruleID);
    return found == m_triggerFailures.cend() ? std::nullopt : std::optional(*found);
}

void RuleExecutionStatusStore::setTriggerFailures(TriggerFailureMap failures) {
    if (failures == m_triggerFailures) {
        return;
    }
    m_triggerFailures = std::move(failures);
    notifyChanged(Field::triggerFailures);
}

void RuleExecutionStatusStore::announceTriggersArmed() { emit triggersArmed(); }

void RuleExecutionStatusStore::storeActivity(const RuleExecutionActivitySnapshot& activity) {
    m_activities[activity.ruleID].insert(activity.executionID, activity);
    notifyChanged(Field::activities);
}

void RuleExecutionStatusStore::applyCompletedExecution(RuleLoggerCompletedExecution completed,
                                                       const RuleExecutionItemStatusMap& itemStatuses) {
    const QUuid ruleID = completed.ruleID;
    const QUuid executionID = completed.executionID;
    storeCompletedExecution(std::move(completed), itemStatuses);
    removeActivity(ruleID, executionID);
}

void RuleExecutionStatusStore::applyEndedExecution(const QUuid& ruleID, const QUuid& executionID) {
    removeActivity(ruleID, executionID);
}

void RuleExecutionStatusStore::setInspection(std::optional<RuleExecutionInspection> inspection) {
    m_inspection = std::move(inspection);
    notifyChanged(Field::inspection);
}

void RuleExecutionStatusStore::setHoveredRuleID(std::optional<QUuid> ruleID) {
    m_hoveredRuleID = std::move(ruleID);
    notifyChanged(Field::hoveredRuleID);
}

} // namespace mivo
