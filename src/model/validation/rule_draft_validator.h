#pragma once

#include "model/catalog/rule_component_catalog.h"
#include "model/validation/rule_self_triggering.h"
#include "model/validation/rule_validation_result.h"
#include "shared/rule_system_permission_requirement.h"

#include <QList>
#include <QSet>
#include <QUuid>
#include <functional>
#include <optional>
#include <vector>

namespace mivo {

struct AutomationRule;
struct RuleNode;
struct RuleParameterDefinition;
struct RuleShortcutCatalogSnapshot;
struct RuleVariableScope;
class RuleSystemPermissionCache;

/// Which of the requirements a component still lacks, if any.
using RuleUnsatisfiedPermission =
    std::function<std::optional<RuleSystemPermissionState>(const QList<RuleSystemPermissionRequirement>&)>;

/// The permission operation of the runtime and the engine assembly: the first requirement the
/// cache holds as not determined, denied or unsupported. The cache must outlive the operation.
RuleUnsatisfiedPermission firstUnsatisfiedPermission(RuleSystemPermissionCache& cache);

/// Checks one rule as a whole. An immutable value; validating never changes it, never fails
/// and touches nothing outside the rule but the permission operation, so it runs on any thread.
class RuleDraftValidator final {
public:
    RuleDraftValidator(RuleComponentCatalog catalog, RuleUnsatisfiedPermission unsatisfiedPermission);

    const RuleComponentCatalog& catalog() const { return m_catalog; }
    const RuleUnsatisfiedPermission& unsatisfiedPermission() const { return m_unsatisfiedPermission; }

    /// The issues in a fixed order: positions and the tree walk, the missing action, the
    /// keyboard and text loops, and, only with `knownRuleIDs`, the targets of rule-control
    /// actions. Every step runs whatever the earlier ones found.
    RuleValidationResult validate(const AutomationRule& rule,
                                  const std::optional<QSet<QUuid>>& knownRuleIDs = std::nullopt) const;

    /// The root must be a trigger; then the walk of the whole tree.
    void validateNodePositions(const RuleNode& root, std::vector<RuleValidationIssue>& issues) const;
    /// Empty nodes, the instances of each node and misplaced children, in pre-order. An empty
    /// node's children are not walked.
    void validateNode(const RuleNode& node, const RuleNode& root,
                      std::vector<RuleValidationIssue>& issues) const;
    /// Keyboard, paste and insert-text actions that would fire the rule's own hotkey or typed
    /// text again, and inserted texts that are too long. Only the root's triggers count.
    static void validateSelfTriggering(const RuleNode& root, std::vector<RuleValidationIssue>& issues);
    static void validateKeyboardAndTextActions(const RuleNode& node,
                                               const QSet<RuleKeyboardShortcutSignature>& signatures,
                                               const std::vector<RuleTypedTextTarget>& targets,
                                               std::vector<RuleValidationIssue>& issues);
    /// Stop, enable and disable-rule actions must name a rule in `knownRuleIDs`.
    static void validateRuleControlTargets(const RuleNode& node, const QSet<QUuid>& knownRuleIDs,
                                           std::vector<RuleValidationIssue>& issues);

    /// The first problem of the values of `parameters`, walked in order: list counts, missing
    /// or unconfigured values, Shortcuts that are gone and window variables that cannot be a
    /// target. `scope` and `componentKey` are none for condition parameters; `shortcuts` is the
    /// Shortcuts list as last read.
    static std::optional<QString> validateParameterValues(const RuleComponentValue::Dictionary& values,
                                                          const QList<RuleParameterDefinition>& parameters,
                                                          const std::optional<RuleVariableScope>& scope,
                                                          const std::optional<RuleComponentKey>& componentKey,
                                                          const RuleShortcutCatalogSnapshot& shortcuts);
    /// A precise message for a value that is not configured: script files, unsupported region
    /// modes.
    static std::optional<QString> specificMissingValueMessage(const RuleParameterDefinition& parameter,
                                                              const RuleComponentValue::Dictionary& values);
    /// What to do about a missing value, chosen by the parameter's editor.
    static QString missingValueMessage(const RuleParameterDefinition& parameter);
    static QString chooseOptionMessage(const RuleParameterDefinition& parameter);
    static QString enterValueMessage(const RuleParameterDefinition& parameter, const QString& defaultText);
    static std::optional<QString> shortcutAvailabilityMessage(const RuleParameterDefinition& parameter,
                                                              const RuleComponentValue::Dictionary& values,
                                                              const RuleShortcutCatalogSnapshot& shortcuts);

private:
    RuleComponentCatalog m_catalog;
    RuleUnsatisfiedPermission m_unsatisfiedPermission;
};

/// A title as a phrase inside a sentence: words lower-cased but for acronyms and names
/// ("Window Title" reads "window title", "URL" stays "URL").
QString parameterTitlePhrase(const QString& title);
QString acronymSpelling(const QString& word);

/// What the validation coordinator keeps: the catalogue, from which it makes a draft validator
/// with the permission operation of the moment for every validation.
struct RuleValidator {
    RuleComponentCatalog catalog;

    RuleDraftValidator draft(RuleUnsatisfiedPermission unsatisfiedPermission) const {
        return RuleDraftValidator(catalog, std::move(unsatisfiedPermission));
    }
};

} // namespace mivo
