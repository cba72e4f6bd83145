#include "store/rule_runtime_coordinator.h"

#include "platform/notification_hub.h"
#include "platform/rule_coded_error.h"
#include "shared/rule_system_permission_cache.h"
#include "store/rule_validation_coordinator.h"

#include <algorithm>

namespace mivo {

RuleRuntimeCoordinator::RuleRuntimeCoordinator(RuleStoreRuntime& runtime,
                                               RuleSystemPermissionCache& permissions, NotificationHub& hub,
                                               Clock& clock, Clock::Duration reloadRetryDelay,
                                               QObject* parent)
    : QObject(parent)
    , m_runtime(runtime)
    , m_permissions(permissions)
    , m_hub(hub)
    , m_clock(clock)
    , m_reloadRetryDelay(reloadRetryDelay) {
    m_permissions.schedulePermissionStatusRefresh();
    m_hub.observe(RuleSystemPermissionCache::kDidChangeNotification, this,
                  [this](const QVariantMap&) { permissionStatusDidChange(); });
}

RuleRuntimeCoordinator::~RuleRuntimeCoordinator() {
    *m_alive = false;
    cancelHandover();
    if (auto running = std::move(m_permissionChange)) {
        running->cancel();
    }
    m_permissions.stopPermissionStatusRefresh();
}

void RuleRuntimeCoordinator::cancelHandover() {
    if (auto pending = std::move(m_handover)) {
        pending->cancel();
    }
}

namespace {

// A rule without a result counts as not valid.
bool isValidIn(const RuleRuntimeCoordinator::ValidationResults& results, const QUuid& id) {
    const auto result = results.constFind(id);
    return result != results.cend() && result->isValid();
}

} // namespace

bool RuleRuntimeCoordinator::holdsHandover(const std::vector<AutomationRule>& rules,
                                           const ValidationResults& results) {
    if (m_requiresWholeList || rules.size() != m_runtimeRuleIDs.size() ||
        m_permissions.signature() != m_lastPermissionSignature) {
        return false;
    }
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const AutomationRule& rule = rules[i];
        if (rule.id != m_runtimeRuleIDs[i]) {
            return false;
        }
        const auto known = m_knownRulesByID.constFind(rule.id);
        const auto validity = m_validityByRuleID.constFind(rule.id);
        if (known == m_knownRulesByID.cend() || validity == m_validityByRuleID.cend() ||
            *validity != isValidIn(results, rule.id) || **known != rule) {
            return false;
        }
    }
    return true;
}

void RuleRuntimeCoordinator::takeLoadedPermissions() {
    if (std::optional<QString> loaded = m_runtime.loadedPermissionSignature()) {
        m_lastPermissionSignature = std::move(*loaded);
    }
}

SharedAutomationRule RuleRuntimeCoordinator::sharedVersion(const AutomationRule& rule) const {
    const auto known = m_knownRulesByID.constFind(rule.id);
    if (known != m_knownRulesByID.cend() && **known == rule) {
        return *known;
    }
    if (m_validation) {
        SharedAutomationRule validated = m_validation->validatedVersion(rule.id);
        if (validated && *validated == rule) {
            return validated;
        }
    }
    return std::make_shared<const AutomationRule>(rule);
}

SharedAutomationRules RuleRuntimeCoordinator::sharedVersions(const std::vector<AutomationRule>& rules) const {
    SharedAutomationRules versions;
    versions.reserve(rules.size());
    for (const AutomationRule& rule : rules) {
        versions.push_back(sharedVersion(rule));
    }
    return versions;
}

void RuleRuntimeCoordinator::refreshKnownRules(const SharedAutomationRules& rules) {
    UuidHash<SharedAutomationRule> next;
    next.reserve(qsizetype(rules.size()));
    for (const SharedAutomationRule& rule : rules) {
        next.insert(rule->id, rule);
    }
    UuidSet changed;
    for (auto it = m_knownRulesByID.cbegin(); it != m_knownRulesByID.cend(); ++it) {
        const auto now = next.constFind(it.key());
        if (now == next.cend() || (*now != *it && **now != **it)) {
            changed.insert(it.key());
        }
    }
    for (auto it = next.cbegin(); it != next.cend(); ++it) {
        if (!m_knownRulesByID.contains(it.key())) {
            changed.insert(it.key());
        }
    }
    if (!changed.isEmpty()) {
        m_runtime.applyClearStatuses(std::move(changed));
    }
    m_knownRulesByID = std::move(next);
}

void RuleRuntimeCoordinator::storeHandover(const SharedAutomationRules& rules,
                                           const ValidationResults& results) {
    UuidHash<bool> validity;
    std::vector<QUuid> ids;
    UuidHash<qsizetype> positions;
    validity.reserve(qsizetype(rules.size()));
    ids.reserve(rules.size());
    positions.reserve(qsizetype(rules.size()));
    for (const SharedAutomationRule& rule : rules) {
        validity.insert(rule->id, isValidIn(results, rule->id));
        positions.insert(rule->id, qsizetype(ids.size()));
        ids.push_back(rule->id);
    }
    m_lastPermissionSignature = m_permissions.signature();
    m_validityByRuleID = std::move(validity);
    m_runtimeRuleIDs = std::move(ids);
    m_runtimePositionByRuleID = std::move(positions);
    m_knownMatchRuleIDs = m_knownRulesByID.size() == qsizetype(m_runtimeRuleIDs.size());
    // Owed until the runtime takes it.
    m_editedRuleIDs.reset();
}

void RuleRuntimeCoordinator::update(const std::vector<AutomationRule>& rules,
                                    const ValidationResults& results) {
    if (holdsHandover(rules, results)) {
        return;
    }
    SharedAutomationRules versions = sharedVersions(rules);
    refreshKnownRules(versions);
    storeHandover(versions, results);
    scheduleHandover(std::move(versions), {}, storeValidity(results));
}

RuleStoreValidity RuleRuntimeCoordinator::storeValidity(const ValidationResults& results) const {
    RuleStoreValidity found{m_permissions.signature(), {}};
    found.validRuleIDs.reserve(results.size());
    for (auto it = results.cbegin(); it != results.cend(); ++it) {
        if (it->isValid()) {
            found.validRuleIDs.insert(it.key());
        }
    }
    return found;
}

void RuleRuntimeCoordinator::updateRule(const AutomationRule& rule, const std::vector<AutomationRule>& rules,
                                        bool isValid) {
    const auto known = m_knownRulesByID.constFind(rule.id);
    const auto validity = m_validityByRuleID.constFind(rule.id);
    const bool isNew = known == m_knownRulesByID.cend() || validity == m_validityByRuleID.cend();
    // An edit that a whole-list hand-over already carried is no change: a run started since
    // keeps its status.
    const bool differs = isNew || **known != rule || *validity != isValid;
    m_knownRulesByID.insert(rule.id, sharedVersion(rule));
    if (differs) {
        m_runtime.applyClearStatuses({rule.id});
    }
    m_validityByRuleID.insert(rule.id, isValid);
    // The permissions are not asked again here: the runtime finds a change of theirs since its
    // last reload itself.
    if (m_knownMatchRuleIDs && m_editedRuleIDs && rules.size() == m_runtimeRuleIDs.size()) {
        // The store hands a list whose rules came, went or moved over whole before it hands
        // over an edit of one: the edited rule in its place tells that the rest stayed.
        const auto position = m_runtimePositionByRuleID.constFind(rule.id);
        if (position != m_runtimePositionByRuleID.cend() && rules[std::size_t(*position)].id == rule.id) {
            // The runtime holds every other rule as it is known: it takes this one alone.
            m_editedRuleIDs->insert(rule.id);
            scheduleHandover(std::nullopt, {{rule.id, isValid}});
            return;
        }
    }
    const bool sameRules =
        rules.size() == m_runtimeRuleIDs.size() &&
        std::equal(rules.cbegin(), rules.cend(), m_runtimeRuleIDs.cbegin(),
                   [](const AutomationRule& each, const QUuid& id) { return each.id == id; });
    m_editedRuleIDs.reset();
    if (!sameRules) {
        m_knownMatchRuleIDs = false;
        m_runtimeRuleIDs.clear();
        m_runtimeRuleIDs.reserve(rules.size());
        for (const AutomationRule& each : rules) {
            m_runtimeRuleIDs.push_back(each.id);
        }
    }
    SharedAutomationRules versions = sameRules ? knownVersions() : SharedAutomationRules{};
    if (!sameRules || std::find(versions.cbegin(), versions.cend(), nullptr) != versions.cend()) {
        versions = sharedVersions(rules);
    }
    scheduleHandover(std::move(versions), {{rule.id, isValid}});
}

SharedAutomationRules RuleRuntimeCoordinator::knownVersions() const {
    SharedAutomationRules versions;
    versions.reserve(m_runtimeRuleIDs.size());
    for (const QUuid& id : m_runtimeRuleIDs) {
        versions.push_back(m_knownRulesByID.value(id));
    }
    return versions;
}

void RuleRuntimeCoordinator::scheduleHandover(std::optional<SharedAutomationRules> rules,
                                              UuidHash<bool> validity,
                                              std::optional<RuleStoreValidity> found) {
    cancelHandover();
    m_handover = std::make_unique<CancellationSource>();
    [[maybe_unused]] auto running =
        runHandover(std::move(rules), std::move(validity), std::move(found), m_handover->token());
}

QCoro::Task<void> RuleRuntimeCoordinator::runHandover(std::optional<SharedAutomationRules> rules,
                                                      UuidHash<bool> validity,
                                                      std::optional<RuleStoreValidity> found,
                                                      CancellationToken token) {
    auto alive = m_alive;
    // Starts on a later turn, so that the hand-overs of one turn end in the newest alone.
    if (!co_await laterTurn(token)) {
        co_return;
    }
    RuleStoreRuntime& runtime = m_runtime;
    RuleHandOver handOver;
    handOver.editsOnly = !rules && m_editedRuleIDs && !m_requiresWholeList;
    if (handOver.editsOnly) {
        // The edits of the hand-overs this one superseded, too.
        SharedAutomationRules edited;
        edited.reserve(std::size_t(m_editedRuleIDs->size()));
        validity.clear();
        for (const QUuid& id : std::as_const(*m_editedRuleIDs)) {
            edited.push_back(m_knownRulesByID.value(id));
            validity.insert(id, m_validityByRuleID.value(id));
        }
        handOver.rules = std::move(edited);
    } else {
        if (!rules) {
            rules = knownVersions();
        }
        // Kept for the retries.
        handOver.rules = *rules;
        handOver.storeValidity = found;
    }
    handOver.editedValidity = std::move(validity);
    noteHandedOver();
    const bool applied = co_await runtime.apply(std::move(handOver));
    if (!*alive || token.isCancelled()) {
        co_return;
    }
    if (applied) {
        m_requiresWholeList = false;
        takeLoadedPermissions();
        if (m_requiresInitialLoadCompletion) {
            m_requiresInitialLoadCompletion = false;
            co_await runtime.notifyInitialLoadCompleted();
        }
        co_return;
    }
    // What the runtime holds now is unknown (or it did not take the edited rules): every known
    // version puts it right, with the retries.
    m_editedRuleIDs.reset();
    m_requiresWholeList = true;
    try {
        co_await m_clock.sleep(m_reloadRetryDelay, token);
    } catch (const CancellationError&) {
        co_return;
    }
    // A runtime that is shutting down takes no more rules.
    if (!*alive || token.isCancelled() || runtime.isStopping()) {
        co_return;
    }
    // None after edits handed over alone: every known version then.
    scheduleHandover(std::move(rules), {}, std::move(found));
}

QCoro::Task<void> RuleRuntimeCoordinator::completeInitialLoad(const std::vector<AutomationRule>& rules,
                                                              ValidationResults results) {
    return handOverImmediately(sharedVersions(rules), std::move(results), true);
}

QCoro::Task<void> RuleRuntimeCoordinator::handOverNow(const std::vector<AutomationRule>& rules,
                                                      ValidationResults results) {
    return handOverImmediately(sharedVersions(rules), std::move(results), false);
}

QCoro::Task<void> RuleRuntimeCoordinator::handOverImmediately(SharedAutomationRules rules,
                                                              ValidationResults results,
                                                              bool completesInitialLoad) {
    cancelHandover();
    refreshKnownRules(rules);
    storeHandover(rules, results);
    noteHandedOver();
    // Until the runtime took them, every hand-over is a whole list.
    m_requiresWholeList = true;
    if (completesInitialLoad) {
        m_requiresInitialLoadCompletion = true;
    }
    auto alive = m_alive;
    RuleStoreRuntime& runtime = m_runtime;
    RuleStoreValidity found = storeValidity(results);
    // Named before it is awaited: GCC 12 destroys a temporary of a co_await expression twice.
    RuleHandOver handOver = RuleHandOver::wholeList(rules, found);
    const bool applied = co_await runtime.apply(std::move(handOver));
    if (!*alive) {
        co_return;
    }
    if (!applied) {
        // The retries tell the trigger providers after their first success.
        m_editedRuleIDs.reset();
        scheduleHandover(std::move(rules), {}, std::move(found));
        co_return;
    }
    m_requiresWholeList = false;
    takeLoadedPermissions();
    if (completesInitialLoad && m_requiresInitialLoadCompletion) {
        m_requiresInitialLoadCompletion = false;
        co_await runtime.notifyInitialLoadCompleted();
    }
}

QCoro::Task<void> RuleRuntimeCoordinator::shutdown() {
    cancelHandover();
    if (auto running = std::move(m_permissionChange)) {
        running->cancel();
    }
    m_permissions.stopPermissionStatusRefresh();
    RuleStoreRuntime& runtime = m_runtime;
    co_await runtime.shutdown();
}

QCoro::Task<bool> RuleRuntimeCoordinator::laterTurn(CancellationToken token) {
    auto alive = m_alive;
    try {
        co_await m_clock.sleep(Clock::Duration::zero(), token);
    } catch (const CancellationError&) {
        co_return false;
    }
    co_return *alive && !token.isCancelled();
}

void RuleRuntimeCoordinator::permissionStatusDidChange() {
    // A burst of notifications is served by the one task already running.
    if (m_permissionChange) {
        return;
    }
    m_permissionChange = std::make_unique<CancellationSource>();
    [[maybe_unused]] auto running = runPermissionChange(m_permissionChange->token());
}

QCoro::Task<void> RuleRuntimeCoordinator::runPermissionChange(CancellationToken token) {
    auto alive = m_alive;
    if (!co_await laterTurn(token)) {
        co_return;
    }
    RuleStoreRuntime& runtime = m_runtime;
    if (!runtime.isStopping()) {
        co_await m_permissions.refreshStatuses(allRuleSystemPermissionRequirements());
        if (!*alive || token.isCancelled()) {
            co_return;
        }
        // A runtime that already validated with these states (the first reload waits for the
        // first refresh) has nothing to reload. Otherwise what it answers does not matter here:
        // after a failure the next hand-over finds the changed permission signature and reloads
        // again.
        if (runtime.loadedPermissionSignature() != m_permissions.signature()) {
            RuleHandOver handOver = RuleHandOver::heldRules();
            const bool applied = co_await runtime.apply(std::move(handOver));
            if (!*alive || token.isCancelled()) {
                co_return;
            }
            if (applied) {
                takeLoadedPermissions();
            }
        } else {
            takeLoadedPermissions();
        }
    }
    m_permissionChange.reset();
    m_hub.post(kPermissionStateDidChangeNotification);
}

} // namespace mivo
