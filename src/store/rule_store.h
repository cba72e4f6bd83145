#pragma once

#include "model/document/automation_rule.h"
#include "model/document/rule_enumerations.h"
#include "model/document/rule_file.h"
#include "model/document/rule_group.h"
#include "platform/async_event.h"
#include "platform/cancellation_token.h"
#include "platform/clock.h"
#include "platform/uuid_key.h"
#include "storage/rule_recovery_report.h"
#include "store/root_list_entry.h"
#include "store/rule_control_store.h"
#include "store/rule_persistence_coordinator.h"
#include "store/rule_runtime_coordinator.h"
#include "store/rule_undo_coordinator.h"
#include "store/rule_validation_coordinator.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace mivo {

class ErrorReporter;
class RuleStore;
class Settings;

/// A view's handle on one rule: reads the rule, or a placeholder once the rule or the store is
/// gone; writes go through the store's edit pipeline and are dropped once either is gone.
class RuleBinding {
public:
    RuleBinding(RuleStore* store, QUuid ruleID, const Clock& clock);

    const QUuid& ruleID() const { return m_ruleID; }
    AutomationRule get() const;
    void set(AutomationRule rule) const;

private:
    QPointer<RuleStore> m_store;
    QUuid m_ruleID;
    const Clock* m_clock;
};

/// A view's handle on the whole rule list. Writing it replaces the list as given, with no undo
/// step, and hands every rule on once the edits settle.
class RulesBinding {
public:
    explicit RulesBinding(RuleStore* store);

    std::vector<AutomationRule> get() const;
    void set(std::vector<AutomationRule> rules) const;

private:
    QPointer<RuleStore> m_store;
};

/// The one model of all rules and groups that the interface shows and edits. Every change ends
/// in the same hand-over: validation, a debounced save, the runtime; edits of a rule's content
/// are also recorded for undo and handed on together once they settle (the edit fan-out).
///
/// Main thread. `changed` follows every change of the rules, groups, selection and load state,
/// and every change the validation and undo coordinators announce; the save status is read from
/// `persistence()`; while `changed` is emitted, `changeScope()` says how far the change reaches.
/// The settings, clock and error reporter must outlive the store.
class RuleStore final : public QObject, public RuleControlStore {
    Q_OBJECT
public:
    enum class LoadState {
        loading,    ///< Before the initial load has finished.
        loaded,     ///< The stored rules are installed.
        loadFailed, ///< The rules file could not be read; see loadErrorMessage().
    };

    static inline const QString kLastSelectedRuleIDKey = QStringLiteral("lastSelectedRuleID");
    static inline const QString kDefaultStartBehaviorKey = QStringLiteral("defaultRuleStartBehavior");
    static inline const QString kDefaultNotificationBehaviorKey =
        QStringLiteral("defaultRuleNotificationBehavior");
    /// Quiet time before edited rules are handed on; longer after a change of the node
    /// structure, which the editor follows with more edits (a new node's first values).
    static constexpr std::chrono::milliseconds kEditFanoutDelay{100};
    static constexpr std::chrono::milliseconds kStructuralEditFanoutDelay{350};
    /// Sidebar positions: a renumbered list reads 100, 200, 300, ...; a new item goes 100
    /// after the last.
    static constexpr double kOrderStep = 100;
    /// How long a deletion can be undone before it becomes final and is saved.
    static constexpr std::chrono::milliseconds kDeletionUndoPeriod{3500};

    /// How far the change that `changed` announces reaches, for observers that follow one rule
    /// at a time. Without either field, anything may have changed.
    struct ChangeScope {
        /// One rule's content (title, state, behaviours, tree, metadata) or its validation
        /// result changed, and nothing else: no other rule, no group, not the selection, not the
        /// list of rules.
        std::optional<QUuid> ruleOnly;
        /// Only what the undo coordinator announces (undo and redo availability) changed.
        bool undoOnly = false;
    };

    /// A deleted rule that can still come back.
    struct PendingRuleDeletion {
        /// Ties the deletion to its commit timer.
        QUuid id;
        AutomationRule rule;
        std::size_t originalIndex = 0;
        bool wasSelected = false;
        friend bool operator==(const PendingRuleDeletion&, const PendingRuleDeletion&) = default;
    };

    /// Where a rule stood before a group deletion moved it.
    struct RulePlacement {
        QUuid ruleID;
        std::optional<QUuid> groupID;
        std::optional<double> groupOrder;
        std::optional<double> rootOrder;
        friend bool operator==(const RulePlacement&, const RulePlacement&) = default;
    };

    /// A deleted group that can still come back. It keeps only what the deletion changed, so
    /// that undoing it leaves every other change made meanwhile in place.
    struct PendingGroupDeletion {
        QUuid id;
        RuleGroup group;
        std::size_t originalIndex = 0;
        /// The rules whose group or orders the deletion changed, as they were.
        std::vector<RulePlacement> previousPlacements;
        /// The root orders of the other groups that the deletion renumbered, as they were.
        UuidHash<double> previousGroupRootOrders;
        friend bool operator==(const PendingGroupDeletion&, const PendingGroupDeletion&) = default;
    };

    /// What the final save at quit came to: the save's error, none when it succeeded.
    struct FinalSaveOutcome {
        std::exception_ptr error;
    };

    struct Coordinators {
        std::unique_ptr<RulePersistenceCoordinator> persistence;
        std::unique_ptr<RuleValidationCoordinator> validation;
        std::unique_ptr<RuleUndoCoordinator> undo;
        std::unique_ptr<RuleRuntimeCoordinator> runtime;
    };

    RuleStore(Coordinators coordinators, Settings& settings, Clock& clock, const ErrorReporter& errors,
              QObject* parent = nullptr);
    ~RuleStore() override;

    const std::vector<AutomationRule>& rules() const { return m_rules; }
    const std::vector<RuleGroup>& groups() const { return m_groups; }
    const std::optional<QUuid>& selectedRuleID() const { return m_selectedRuleID; }
    /// Stores the selection and keeps it in "lastSelectedRuleID" (removed for none).
    void setSelectedRuleID(std::optional<QUuid> ruleID);

    LoadState loadState() const { return m_loadState; }
    /// Why the initial load failed (empty otherwise).
    const QString& loadErrorMessage() const { return m_loadErrorMessage; }
    /// What the initial load did to a damaged rules file, for the user to learn.
    const std::optional<RuleRecoveryReport>& recoveryReport() const { return m_recoveryReport; }

    RulePersistenceCoordinator& persistence() const { return *m_persistence; }
    RuleValidationCoordinator& validation() const { return *m_validation; }
    RuleUndoCoordinator& undo() const { return *m_undo; }
    /// The scope of the `changed` being emitted; read it in the slot, not later.
    const ChangeScope& changeScope() const { return m_changeScope; }
    RuleRuntimeCoordinator& runtime() const { return *m_runtime; }

    /// Loads the rules file once and arms the runtime; later calls wait for that one load.
    /// Never fails: a failure is reported, leaves the store empty and keeps every save refused.
    QCoro::Task<void> performInitialLoad();
    /// Installs a document in place of the rules and groups: pending deletions dropped, the
    /// selection restored, undo histories kept for the rules still there (or all cleared), and
    /// validation updated. Saves nothing and tells the runtime nothing.
    void replaceContents(RuleFile file, bool clearUndoHistory);

    /// The behaviours given to a new rule, read from the user defaults each time.
    RuleStartBehavior defaultStartBehavior() const;
    RuleNotificationBehavior defaultNotificationBehavior() const;

    /// Hands the edited rules on after `delay`, unless another edit comes first.
    void scheduleEditFanout(Clock::Duration delay);
    /// Hands the edited rules on now: validation and the runtime, then, with `save`, a save
    /// with the status shown. Nothing pending does nothing.
    void flushPendingEditFanout(bool save);
    /// Hands every rule to the runtime with the current validation results.
    void syncRuntime();
    /// Validates every rule again once what the platform offers changed (a desktop shell with
    /// Mission Control started or ended) and the permission cache's signature says so, and hands
    /// them to the runtime. Before the initial load has installed the rules it does nothing;
    /// that load validates them as things stand.
    void revalidateForPlatformChange();

    /// The sidebar's root list in display order: rules without a group and groups, by order
    /// value, then identifier text.
    std::vector<RootListEntry> rootListEntries(const std::optional<QUuid>& excluding = std::nullopt) const;
    /// A group's rules in display order: by group order, then creation time.
    std::vector<QUuid> groupRuleIDs(const QUuid& groupID,
                                    const std::optional<QUuid>& excluding = std::nullopt) const;

    /// The first rule with the identifier.
    const AutomationRule* findRule(const QUuid& ruleID) const;
    std::optional<AutomationRule> rule(const QUuid& ruleID) const override;
    /// The title as stored, untrimmed.
    std::optional<QString> ruleTitle(const QUuid& ruleID) const;
    /// None when no rule has the identifier now.
    std::optional<RuleBinding> ruleBinding(const QUuid& ruleID);
    RulesBinding rulesBinding() { return RulesBinding(this); }
    /// A rule binding's write: recorded for undo, stamped and handed on by the edit fan-out,
    /// unless only the identifier or metadata differ, or the rule is gone.
    void updateRule(const QUuid& ruleID, AutomationRule rule);
    /// Replaces the list unchanged, with no undo step; every rule is handed on.
    void replaceRules(std::vector<AutomationRule> rules);
    void undoRuleEdit(const QUuid& ruleID);
    void redoRuleEdit(const QUuid& ruleID);

    /// A new rule ("Untitled Rule", numbered when taken) with an empty trigger and action, the
    /// default behaviours and a root order after every root item; it is selected.
    QUuid addRule();
    /// A new group ("Untitled Group", numbered when taken) after every root item.
    void addGroup();
    /// A copy of the rule with fresh identifiers, titled "<title> Copy", right after it, at the
    /// root and unordered; it is selected. None when no rule has the identifier.
    std::optional<QUuid> duplicateRule(const QUuid& ruleID);
    /// A rule from outside, copied with fresh identifiers, switched off, after every root item;
    /// a blank title becomes "Imported Rule". It is selected.
    QUuid importRule(const AutomationRule& rule);
    /// The restore points. Throws RulePersistenceCoordinatorError before a successful load.
    QCoro::Task<std::vector<RuleBackupSnapshot>> backups();
    /// Puts a restore point in place of the rules: pending edits are handed on and pending
    /// deletions committed first, then the
    /// restored document replaces the contents (every undo history dropped) and is handed to the
    /// runtime at once. Throws RuleRepositoryError for the live file or an invalid restore point, and
    /// what the restore threw.
    QCoro::Task<void> restore(RuleBackupSnapshot snapshot);
    /// The last save, at quit: hands pending edits on, commits pending deletions, saves at
    /// once and shuts the runtime
    /// down, also when the save failed. Returns the save's error, none when it succeeded.
    QCoro::Task<FinalSaveOutcome> flushPendingChanges();

    /// A trimmed, non-blank title: recorded for undo, stamped and handed on by the edit fan-out.
    /// False when blank, unchanged or no rule has the identifier.
    bool renameRule(const QUuid& ruleID, const QString& title);
    /// Switches one rule, handed on by the full edit fan-out; no stamp, no undo step.
    bool setRuleEnabled(const QUuid& ruleID, bool enabled);
    void renameGroup(const QUuid& groupID, const QString& title);
    /// Switches every rule of the group that differs; returns their identifiers in list order.
    std::vector<QUuid> setGroupRulesEnabled(const QUuid& groupID, bool enabled);

    /// Takes the rule out of the store, validation and the runtime at once; it can come back
    /// with undoRuleDeletion until the deletion is committed (after kDeletionUndoPeriod, by
    /// the next deletion, a restore or the final save). The selection moves to the rule now
    /// at its index. Any deletion pending before is committed first.
    bool deleteRule(const QUuid& ruleID);
    /// The restored rule's identifier; none when no rule deletion is pending.
    std::optional<QUuid> undoRuleDeletion();
    void commitPendingRuleDeletion();
    /// Dissolves the group: its rules take its place in the root list. Undoable like a rule
    /// deletion.
    void deleteGroup(const QUuid& groupID);
    /// Puts the group back with its rules and the root orders the deletion changed; rules
    /// added, renamed or switched meanwhile keep those changes.
    void undoGroupDeletion();
    void commitPendingGroupDeletion();
    const std::optional<PendingRuleDeletion>& pendingRuleDeletion() const { return m_pendingRuleDeletion; }
    const std::optional<PendingGroupDeletion>& pendingGroupDeletion() const { return m_pendingGroupDeletion; }

    /// Sets the root orders of root rules and groups; rules inside a group are left alone.
    /// Nothing is stamped, validated, handed on or saved: the caller chooses the values.
    void reorderRootItems(const UuidHash<double>& ruleOrders, const UuidHash<double>& groupOrders);
    /// Moves the rule to the root list, before `target` (after it with `after`), at the end
    /// when there is no target or it is not in the root list; the root list and the group
    /// left are renumbered. With `persist` the result is saved.
    void moveRuleToRoot(const QUuid& ruleID, const std::optional<QUuid>& target, bool after, bool persist);
    /// Moves the rule into the group, placed as in moveRuleToRoot among the group's rules.
    void moveRuleToGroup(const QUuid& ruleID, const QUuid& groupID, const std::optional<QUuid>& target,
                         bool after, bool persist);
    /// Puts back the placement (group, orders, stamps) of every rule and group named, as a
    /// drag found them; the rest is left alone. Nothing is saved: it undoes staged moves.
    void restoreStructure(const UuidHash<RuleMetadata>& rules, const UuidHash<RuleGroupMetadata>& groups);
    /// A debounced save of the whole document without the status shown (staged moves).
    void scheduleSave();
    /// Renumbers the root list 100, 200, ... in the given order.
    void applyRootOrder(const std::vector<RootListEntry>& entries);
    /// Puts the rules in the group, renumbered 100, 200, ... in the given order and stamped.
    void applyGroupOrder(const QUuid& groupID, const std::vector<QUuid>& ruleIDs);
    /// Removes the group; its rules take its place in the root list, in their group order,
    /// and the root list is renumbered.
    void dissolveGroup(const QUuid& groupID);

    /// Rule control's switch: stamped, validated, saved at once and handed to the runtime,
    /// with no undo step. A failed save puts back the state and stamp this call set, unless the
    /// rule changed meanwhile, and is rethrown.
    QCoro::Task<bool> enableRuleFromControl(QUuid ruleID, bool enabled) override;

    /// The tree of a new rule: an empty "When" trigger with an empty "Do" action, fresh
    /// identifiers.
    static RuleNode emptyRuleTree();
    /// The rule a binding reads once its rule is gone: "Rule" with an empty "When" trigger and
    /// an empty "Do" action, fresh identifiers and timestamps.
    static AutomationRule placeholderRule(const QUuid& ruleID, const Clock& clock);

signals:
    void changed();

private:
    QCoro::Task<void> loadInitialRules();
    void reportInitialLoadFailure(const std::exception_ptr& error) const;
    RuleFile currentFile() const;
    std::optional<std::size_t> indexOf(const QUuid& ruleID) const;
    void storeRuleEdit(AutomationRule rule, std::size_t index, bool structureChanged);
    /// Emits `changed` under `scope`; the scope before it holds again afterwards.
    void emitChanged(ChangeScope scope);
    void applyHistoryStep(const QUuid& ruleID, bool backwards);
    void persistSelectedRuleID();
    std::optional<QUuid> storedSelectedRuleID() const;
    std::optional<QUuid> firstRuleIDInSidebarOrder() const;
    QCoro::Task<void> runEditFanoutLater(Clock::Duration delay, CancellationToken token);
    /// After a structural change: validation, a debounced save without the status shown and,
    /// unless left out, the runtime.
    void handOverStructuralChange(bool tellsRuntime = true);
    QString uniqueRuleTitle() const;
    QString uniqueGroupTitle() const;
    double nextRootOrder() const;
    /// Created and updated now, last at the top level.
    RuleMetadata newRootMetadata() const;
    /// Adds the rule at the end, selects it and hands the change over.
    QUuid appendSelectedRule(AutomationRule rule);
    void schedulePendingRuleDeletionCommit();
    void schedulePendingGroupDeletionCommit();
    QCoro::Task<void> commitDeletionLater(bool ofGroup, QUuid deletionID, CancellationToken token);
    /// Ends both commit timers and forgets both pending deletions without committing them.
    void dropPendingDeletions();

    std::unique_ptr<RulePersistenceCoordinator> m_persistence;
    std::unique_ptr<RuleValidationCoordinator> m_validation;
    std::unique_ptr<RuleUndoCoordinator> m_undo;
    std::unique_ptr<RuleRuntimeCoordinator> m_runtime;
    Settings& m_settings;
    Clock& m_clock;
    const ErrorReporter& m_errors;

    std::vector<AutomationRule> m_rules;
    /// Where `indexOf` found a rule last: most look-ups ask for the rule being edited.
    mutable std::size_t m_lastFoundIndex = 0;
    std::vector<RuleGroup> m_groups;
    std::optional<QUuid> m_selectedRuleID;
    LoadState m_loadState = LoadState::loading;
    QString m_loadErrorMessage;
    std::optional<RuleRecoveryReport> m_recoveryReport;

    std::unique_ptr<CancellationSource> m_pendingEditFanout;
    UuidSet m_pendingEditedRuleIDs;
    ChangeScope m_changeScope;
    // The rule the edit fan-out validates alone, for the scope of the results it announces.
    std::optional<QUuid> m_validatingRuleOnly;
    bool m_requiresFullEditFanout = false;
    std::optional<PendingRuleDeletion> m_pendingRuleDeletion;
    std::optional<PendingGroupDeletion> m_pendingGroupDeletion;
    std::unique_ptr<CancellationSource> m_pendingRuleDeletionTask;
    std::unique_ptr<CancellationSource> m_pendingGroupDeletionTask;
    bool m_initialLoadStarted = false;
    AsyncEvent m_initialLoadFinished;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mivo
