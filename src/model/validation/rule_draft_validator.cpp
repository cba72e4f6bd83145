#include "model/validation/rule_draft_validator.h"

#include "model/catalog/action_keys.h"
#include "model/catalog/trigger_keys.h"
#include "model/document/automation_rule.h"
#include "model/json/json_coding.h"
#include "model/json/parallel_runs.h"
#include "model/presentation/rule_variable_scope.h"
#include "shared/rule_system_permission_cache.h"

#include <algorithm>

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

const RuleComponentValue* valueOf(const RuleComponentInstance& instance, const QString& parameterID) {
    const auto& values = instance.configuration.values;
    const auto entry = values.find(parameterID);
    return entry == values.end() ? nullptr : &entry->second;
}

const QString kTextLoopMessage =
    QStringLiteral("Change the text input so it doesn’t trigger this Rule again.");

// Bounds of what an insert-text action may put in at once.
constexpr size_t kMaximumInsertedFragments = 100;
constexpr qsizetype kMaximumInsertedTextLength = 16384;

bool isRuleControlKey(const RuleComponentKey& key) {
    static const QSet<QString> keys{
        ActionKeys::controlStopRule,
        ActionKeys::controlEnableRule,
        ActionKeys::controlDisableRule,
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
                                       RuleUnsatisfiedPermission unsatisfiedPermission,
                                       RuleShortcutCatalogSnapshot shortcuts)
    : m_catalog(std::move(catalog))
    , m_unsatisfiedPermission(std::move(unsatisfiedPermission))
    , m_shortcuts(std::move(shortcuts)) {}

RuleValidationResult RuleDraftValidator::validate(const AutomationRule& rule,
                                                  const std::optional<UuidSet>& knownRuleIDs) const {
    const RuleNode& root = rule.ruleData;
    std::vector<RuleValidationIssue> issues;
    validateNodePositions(root, issues);
    if (!root.containsKind(RuleNodeKind::action)) {
        issues.push_back(
            RuleValidationIssue::error(std::nullopt, std::nullopt, QStringLiteral("Add an action.")));
    }
    validateSelfTriggering(root, issues);
    if (knownRuleIDs) {
        validateRuleControlTargets(root, *knownRuleIDs, issues);
    }
    return {std::move(issues)};
}

std::vector<RuleValidationResult>
RuleDraftValidator::validateEach(const std::vector<const AutomationRule*>& rules,
                                 const std::optional<UuidSet>& knownRuleIDs) const {
    // Whole runs of rules, each at least this long (below it the hand-over to a helper costs
    // more than it saves), not one rule at a time from a shared queue, on which QtConcurrent's map
    // spent more CPU on its threads waking and waiting for each other than on the rules.
    constexpr std::size_t kLeastRulesPerRun = 64;
    std::vector<RuleValidationResult> results(rules.size());
    const int runs = parallelRunCount(int(rules.size() / kLeastRulesPerRun));
    forEachRunInParallel(runs, [&](int run) {
        const std::size_t end = rules.size() * std::size_t(run + 1) / std::size_t(runs);
        for (std::size_t index = rules.size() * std::size_t(run) / std::size_t(runs); index < end; ++index) {
            results[index] = validate(*rules[index], knownRuleIDs);
        }
    });
    return results;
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
    for (const RuleComponentInstance& instance : node.instances) {
        if (std::optional<QString> message = validateInstance(
                instance, node.kind, m_catalog, &root, std::nullopt, m_unsatisfiedPermission, m_shortcuts)) {
            issues.push_back(RuleValidationIssue::error(instance.key, node.id, std::move(*message)));
        }
    }
    for (const RuleNode& child : node.children) {
        if (!isAllowedChild(node.kind, child.kind)) {
            issues.push_back(RuleValidationIssue::error(
                std::nullopt, child.id, QStringLiteral("Move this node to a valid position.")));
        }
        validateNode(child, root, issues);
    }
}

void RuleDraftValidator::validateSelfTriggering(const RuleNode& root,
                                                std::vector<RuleValidationIssue>& issues) {
    QSet<RuleKeyboardShortcutSignature> signatures;
    std::vector<RuleTypedTextTarget> targets;
    for (const RuleComponentInstance& instance : root.instances) {
        if (instance.key.rawValue() == TriggerKeys::inputHotKeyPressed) {
            const RuleComponentValue* key = valueOf(instance, QStringLiteral("key"));
            if (key != nullptr && key->asString() != nullptr) {
                const std::optional<RuleHotkey> hotkey = RuleHotkey::fromText(*key->asString(), true);
                if (hotkey && hotkey->keyCode <= 0xFFFF) {
                    signatures.insert({static_cast<quint16>(hotkey->keyCode), hotkey->modifiers});
                }
            }
        }
        if (std::optional<RuleTypedTextTarget> target = RuleTypedTextTarget::fromTriggerInstance(instance)) {
            targets.push_back(std::move(*target));
        }
    }
    validateKeyboardAndTextActions(root, signatures, targets, issues);
}

void RuleDraftValidator::validateKeyboardAndTextActions(const RuleNode& node,
                                                        const QSet<RuleKeyboardShortcutSignature>& signatures,
                                                        const std::vector<RuleTypedTextTarget>& targets,
                                                        std::vector<RuleValidationIssue>& issues) {
    const auto producesTarget = [&](const auto& produces) {
        return std::any_of(targets.begin(), targets.end(), produces);
    };
    for (const RuleComponentInstance& instance : node.instances) {
        if (instance.key.rawValue() != ActionKeys::systemTypeTextOrPressKeys) {
            continue;
        }
        const RuleComponentValue* inputs = valueOf(instance, QStringLiteral("inputs"));
        const QList<RuleKeyboardInputItem> items =
            inputs == nullptr ? QList<RuleKeyboardInputItem>()
                              : RuleKeyboardInputSequence::fromComponentValue(*inputs);
        const bool pressesTrigger =
            std::any_of(items.begin(), items.end(), [&](const RuleKeyboardInputItem& item) {
                return item.source == RuleKeyboardInputSource::key && item.keystroke &&
                       signatures.contains({item.keystroke->keyCode(), item.keystroke->modifiers()});
            });
        if (pressesTrigger) {
            issues.push_back(RuleValidationIssue::error(
                instance.key, node.id,
                QStringLiteral("Change the keyboard input so it doesn’t trigger this Rule again.")));
        }
        if (producesTarget(
                [&](const RuleTypedTextTarget& target) { return target.isProducedByKeyboardInput(items); })) {
            issues.push_back(RuleValidationIssue::error(instance.key, node.id, kTextLoopMessage));
        }
    }
    for (const RuleComponentInstance& instance : node.instances) {
        if (instance.key.rawValue() == ActionKeys::clipboardPaste &&
            signatures.contains(RuleKeyboardShortcutSignature::paste())) {
            issues.push_back(RuleValidationIssue::error(
                instance.key, node.id,
                QStringLiteral(
                    "Change the paste action or shortcut so it doesn’t trigger this Rule again.")));
        }
    }
    for (const RuleComponentInstance& instance : node.instances) {
        if (instance.key.rawValue() != ActionKeys::textInsert) {
            continue;
        }
        const RuleComponentValue* content = valueOf(instance, QStringLiteral("content"));
        const std::vector<RuleTextFragment> fragments =
            content == nullptr ? std::vector<RuleTextFragment>()
                               : RuleTextComposition::fromComponentValue(*content).fragments;
        bool tooLong = fragments.size() > kMaximumInsertedFragments;
        qsizetype length = 0;
        for (const RuleTextFragment& fragment : fragments) {
            if (tooLong) {
                break;
            }
            if (fragment.source == RuleTextFragmentSource::customText) {
                length += fragment.customText.size();
                tooLong = length > kMaximumInsertedTextLength;
            }
        }
        if (tooLong) {
            issues.push_back(
                RuleValidationIssue::error(instance.key, node.id, QStringLiteral("Shorten the text input.")));
        }
        if (producesTarget([&](const RuleTypedTextTarget& target) {
                return target.isProducedByComposition(fragments);
            })) {
            issues.push_back(RuleValidationIssue::error(instance.key, node.id, kTextLoopMessage));
        }
    }
    for (const RuleNode& child : node.children) {
        validateKeyboardAndTextActions(child, signatures, targets, issues);
    }
}

void RuleDraftValidator::validateRuleControlTargets(const RuleNode& node, const UuidSet& knownRuleIDs,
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
