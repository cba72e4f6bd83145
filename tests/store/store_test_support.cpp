#include "store_test_support.h"

#include "model/catalog/trigger_keys.h"
#include "support/task_helpers.h"

#include <algorithm>

namespace mivo::test {

QCoro::Task<bool> FakeRuleRuntime::apply(RuleHandOver handOver) {
    HandOver record{handOver.rules ? copiedRules(*handOver.rules) : current, handOver.editsOnly,
                    !handOver.rules, std::move(handOver.editedValidity), std::move(handOver.storeValidity)};
    if (handOver.rules) {
        sharedHandOvers.push_back(*handOver.rules);
    }
    handOvers.push_back(record);
    if (auto refresh = std::exchange(firstPermissionRefresh, {})) {
        co_await refresh();
    }
    bool applied = true;
    if (!answers.empty()) {
        applied = answers.front();
        answers.pop_front();
    }
    if (applied && record.editsOnly) {
        applied = takeEdited(record.rules);
    } else if (applied) {
        current = std::move(record.rules);
    }
    // The runtime arms under the permission states of now, or reloads.
    loadedPermissions.reset();
    if (applied && permissionSignature) {
        loadedPermissions = permissionSignature();
    }
    co_return applied;
}

RuleLists FakeRuleRuntime::wholeLists() const {
    RuleLists lists;
    for (const HandOver& handOver : handOvers) {
        if (!handOver.editsOnly) {
            lists.push_back(handOver.rules);
        }
    }
    return lists;
}

std::vector<FakeRuleRuntime::HandOver> FakeRuleRuntime::edits() const {
    std::vector<HandOver> edits;
    std::copy_if(handOvers.begin(), handOvers.end(), std::back_inserter(edits),
                 [](const HandOver& handOver) { return handOver.editsOnly; });
    return edits;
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
    handOvers.clear();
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
