#include "model/validation/rule_draft_validator.h"

#include "model/document/automation_rule.h"
#include "model/json/json_coding.h"
#include "shared/rule_system_permission_cache.h"

namespace mivo {

namespace {

bool isAllowedChild(RuleNodeKind parent, RuleNodeKind child) {
    switch (parent) {
    case RuleNodeKind::trigger:
    case RuleNodeKind::condition:
    case RuleNodeKind::action:
        // A trigger only ever starts a rule; it never follows another node.
        return child == RuleNodeKind::condition || child == RuleNodeKind::action;
    }
    return false;
}

QString emptyNodeMessage(RuleNodeKind kind) {
    switch (kind) {
    case RuleNodeKind::trigger:
        return QStringLiteral("Add a trigger.");
    case RuleNodeKind::condition:
        return QStringLiteral("Add a condition.");
    case RuleNodeKind::action:
        return QStringLiteral("Add an action.");
    }
    return QStringLiteral("Add an action.");
}

bool isRuleControlKey(const RuleComponentKey& key) {
    static const QSet<QString> keys{
        QStringLiteral("action.control.stop-rule"),
        QStringLiteral("action.control.enable-rule"),
        QStringLiteral("action.control.disable-rule"),
    };
    return keys.contains(key.rawValue());
}

} // namespace

RuleUnsatisfiedPermission firstUnsatisfiedPermission(RuleSystemPermissionCache& cache) {
    return [&cache](const QList<RuleSystemPermissionRequirement>& requirements)
               -> std::optional<RuleSystemPermissionState> {
        const QList<RuleSystemPermissionState> unsatisfied = cache.unsatisfied(requirements);
        if (unsatisfied.isEmpty()) {
            return std::nullopt;
        }
        return unsatisfied.first();
    };
}

RuleDraftValidator::RuleDraftValidator(RuleComponentCatalog catalog,
                                       RuleUnsatisfiedPermission unsatisfiedPermission)
    : m_catalog(std::move(catalog))
    , m_unsatisfiedPermission(std::move(unsatisfiedPermission)) {}

RuleValidationResult RuleDraftValidator::validate(const AutomationRule& rule,
                                                  const std::optional<QSet<QUuid>>& knownRuleIDs) const {
    const RuleNode& root = rule.ruleData;
    std::vector<RuleValidationIssue> issues;
    validateNodePositions(root, issues);
    if (!root.containsKind(RuleNodeKind::action)) {
        issues.push_back(
            RuleValidationIssue::error(std::nullopt, std::nullopt, QStringLiteral("Add an action.")));
    }
    if (knownRuleIDs) {
        validateRuleControlTargets(root, *knownRuleIDs, issues);
    }
    return {std::move(issues)};
}

void RuleDraftValidator::validateNodePositions(const RuleNode& root,
                                               std::vector<RuleValidationIssue>& issues) const {
    if (root.kind != RuleNodeKind::trigger) {
        issues.push_back(RuleValidationIssue::error(
            std::nullopt, root.id, QStringLiteral("Move a trigger node to the start of the Rule.")));
    }
    validateNode(root, root, issues);
}

void RuleDraftValidator::validateNode(const RuleNode& node, const RuleNode& root,
                                      std::vector<RuleValidationIssue>& issues) const {
    if (node.instances.empty()) {
        issues.push_back(RuleValidationIssue::error(std::nullopt, node.id, emptyNodeMessage(node.kind)));
        return;
    }
    for (const RuleNode& child : node.children) {
        if (!isAllowedChild(node.kind, child.kind)) {
            issues.push_back(RuleValidationIssue::error(
                std::nullopt, child.id, QStringLiteral("Move this node to a valid position.")));
        }
        validateNode(child, root, issues);
    }
}

void RuleDraftValidator::validateRuleControlTargets(const RuleNode& node, const QSet<QUuid>& knownRuleIDs,
                                                    std::vector<RuleValidationIssue>& issues) {
    for (const RuleComponentInstance& instance : node.instances) {
        if (!isRuleControlKey(instance.key)) {
            continue;
        }
        const auto& values = instance.configuration.values;
        const auto entry = values.find(QStringLiteral("targetRuleID"));
        if (entry == values.end() || entry->second.asString() == nullptr) {
            continue;
        }
        const std::optional<QUuid> target = uuidFromText(*entry->second.asString());
        if (!target) {
            issues.push_back(
                RuleValidationIssue::error(instance.key, node.id, QStringLiteral("Choose a valid Rule.")));
        } else if (!knownRuleIDs.contains(*target)) {
            issues.push_back(RuleValidationIssue::error(
                instance.key, node.id,
                QStringLiteral("The selected Rule no longer exists. Choose another Rule.")));
        }
    }
    for (const RuleNode& child : node.children) {
        validateRuleControlTargets(child, knownRuleIDs, issues);
    }
}

} // namespace mivo
