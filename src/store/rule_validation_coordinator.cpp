#include "store/rule_validation_coordinator.h"

#include "shared/rule_shortcut_catalog_snapshot.h"
#include "shared/rule_system_permission_cache.h"

namespace mivo {

namespace {

template <typename T> void removeRulesNotIn(UuidHash<T>& entries, const UuidSet& kept) {
    for (auto it = entries.begin(); it != entries.end();) {
        it = kept.contains(it.key()) ? std::next(it) : entries.erase(it);
    }
}

} // namespace

RuleValidationCoordinator::RuleValidationCoordinator(RuleValidator validator,
                                                     RuleSystemPermissionCache& permissions,
                                                     const RuleShortcutCatalog& shortcuts, QObject* parent)
    : QObject(parent)
    , m_validator(std::move(validator))
    , m_permissions(permissions)
    , m_shortcuts(shortcuts) {}

void RuleValidationCoordinator::update(const std::vector<AutomationRule>& rules) {
    UuidSet available;
    available.reserve(qsizetype(rules.size()));
    for (const AutomationRule& rule : rules) {
        available.insert(rule.id);
    }
    if (available != m_availableRuleIDs) {
        m_availableRuleIDs = std::move(available);
        m_availableRuleIDsChanged = true;
    }

    const auto resultCount = m_resultsByRuleID.size();
    removeRulesNotIn(m_resultsByRuleID, m_availableRuleIDs);
    removeRulesNotIn(m_basesByRuleID, m_availableRuleIDs);
    bool changed = m_resultsByRuleID.size() < resultCount;

    const quint64 context = contextGeneration();
    std::vector<const AutomationRule*> due;
    std::vector<bool> sameTrees;
    for (const AutomationRule& rule : rules) {
        bool sameTree = false;
        if (isDue(rule, context, sameTree)) {
            due.push_back(&rule);
            sameTrees.push_back(sameTree);
        }
    }
    std::vector<RuleValidationResult> results = draftValidator().validateEach(due, m_availableRuleIDs);
    for (std::size_t index = 0; index < due.size(); ++index) {
        changed = store(*due[index], context, sameTrees[index], std::move(results[index])) || changed;
    }
    if (changed) {
        emit resultsChanged();
    }
}

void RuleValidationCoordinator::validate(const AutomationRule& rule) {
    const quint64 context = contextGeneration();
    bool sameTree = false;
    if (isDue(rule, context, sameTree) &&
        store(rule, context, sameTree, draftValidator().validate(rule, m_availableRuleIDs))) {
        emit resultsChanged();
    }
}

bool RuleValidationCoordinator::isDue(const AutomationRule& rule, quint64 context, bool& sameTree) {
    const auto stored = m_basesByRuleID.find(rule.id);
    sameTree = false;
    if (stored == m_basesByRuleID.end()) {
        return true;
    }
    const bool same = *stored->rule == rule;
    sameTree = same || stored->rule->ruleData == rule.ruleData;
    // The version kept is the newest, equal to `rule` in every field, so that it can stand for it.
    if (sameTree && !same) {
        stored->rule = std::make_shared<const AutomationRule>(rule);
    }
    return !sameTree || stored->context != context;
}

bool RuleValidationCoordinator::store(const AutomationRule& rule, quint64 context, bool sameTree,
                                      RuleValidationResult result) {
    bool changed = false;
    const auto current = m_resultsByRuleID.find(rule.id);
    if (current == m_resultsByRuleID.end()) {
        m_resultsByRuleID.insert(rule.id, std::move(result));
        changed = true;
    } else if (!current->hasSameIssues(result)) {
        *current = std::move(result);
        changed = true;
    }
    const auto stored = m_basesByRuleID.find(rule.id);
    if (sameTree && stored != m_basesByRuleID.end()) {
        stored->context = context;
    } else {
        m_basesByRuleID.insert(rule.id, Basis{context, std::make_shared<const AutomationRule>(rule)});
    }
    return changed;
}

SharedAutomationRule RuleValidationCoordinator::validatedVersion(const QUuid& ruleID) const {
    const auto stored = m_basesByRuleID.constFind(ruleID);
    return stored == m_basesByRuleID.cend() ? nullptr : stored->rule;
}

QString RuleValidationCoordinator::contextSignature() const {
    return m_permissions.signature() + QStringLiteral("|shortcut-catalog:") +
           QString::number(m_shortcuts.revision());
}

quint64 RuleValidationCoordinator::contextGeneration() {
    QString context = contextSignature();
    if (m_contextGeneration == 0 || m_availableRuleIDsChanged || context != m_context) {
        m_context = std::move(context);
        m_availableRuleIDsChanged = false;
        ++m_contextGeneration;
    }
    return m_contextGeneration;
}

RuleDraftValidator RuleValidationCoordinator::draftValidator() const {
    return m_validator.draft(firstUnsatisfiedPermission(m_permissions), m_shortcuts.cached());
}

RuleValidationResult RuleValidationCoordinator::result(const QUuid& ruleID) const {
    return m_resultsByRuleID.value(ruleID);
}

void RuleValidationCoordinator::removeValidation(const QUuid& ruleID) {
    m_basesByRuleID.remove(ruleID);
    if (m_resultsByRuleID.remove(ruleID)) {
        emit resultsChanged();
    }
}

} // namespace mivo
