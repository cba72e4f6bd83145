#pragma once

#include "model/catalog/rule_component_catalog.h"
#include "model/document/rule_enumerations.h"
#include "model/presentation/rule_available_variable.h"
#include "model/validation/rule_self_triggering.h"
#include "model/validation/rule_validation_result.h"
#include "platform/uuid_key.h"
#include "shared/rule_shortcut_catalog_snapshot.h"
#include "shared/rule_system_permission_requirement.h"

#include <QList>
#include <QSet>
#include <QUuid>
#include <functional>
#include <optional>
#include <vector>

namespace mivo {

struct AutomationRule;
struct RuleConditionExpression;
struct RuleNode;
struct RuleParameterDefinition;
struct RuleTextComposition;
struct RuleVariableScope;
class RuleSystemPermissionCache;

/// Which of the requirements a component still lacks, if any. An empty operation counts as one
/// that finds nothing missing.
using RuleUnsatisfiedPermission =
    std::function<std::optional<RuleSystemPermissionState>(const QList<RuleSystemPermissionRequirement>&)>;

/// The permission operation of the runtime and the engine assembly: the first requirement the
/// cache holds as not determined, denied or unsupported. The cache must outlive the operation.
RuleUnsatisfiedPermission firstUnsatisfiedPermission(RuleSystemPermissionCache& cache);

/// Checks one rule as a whole. An immutable value; validating never changes it, never fails
/// and touches nothing outside the rule but the permission operation, so it runs on any thread.
class RuleDraftValidator final {
public:
    /// `shortcuts` is the list of the user's Shortcuts the Shortcut parameters are checked
    /// against; while it is not read (the default), every Shortcut name passes.
    RuleDraftValidator(RuleComponentCatalog catalog, RuleUnsatisfiedPermission unsatisfiedPermission,
                       RuleShortcutCatalogSnapshot shortcuts = {});

    const RuleComponentCatalog& catalog() const { return m_catalog; }
    const RuleUnsatisfiedPermission& unsatisfiedPermission() const { return m_unsatisfiedPermission; }
    const RuleShortcutCatalogSnapshot& shortcuts() const { return m_shortcuts; }

    /// The issues in a fixed order: positions and the tree walk, the missing action, the
    /// keyboard and text loops, and, only with `knownRuleIDs`, the targets of rule-control
    /// actions. Every step runs whatever the earlier ones found.
    RuleValidationResult validate(const AutomationRule& rule,
                                  const std::optional<UuidSet>& knownRuleIDs = std::nullopt) const;
    /// `validate` of each rule, in the order given. Many rules are cut into runs spread over the
    /// global thread pool (forEachRunInParallel), with the calling thread taking its share; the
    /// call returns when all are done.
    std::vector<RuleValidationResult>
    validateEach(const std::vector<const AutomationRule*>& rules,
                 const std::optional<UuidSet>& knownRuleIDs = std::nullopt) const;

    /// The root must be a trigger; then the walk of the whole tree.
    void validateNodePositions(const RuleNode& root, std::vector<RuleValidationIssue>& issues) const;
    /// Empty nodes, the first problem of each instance and misplaced children, in pre-order. An
    /// empty node's children are not walked.
    void validateNode(const RuleNode& node, const RuleNode& root,
                      std::vector<RuleValidationIssue>& issues) const;

    /// The first problem of one component instance held by a node of `nodeKind`, as what the
    /// user must do, or none when it is complete and usable. `root` is the rule's root node (or
    /// none); `scope` is a scope the caller already holds for the instance; without one, a
    /// scope is computed only when a value refers to a variable. The rule validator passes no
    /// scope; the canvas and the node editor pass theirs (and `firstUnsatisfiedPermission`),
    /// which also enables the checks of custom variable names.
    static std::optional<QString> validateInstance(const RuleComponentInstance& instance,
                                                   RuleNodeKind nodeKind, const RuleComponentCatalog& catalog,
                                                   const RuleNode* root,
                                                   const std::optional<RuleVariableScope>& scope,
                                                   const RuleUnsatisfiedPermission& unsatisfiedPermission,
                                                   const RuleShortcutCatalogSnapshot& shortcuts = {});
    /// The scope an instance's variable references are looked up in when the caller holds
    /// none: none when no value refers to a variable (the tree is then not searched at all),
    /// the common variables alone without a root, else the scope at the instance's place in the
    /// rule (an empty one when the instance is not found in a node of `nodeKind`).
    static std::optional<RuleVariableScope> instanceScope(const RuleComponentInstance& instance,
                                                          RuleNodeKind nodeKind,
                                                          const RuleComponentDefinition& definition,
                                                          const RuleComponentCatalog& catalog,
                                                          const RuleNode* root);
    /// A condition instance: a readable condition on a variable that can be found (in the
    /// rule under `root`, or among the common variables without a root), then its options.
    static std::optional<QString> validateCondition(const RuleComponentInstance& instance,
                                                    const RuleComponentCatalog& catalog, const RuleNode* root,
                                                    const RuleUnsatisfiedPermission& unsatisfiedPermission);
    /// The second half of a condition check, for a variable already found: its permissions,
    /// then the operator and the operand.
    static std::optional<QString>
    validateConditionOptions(const RuleComponentInstance& instance, const RuleConditionExpression& condition,
                             const RuleAvailableVariable& variable,
                             const RuleUnsatisfiedPermission& unsatisfiedPermission);
    /// Variables of a text composition that are gone or cannot be turned into text. The
    /// composition is `composition`, else the one stored under the parameter. Outside string
    /// compositions each reference is tested once per `seen` set, which this extends.
    static std::optional<QString> compositionReferenceMessage(
        const RuleComponentInstance& instance, const RuleParameterDefinition& parameter,
        const std::optional<RuleTextComposition>& composition, const std::optional<RuleVariableScope>& scope,
        QSet<RuleVariableReference>& seen);
    /// Keyboard, paste and insert-text actions that would fire the rule's own hotkey or typed
    /// text again, and inserted texts that are too long. Only the root's triggers count.
    static void validateSelfTriggering(const RuleNode& root, std::vector<RuleValidationIssue>& issues);
    static void validateKeyboardAndTextActions(const RuleNode& node,
                                               const QSet<RuleKeyboardShortcutSignature>& signatures,
                                               const std::vector<RuleTypedTextTarget>& targets,
                                               std::vector<RuleValidationIssue>& issues);
    /// Stop, enable and disable-rule actions must name a rule in `knownRuleIDs`.
    static void validateRuleControlTargets(const RuleNode& node, const UuidSet& knownRuleIDs,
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
    RuleShortcutCatalogSnapshot m_shortcuts;
};

/// A title as a phrase inside a sentence: words lower-cased but for acronyms and names
/// ("Window Title" reads "window title", "URL" stays "URL").
QString parameterTitlePhrase(const QString& title);
QString acronymSpelling(const QString& word);

/// What the validation coordinator keeps: the catalogue, from which it makes a draft validator
/// with the permission operation of the moment for every validation.
struct RuleValidator {
    RuleComponentCatalog catalog;

    RuleDraftValidator draft(RuleUnsatisfiedPermission unsatisfiedPermission,
                             RuleShortcutCatalogSnapshot shortcuts = {}) const {
        return RuleDraftValidator(catalog, std::move(unsatisfiedPermission), std::move(shortcuts));
    }
};

} // namespace mivo
