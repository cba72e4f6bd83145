#include "model/catalog/rule_copy.h"
#include "model/document/rule_repository_error.h"
#include "store/rule_store.h"

#include <algorithm>

namespace mivo {

namespace {

const QString kUntitledRule = QStringLiteral("Untitled Rule");
const QString kUntitledGroup = QStringLiteral("Untitled Group");

/// `base`, or `base` and the first number from 2 on that no title has.
template <typename Items> QString uniqueTitle(const QString& base, const Items& items) {
    const auto taken = [&](const QString& title) {
        return std::any_of(items.begin(), items.end(), [&](const auto& item) { return item.title == title; });
    };
    if (!taken(base)) {
        return base;
    }
    for (int number = 2;; ++number) {
        QString candidate = base + u' ' + QString::number(number);
        if (!taken(candidate)) {
            return candidate;
        }
    }
}

} // namespace

QString RuleStore::uniqueRuleTitle() const { return uniqueTitle(kUntitledRule, m_rules); }

QString RuleStore::uniqueGroupTitle() const { return uniqueTitle(kUntitledGroup, m_groups); }

double RuleStore::nextRootOrder() const {
    std::optional<double> largest;
    const auto consider = [&](double order) {
        largest = largest ? std::max(*largest, order) : order;
    };
    for (const AutomationRule& rule : m_rules) {
        if (rule.metadata.rootOrder) {
            consider(*rule.metadata.rootOrder);
        }
    }
    for (const RuleGroup& group : m_groups) {
        consider(group.metadata.rootOrder);
    }
    return largest ? *largest + kOrderStep : kOrderStep;
}

void RuleStore::handOverStructuralChange(bool tellsRuntime) {
    m_validation->update(m_rules);
    scheduleSave();
    if (tellsRuntime) {
        syncRuntime();
    }
}

RuleMetadata RuleStore::newRootMetadata() const {
    RuleMetadata metadata;
    metadata.createdAt = ruleTimestamp(m_clock);
    metadata.updatedAt = metadata.createdAt;
    metadata.rootOrder = nextRootOrder();
    return metadata;
}

QUuid RuleStore::appendSelectedRule(AutomationRule rule) {
    const QUuid id = rule.id;
    m_rules.push_back(std::move(rule));
    setSelectedRuleID(id);
    emit changed();
    handOverStructuralChange();
    return id;
}

QUuid RuleStore::addRule() {
    AutomationRule rule;
    rule.id = QUuid::createUuid();
    rule.title = uniqueRuleTitle();
    rule.startBehavior = defaultStartBehavior();
    rule.notificationBehavior = defaultNotificationBehavior();
    rule.ruleData = emptyRuleTree();
    rule.metadata = newRootMetadata();
    return appendSelectedRule(std::move(rule));
}

void RuleStore::addGroup() {
    RuleGroup group;
    group.id = QUuid::createUuid();
    group.title = uniqueGroupTitle();
    group.metadata.createdAt = ruleTimestamp(m_clock);
    group.metadata.updatedAt = group.metadata.createdAt;
    group.metadata.rootOrder = nextRootOrder();
    m_groups.push_back(std::move(group));
    emit changed();
    handOverStructuralChange(false);
}

std::optional<QUuid> RuleStore::duplicateRule(const QUuid& ruleID) {
    const auto index = indexOf(ruleID);
    if (!index) {
        return std::nullopt;
    }
    const AutomationRule& source = m_rules[*index];
    const QString trimmed = source.title.trimmed();
    const QString title = trimmed.isEmpty() ? QStringLiteral("Rule Copy") : trimmed + QStringLiteral(" Copy");
    AutomationRule copy =
        mivo::duplicateRule(source, title, source.isEnabled, m_validation->validator().catalog, m_clock);
    const QUuid id = copy.id;
    m_rules.insert(m_rules.begin() + std::ptrdiff_t(*index) + 1, std::move(copy));
    setSelectedRuleID(id);
    emit changed();
    handOverStructuralChange();
    return id;
}

QUuid RuleStore::importRule(const AutomationRule& rule) {
    const QString title = rule.title.trimmed().isEmpty() ? QStringLiteral("Imported Rule") : rule.title;
    AutomationRule imported =
        mivo::duplicateRule(rule, title, false, m_validation->validator().catalog, m_clock);
    imported.metadata = newRootMetadata();
    return appendSelectedRule(std::move(imported));
}

QCoro::Task<std::vector<RuleBackupSnapshot>> RuleStore::backups() {
    RulePersistenceCoordinator& persistence = *m_persistence;
    co_return co_await persistence.listBackups();
}

QCoro::Task<void> RuleStore::restore(RuleBackupSnapshot snapshot) {
    if (snapshot.tier == RuleBackupTier::current || !snapshot.validation.isValid()) {
        throw RuleRepositoryError::backupSnapshotNotRestorable(
            QStringLiteral("This restore point is not valid."));
    }
    flushPendingEditFanout(false);
    commitPendingRuleDeletion();
    commitPendingGroupDeletion();
    auto alive = m_alive;
    RuleFile restored = co_await m_persistence->restore(snapshot.id, currentFile());
    if (!*alive) {
        co_return;
    }
    replaceContents(std::move(restored), true);
    co_await m_runtime->handOverNow(m_rules, m_validation->resultsByRuleID());
}

QCoro::Task<RuleStore::FinalSaveOutcome> RuleStore::flushPendingChanges() {
    flushPendingEditFanout(false);
    // Their debounced saves are superseded by the save below.
    commitPendingRuleDeletion();
    commitPendingGroupDeletion();
    auto alive = m_alive;
    RuleRuntimeCoordinator& runtime = *m_runtime;
    std::exception_ptr failure;
    try {
        co_await m_persistence->saveNow(currentFile());
    } catch (...) {
        // The status shows it too; the caller decides how to tell the user at quit.
        failure = std::current_exception();
    }
    if (*alive) {
        co_await runtime.shutdown();
    }
    co_return FinalSaveOutcome{failure};
}

} // namespace mivo
