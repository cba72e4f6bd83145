#pragma once

#include "model/document/automation_rule.h"
#include "model/validation/rule_validation_result.h"
#include "platform/cancellation_token.h"
#include "platform/clock.h"
#include "platform/uuid_key.h"
#include "store/rule_store_runtime.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>
#include <memory>
#include <qcoro/qcorotask.h>
#include <vector>

namespace mivo {

class NotificationHub;
class RuleSystemPermissionCache;
class RuleValidationCoordinator;

/// Hands the store's rules to the rule runtime as one `RuleHandOver` and says what it knows of
/// them: the whole list with the store's validity of it or, after single-rule edits of the same
/// rules in the same order, the edited rules alone with theirs. The runtime judges from that,
/// against the rules it holds, what the arming must do. A hand-over is left out when the rules,
/// their validity and the permission states are those of the last one. One hand-over runs at a
/// time: each cancels the pending one. A failed hand-over or reload is followed by whole lists
/// tried again every `reloadRetryDelay` until one succeeds, is superseded or the runtime is
/// stopping. A change of a permission state reloads the runtime's own rules and posts
/// "runtimePermissionStateDidChange".
///
/// Main thread. The runtime, the permission cache, the hub and the clock must outlive the
/// coordinator; its tasks end with it.
class RuleRuntimeCoordinator final : public QObject {
    Q_OBJECT
public:
    static inline const QString kPermissionStateDidChangeNotification =
        QStringLiteral("runtimePermissionStateDidChange");
    static constexpr std::chrono::milliseconds kReloadRetryDelay{250};

    using ValidationResults = UuidHash<RuleValidationResult>;

    /// Starts the permission cache's periodic refresh and observes its change notification.
    RuleRuntimeCoordinator(RuleStoreRuntime& runtime, RuleSystemPermissionCache& permissions,
                           NotificationHub& hub, Clock& clock,
                           Clock::Duration reloadRetryDelay = kReloadRetryDelay, QObject* parent = nullptr);
    ~RuleRuntimeCoordinator() override;

    /// After every change of the store's rules but a single-rule edit.
    void update(const std::vector<AutomationRule>& rules, const ValidationResults& results);
    /// After an edit of exactly one rule, in the store's list of the last `update` (one whose rules
    /// came, went or moved is handed over by `update` first; another length, or the rule found
    /// elsewhere, hands `rules` over whole).
    void updateRule(const AutomationRule& rule, const std::vector<AutomationRule>& rules, bool isValid);
    /// The first hand-over: hands every rule over at once and, after the first successful
    /// hand-over, tells the trigger providers that the initial rules are loaded (exactly once). Takes what it
    /// needs of `rules` before it returns.
    QCoro::Task<void> completeInitialLoad(const std::vector<AutomationRule>& rules,
                                          ValidationResults results);
    /// Hands every rule over at once (after a restore, after rule control changed a rule). Takes
    /// what it needs of `rules` before it returns.
    QCoro::Task<void> handOverNow(const std::vector<AutomationRule>& rules, ValidationResults results);
    /// Ends the hand-overs and the permission refresh, then shuts the runtime down.
    QCoro::Task<void> shutdown();

    /// Hands a rule on in the version `validation` validated when the rule equals it, so that
    /// the two coordinators and the runtime keep one copy of it. `validation` must outlive the
    /// coordinator; none (the default) copies every rule that changed.
    void shareVersionsWith(const RuleValidationCoordinator* validation) { m_validation = validation; }

    RuleStoreRuntime& runtime() const { return m_runtime; }
    /// Whether a hand-over failed and none succeeded since: the runtime gets whole lists.
    bool requiresWholeList() const { return m_requiresWholeList; }
    bool requiresInitialLoadCompletion() const { return m_requiresInitialLoadCompletion; }
    void setRequiresInitialLoadCompletion(bool value) { m_requiresInitialLoadCompletion = value; }

private:
    /// True when `rules` with `results` are what the last whole-list hand-over and the edits
    /// since gave, under the same permission states, and no hand-over failed: a hand-over would
    /// change nothing. Compares the rules themselves, which costs less than signing them.
    bool holdsHandover(const std::vector<AutomationRule>& rules, const ValidationResults& results);
    /// After a successful reload: the runtime holds the permission states it validated with.
    void takeLoadedPermissions();
    /// The shared versions of `rules`: the known or the validated version of each rule that
    /// equals it, a new one for the others. The runtime gets the same versions the coordinator
    /// keeps, so a rule handed over again unchanged is neither copied nor compared there.
    SharedAutomationRules sharedVersions(const std::vector<AutomationRule>& rules) const;
    SharedAutomationRule sharedVersion(const AutomationRule& rule) const;
    /// The known version of each rule of the last hand-over, in its order. After a single-rule
    /// edit of the same rules in the same order these are the rules as they are: the store hands
    /// every other change of a rule over as a whole list (a move between groups, which changes
    /// metadata alone, waits for the next one; the runtime does not read metadata), so the
    /// other rules are not compared with the known versions one by one.
    SharedAutomationRules knownVersions() const;
    /// The runtime took a hand-over: it holds the known versions of every rule.
    void noteHandedOver() {
        m_editedRuleIDs = m_knownMatchRuleIDs ? std::optional<UuidSet>(UuidSet{}) : std::nullopt;
    }
    /// Takes `rules` as the known versions and clears the statuses of the rules that changed
    /// in any field, came or went.
    void refreshKnownRules(const SharedAutomationRules& rules);
    /// Stores the permission states, the order and the validity of a whole-list hand-over.
    void storeHandover(const SharedAutomationRules& rules, const ValidationResults& results);
    /// What the store found valid in `results`, under the permission states of now.
    RuleStoreValidity storeValidity(const ValidationResults& results) const;
    /// `found` is the store's validity of `rules` (none after a single-rule edit, whose other
    /// results may be older than the permission states). No `rules`: the known versions when
    /// the hand-over runs, or only the edited ones where that suffices.
    void scheduleHandover(std::optional<SharedAutomationRules> rules, UuidHash<bool> validity,
                          std::optional<RuleStoreValidity> found = std::nullopt);
    /// Hands the rules over, with the edited rules' validity and the store's validity of a
    /// whole list.
    QCoro::Task<void> runHandover(std::optional<SharedAutomationRules> rules, UuidHash<bool> validity,
                                  std::optional<RuleStoreValidity> found, CancellationToken token);
    QCoro::Task<void> handOverImmediately(SharedAutomationRules rules, ValidationResults results,
                                          bool completesInitialLoad);
    void cancelHandover();
    /// Waits for the next turn of the clock; false when `token` fired or the coordinator went.
    QCoro::Task<bool> laterTurn(CancellationToken token);
    void permissionStatusDidChange();
    QCoro::Task<void> runPermissionChange(CancellationToken token);

    RuleStoreRuntime& m_runtime;
    RuleSystemPermissionCache& m_permissions;
    NotificationHub& m_hub;
    Clock& m_clock;
    Clock::Duration m_reloadRetryDelay;
    const RuleValidationCoordinator* m_validation = nullptr;

    /// The permission states of the last hand-over or successful reload.
    QString m_lastPermissionSignature;
    /// The identifiers of the last hand-over in order.
    std::vector<QUuid> m_runtimeRuleIDs;
    /// The place of each of them in the last whole-list hand-over.
    UuidHash<qsizetype> m_runtimePositionByRuleID;
    /// The last version of each rule handed over, shared with the runtime.
    UuidHash<SharedAutomationRule> m_knownRulesByID;
    UuidHash<bool> m_validityByRuleID;
    /// Whether the known versions are one for each of `m_runtimeRuleIDs`, each id once.
    bool m_knownMatchRuleIDs = false;
    /// The rules edited one by one since the runtime took the known versions of every rule: a
    /// hand-over of changed rules or a re-arming hands it these alone, at their cost, not that
    /// of every rule. None while a whole list is owed or the known versions do not match.
    std::optional<UuidSet> m_editedRuleIDs;
    std::unique_ptr<CancellationSource> m_handover;
    std::unique_ptr<CancellationSource> m_permissionChange;
    /// A hand-over failed and none has succeeded since.
    bool m_requiresWholeList = false;
    bool m_requiresInitialLoadCompletion = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mivo
