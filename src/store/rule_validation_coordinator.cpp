#include "store/rule_validation_coordinator.h"

#include "model/document/rule_change_signature.h"
#include "model/json/json_coding.h"
#include "shared/rule_shortcut_catalog_snapshot.h"
#include "shared/rule_system_permission_cache.h"

#include <QStringList>

namespace mivo {

namespace {

template <typename T> void removeRulesNotIn(QHash<QUuid, T>& entries, const QSet<QUuid>& kept) {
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
    QSet<QUuid> available;
    available.reserve(qsizetype(rules.size()));
    QStringList idTexts;
    idTexts.reserve(qsizetype(rules.size()));
    for (const AutomationRule& rule : rules) {
        if (!available.contains(rule.id)) {
            available.insert(rule.id);
            idTexts.append(uuidText(rule.id));
        }
    }
    idTexts.sort();
    m_availableRuleIDs = std::move(available);
    m_availableRuleIDsText = idTexts.join(u',');

    const auto resultCount = m_resultsByRuleID.size();
    removeRulesNotIn(m_resultsByRuleID, m_availableRuleIDs);
    removeRulesNotIn(m_signaturesByRuleID, m_availableRuleIDs);
    bool changed = m_resultsByRuleID.size() < resultCount;

    const QString context = contextSignature();
    const RuleDraftValidator validator = draftValidator();
    for (const AutomationRule& rule : rules) {
        changed = validate(rule, context, validator) || changed;
    }
    if (changed) {
        emit resultsChanged();
    }
}

void RuleValidationCoordinator::validate(const AutomationRule& rule) {
    if (validate(rule, contextSignature(), draftValidator())) {
        emit resultsChanged();
    }
}

bool RuleValidationCoordinator::validate(const AutomationRule& rule, const QString& context,
                                         const RuleDraftValidator& validator) {
    Signature signature{context, signatureDigest(uuidText(rule.id) + u'|' + mivo::signature(rule.ruleData))};
    const auto stored = m_signaturesByRuleID.constFind(rule.id);
    if (stored != m_signaturesByRuleID.cend() && *stored == signature) {
        return false;
    }
    RuleValidationResult result = validator.validate(rule, m_availableRuleIDs);
    bool changed = false;
    const auto current = m_resultsByRuleID.find(rule.id);
    if (current == m_resultsByRuleID.end()) {
        m_resultsByRuleID.insert(rule.id, std::move(result));
        changed = true;
    } else if (!current->hasSameIssues(result)) {
        *current = std::move(result);
        changed = true;
    }
    m_signaturesByRuleID.insert(rule.id, std::move(signature));
    return changed;
}

QString RuleValidationCoordinator::contextSignature() const {
    return m_permissions.signature() + QStringLiteral("|shortcut-catalog:") +
           QString::number(m_shortcuts.revision()) + u'|' + m_availableRuleIDsText;
}

RuleDraftValidator RuleValidationCoordinator::draftValidator() const {
    return m_validator.draft(firstUnsatisfiedPermission(m_permissions), m_shortcuts.cached());
}

RuleValidationResult RuleValidationCoordinator::result(const QUuid& ruleID) const {
    return m_resultsByRuleID.value(ruleID);
}

void RuleValidationCoordinator::removeValidation(const QUuid& ruleID) {
    m_signaturesByRuleID.remove(ruleID);
    if (m_resultsByRuleID.remove(ruleID)) {
        emit resultsChanged();
    }
}

} // namespace mivo
