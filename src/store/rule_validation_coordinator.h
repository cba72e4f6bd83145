#pragma once

#include "model/document/automation_rule.h"
#include "model/validation/rule_draft_validator.h"
#include "model/validation/rule_validation_result.h"
#include "platform/uuid_key.h"
#include "store/rule_store_runtime.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <vector>

namespace mivo {

class RuleShortcutCatalog;
class RuleSystemPermissionCache;

/// The current validation result of every rule. A rule is validated again only when what its
/// result depends on changed: its node tree, the set of rule identifiers, a permission state or
/// the Shortcuts list. A new result whose issues equal the stored ones is not published.
///
/// Main thread. `resultsChanged` follows every change of the results. The permission cache and
/// the Shortcuts list must outlive the coordinator.
class RuleValidationCoordinator final : public QObject {
    Q_OBJECT
public:
    RuleValidationCoordinator(RuleValidator validator, RuleSystemPermissionCache& permissions,
                              const RuleShortcutCatalog& shortcuts, QObject* parent = nullptr);

    /// Validates `rules` as the whole rule list: drops the results of rules that are gone,
    /// then validates each rule whose tree or shared state changed.
    void update(const std::vector<AutomationRule>& rules);
    /// Validates one rule against the rule identifiers of the last `update`.
    void validate(const AutomationRule& rule);
    /// The stored result, or one without issues.
    RuleValidationResult result(const QUuid& ruleID) const;
    void removeValidation(const QUuid& ruleID);
    const UuidHash<RuleValidationResult>& resultsByRuleID() const { return m_resultsByRuleID; }
    /// The version of the rule that the last `update` or `validate` was given, shared, or none;
    /// the runtime's coordinator hands this version on when the rule still equals it instead of
    /// copying the rule again.
    SharedAutomationRule validatedVersion(const QUuid& ruleID) const;
    /// The validator's catalogue is the one the store completes copied rules with.
    const RuleValidator& validator() const { return m_validator; }

signals:
    void resultsChanged();

private:
    /// What a result was computed under: the generation of the state shared by all rules
    /// (permissions, Shortcuts generation, rule identifiers) and the rule's tree, held by the
    /// last version of the rule seen, which has the same tree.
    struct Basis {
        quint64 context = 0;
        SharedAutomationRule rule;
    };

    /// The signature of the permission states and the Shortcuts revision.
    QString contextSignature() const;
    /// The generation of the shared state now: a new one whenever its signature or the rule
    /// identifiers changed.
    quint64 contextGeneration();
    RuleDraftValidator draftValidator() const;
    /// True when `rule` must be validated under `context`: its tree or the context changed since
    /// its last result. `sameTree` tells whether a result under its tree is kept; such a rule has
    /// its kept version replaced by it.
    bool isDue(const AutomationRule& rule, quint64 context, bool& sameTree);
    /// Keeps a new result of `rule` under `context`; true when the published results changed.
    bool store(const AutomationRule& rule, quint64 context, bool sameTree, RuleValidationResult result);

    RuleValidator m_validator;
    RuleSystemPermissionCache& m_permissions;
    const RuleShortcutCatalog& m_shortcuts;
    UuidHash<RuleValidationResult> m_resultsByRuleID;
    UuidHash<Basis> m_basesByRuleID;
    QString m_context;
    quint64 m_contextGeneration = 0;
    UuidSet m_availableRuleIDs;
    /// Whether `update` changed m_availableRuleIDs since the last generation: compared there,
    /// once, not in the signature every validation of one rule reads.
    bool m_availableRuleIDsChanged = false;
};

} // namespace mivo
