#include "store_test_support.h"

#include "model/catalog/trigger_keys.h"
#include "support/task_helpers.h"

#include <algorithm>

namespace mivo::test {

QCoro::Task<bool> FakeRuleRuntime::apply(RuleHandOver handOver) {
    if (!handOver.rules) {
        reloadValidities.push_back(std::nullopt);
        std::vector<AutomationRule> held = current;
        co_return co_await reload(std::move(held));
    }
    sharedHandOvers.push_back(*handOver.rules);
    std::vector<AutomationRule> copies = copiedRules(*handOver.rules);
    if (handOver.rulesChanged) {
        reloadValidities.push_back(std::move(handOver.storeValidity));
        co_return co_await reload(std::move(copies));
    }
    if (handOver.armingChanged) {
        co_return co_await rearm(std::move(copies), std::move(handOver.editedValidity), handOver.editsOnly);
    }
    bool taken = true;
    if (handOver.editsOnly) {
        taken = takeEdited(copies);
    } else {
        current = copies;
    }
    changes.push_back({std::move(copies), std::move(handOver.editedValidity)});
    co_return taken;
}

QCoro::Task<bool> FakeRuleRuntime::reload(std::vector<AutomationRule> rules) {
    reloads.push_back(rules);
    if (auto refresh = std::exchange(firstPermissionRefresh, {})) {
        co_await refresh();
    }
    std::optional<QString> permissions;
    if (permissionSignature) {
        permissions = permissionSignature();
    }
    loadedPermissions.reset();
    bool applied = true;
    if (!reloadAnswers.empty()) {
        applied = reloadAnswers.front();
        reloadAnswers.pop_front();
    }
    if (applied) {
        current = std::move(rules);
        loadedPermissions = std::move(permissions);
    }
    co_return applied;
}

QCoro::Task<bool> FakeRuleRuntime::rearm(std::vector<AutomationRule> rules, QHash<QUuid, bool> validity,
                                         bool editsOnly) {
    rearms.push_back({rules, std::move(validity)});
    bool applied = true;
    if (!rearmAnswers.empty()) {
        applied = rearmAnswers.front();
        rearmAnswers.pop_front();
    }
    if (editsOnly) {
        co_return applied&& takeEdited(rules);
    }
    if (applied) {
        current = std::move(rules);
    }
    co_return applied;
}

bool FakeRuleRuntime::takeEdited(const std::vector<AutomationRule>& edited) {
    std::vector<AutomationRule> next = current;
    for (const AutomationRule& rule : edited) {
        const auto held = std::find_if(next.begin(), next.end(),
                                       [&](const AutomationRule& each) { return each.id == rule.id; });
        if (held == next.end()) {
            return false;
        }
        *held = rule;
    }
    current = std::move(next);
    return true;
}

QCoro::Task<void> FakeRuleRuntime::shutdown() {
    stopping = true;
    ++shutdowns;
    co_return;
}

QCoro::Task<void> FakeRuleRuntime::notifyInitialLoadCompleted() {
    ++initialLoadNotifications;
    co_return;
}

QCoro::Task<RuleStopResult> FakeRuleRuntime::stopRule(QUuid, std::optional<QUuid>) {
    co_return RuleStopResult{};
}

void FakeRuleRuntime::clearRecords() {
    reloads.clear();
    reloadValidities.clear();
    changes.clear();
    rearms.clear();
    sharedHandOvers.clear();
    clears.clear();
    initialLoadNotifications = 0;
    shutdowns = 0;
}

QCoro::Task<RuleLoadResult> MemoryRuleRepository::load() {
    ++loads;
    if (loadGate) {
        const AsyncEvent gate = *loadGate;
        co_await gate.wait();
    }
    if (loadError) {
        std::rethrow_exception(loadError);
    }
    co_return stored;
}

QCoro::Task<void> MemoryRuleRepository::save(RuleFile file) {
    if (saveError) {
        std::rethrow_exception(saveError);
    }
    saves.push_back(file);
    stored.file = std::move(file);
    co_return;
}

QCoro::Task<std::vector<RuleBackupSnapshot>> MemoryRuleRepository::listBackups() { co_return {}; }

QCoro::Task<RuleFile> MemoryRuleRepository::restoreBackup(QString, RuleFile) { co_return stored.file; }

namespace {

RuleComponentInstance instance(const QString& key, int id, RuleComponentValue::Dictionary values = {}) {
    return {uuid(id), RuleComponentKey(key), {std::move(values)}};
}

} // namespace

AutomationRule validRule(int id) {
    RuleNode trigger = test::trigger(id + 1, {test::action(id + 2)});
    trigger.instances.push_back(instance(TriggerKeys::systemWake, id + 3));
    trigger.children[0].instances.push_back(
        instance(QStringLiteral("action.control.delay"), id + 4,
                 {{QStringLiteral("unit"), RuleComponentValue::string(QStringLiteral("seconds"))}}));
    return withDelay(rule(id, std::move(trigger)), 1);
}

AutomationRule withDelay(AutomationRule rule, qint64 seconds) {
    rule.ruleData.children.at(0).instances.at(0).configuration.values.insert_or_assign(
        QStringLiteral("duration"), RuleComponentValue::number(double(seconds)));
    return rule;
}

StoreHarness::StoreHarness()
    : catalog(RuleComponentCatalog::forPlatform(sim.platform)) {
    m_tracker.configure(QStringLiteral("1.0"), QStringLiteral("1"), m_deviceIDs);
}

StoreHarness::~StoreHarness() {
    m_store.reset();
    m_tracker.deliveryQueue().waitUntilIdle();
}

RuleStore& StoreHarness::makeStore(RuleRepository& repository) {
    RuleStore::Coordinators coordinators{
        std::make_unique<RulePersistenceCoordinator>(repository, sim.clock),
        std::make_unique<RuleValidationCoordinator>(RuleValidator{catalog}, permissions.cache(), shortcuts),
        std::make_unique<RuleUndoCoordinator>(sim.clock),
        std::make_unique<RuleRuntimeCoordinator>(runtime, permissions.cache(), sim.hub, sim.clock),
    };
    coordinators.runtime->shareVersionsWith(coordinators.validation.get());
    m_store = std::make_unique<RuleStore>(std::move(coordinators), sim.settings, sim.clock, m_reporter);
    // The first full refresh of the permission cache announces a change, which reloads the
    // runtime once; tests start after it.
    runQueuedCalls();
    sim.clock.runDue();
    runtime.clearRecords();
    return *m_store;
}

RuleStore& StoreHarness::loaded(MemoryRuleRepository& repository, RuleFile file) {
    repository.stored.file = std::move(file);
    makeStore(repository);
    load();
    runtime.clearRecords();
    return *m_store;
}

void StoreHarness::load() {
    TaskProbe<void> loading(m_store->performInitialLoad());
    sim.clock.runDue();
    EXPECT_TRUE(loading.done());
}

std::vector<HandledErrorEvent> StoreHarness::reportedErrors() {
    m_tracker.deliveryQueue().waitUntilIdle();
    QMutexLocker lock(&m_reports->mutex);
    return {m_reports->events.begin(), m_reports->events.end()};
}

} // namespace mivo::test
