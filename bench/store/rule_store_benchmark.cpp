// The rule store's hand-over of edits with 500 valid rules of a realistic shape: a trigger, a
// condition node testing a common variable, and two to five actions, each a component of the real
// catalogue that passes validation with its default values, a third of the rules in groups.
//
// BM_ValidationUpdateAfterAdd: the validation coordinator's update after a rule was added or
// removed; the set of rule identifiers changed, so every rule is validated again.
// BM_EditFanout: one rule edited through its binding among 500 (and 10,000), then its fan-out:
// validation of that rule, the runtime hand-over (a runtime that does nothing) and the scheduling
// of the save (a copy of the whole document), all on the main thread.
// BM_InitialLoad: the store's first load of a rules file of 1,000 and 10,000 rules of every
// component kind (see bench/storage/catalogue_rule_documents.h) through the application's
// repository: the file read and decoded on the repository's worker, then handed to the store,
// which validates every rule. Timed from the call to the store holding the rules, in real time
// and in the CPU time of every thread.

#include "model/catalog/common_variable_definitions.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/conditions/rule_condition_expression.h"
#include "model/configurations/rule_script_source_configuration.h"
#include "platform/sim/simulated_platform.h"
#include "shared/crash_report_tracker.h"
#include "shared/error_reporter.h"
#include "shared/rule_shortcut_catalog_snapshot.h"
#include "shared/system_permissions.h"
#include "storage/catalogue_rule_documents.h"
#include "storage/json_rule_repository.h"
#include "storage/rule_storage_operations.h"
#include "store/rule_store.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace mivo {
namespace {

constexpr int kRuleCount = 500;

QUuid ruleScopedID(quint32 rule, quint32 part) {
    return QUuid(rule, quint16(part), 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 1);
}

/// The simulated services the coordinators need.
struct Services : SimulatedPlatform {
    SystemPermissions permissions{platform};
    RuleShortcutCatalog shortcuts{scripts, clock, hub};
    RuleComponentCatalog catalog = RuleComponentCatalog::forPlatform(platform);

    Services() {
        // Fill the permission cache, as the running application has.
        permissions.cache().current(allRuleSystemPermissionRequirements());
        QCoreApplication::processEvents();
    }
};

/// The parts a generated rule is made of.
struct RuleParts {
    QList<RuleComponentKey> triggers;
    QList<RuleComponentKey> actions;
    QList<QString> variables;
};

/// The one action given a value: its script is `true`, where the default leaves it empty.
RuleComponentKey shellScriptKey() { return RuleComponentKey(QStringLiteral("action.run-shell-script")); }

RuleNode partNode(quint32 rule, quint32 part, RuleNodeKind kind, QString title) {
    RuleNode made;
    made.id = ruleScopedID(rule, part);
    made.kind = kind;
    made.title = std::move(title);
    return made;
}

/// The `n`th rule: a trigger, a condition node testing a common variable, and two to five
/// actions, taken in turn from the parts.
AutomationRule partsRule(const RuleComponentCatalog& catalog, const RuleParts& parts, quint32 n) {
    const auto instance = [&](const RuleComponentKey& key, quint32 part) {
        RuleComponentInstance made = *catalog.newInstance(key);
        made.id = ruleScopedID(n, part);
        if (key == shellScriptKey()) {
            made.configuration.values.insert_or_assign(
                QStringLiteral("script"),
                RuleScriptSourceConfiguration{RuleScriptSourceMode::text, QStringLiteral("true"), {}, true}
                    .componentValue());
        }
        return made;
    };
    AutomationRule rule;
    rule.id = ruleScopedID(n, 0);
    rule.title = QStringLiteral("Arrange the project windows %1").arg(n);
    rule.metadata.createdAt = QDateTime(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC).addSecs(qint64(n) * 97);
    rule.metadata.updatedAt = rule.metadata.createdAt;

    RuleNode trigger = partNode(n, 1, RuleNodeKind::trigger, QStringLiteral("When"));
    trigger.instances.push_back(instance(parts.triggers[int(n % quint32(parts.triggers.size()))], 2));
    RuleNode condition = partNode(n, 3, RuleNodeKind::condition, QStringLiteral("Only when"));
    RuleConditionExpression expression;
    expression.variable.key = parts.variables[int(n % quint32(parts.variables.size()))];
    expression.operand = RuleComponentValue::string(QStringLiteral("Text Editor"));
    condition.instances.push_back(
        {ruleScopedID(n, 4), RuleComponentKey(expression.variable.key), {expression.configurationValues()}});
    RuleNode* parent = &condition;
    const int actionCount = 2 + int(n % 4);
    for (int a = 0; a < actionCount; ++a) {
        const quint32 part = 10 + quint32(a) * 2;
        RuleNode action = partNode(n, part, RuleNodeKind::action, QStringLiteral("Step %1").arg(a + 1));
        action.instances.push_back(
            instance(parts.actions[int((n * 7 + quint32(a)) % quint32(parts.actions.size()))], part + 1));
        parent->children.push_back(std::move(action));
        parent = &parent->children.back();
    }
    trigger.children.push_back(std::move(condition));
    rule.ruleData = std::move(trigger);
    return rule;
}

/// The triggers, actions and condition variables of the catalogue that pass validation with
/// their default values, each tried in a rule whose other parts are known to pass: rules that
/// fail validation would measure its early exits, not the work of a valid document.
RuleParts validParts(const RuleComponentCatalog& catalog, RuleValidationCoordinator& validation) {
    const RuleParts known{{RuleComponentKey(QStringLiteral("trigger.script.shell"))}, {shellScriptKey()}, {}};
    const auto passes = [&](const RuleParts& parts) {
        const AutomationRule rule = partsRule(catalog, parts, 0);
        validation.update({rule});
        return validation.resultsByRuleID().value(rule.id).isValid();
    };
    RuleParts valid;
    for (const RuleVariableDefinition& variable : commonVariableDefinitions()) {
        if (passes({known.triggers, known.actions, {variable.key}})) {
            valid.variables.append(variable.key);
        }
    }
    if (valid.variables.isEmpty()) {
        return valid;
    }
    for (const RuleComponentDefinition& definition : catalog.definitions()) {
        const bool isTrigger = definition.kind == RuleComponentKind::trigger;
        const RuleParts tried{isTrigger ? QList{definition.key} : known.triggers,
                              isTrigger ? known.actions : QList{definition.key},
                              {valid.variables.front()}};
        if (passes(tried)) {
            (isTrigger ? valid.triggers : valid.actions).append(definition.key);
        }
    }
    return valid;
}

/// `count` valid rules of the realistic shape, every enabled but one in four, a third of them
/// in ten groups.
std::vector<AutomationRule> realisticRules(const RuleComponentCatalog& catalog, const RuleParts& parts,
                                           int count) {
    std::vector<RuleGroup> groups;
    for (quint32 g = 0; g < 10; ++g) {
        RuleGroup group;
        group.id = ruleScopedID(100000 + g, 0);
        group.title = QStringLiteral("Group %1").arg(g);
        group.metadata.rootOrder = 100.0 * g + 50;
        groups.push_back(group);
    }
    std::vector<AutomationRule> rules;
    for (quint32 n = 0; n < quint32(count); ++n) {
        AutomationRule rule = partsRule(catalog, parts, n);
        rule.isEnabled = n % 4 != 0;
        if (n % 3 == 0) {
            rule.metadata.groupID = groups[n % groups.size()].id;
            rule.metadata.groupOrder = 100.0 * n;
        } else {
            rule.metadata.rootOrder = 100.0 * n;
        }
        rules.push_back(std::move(rule));
    }
    return rules;
}

/// Valid rules for a benchmark, or none (the benchmark skipped) when the catalogue gave too few
/// valid parts to make them.
std::optional<std::vector<AutomationRule>> benchmarkRules(benchmark::State& state, Services& services,
                                                          int count) {
    RuleValidationCoordinator probe(RuleValidator{services.catalog}, services.permissions.cache(),
                                    services.shortcuts);
    const RuleParts parts = validParts(services.catalog, probe);
    if (parts.triggers.size() < 10 || parts.actions.size() < 20 || parts.variables.isEmpty()) {
        state.SkipWithError("too few components pass validation with their default values");
        return std::nullopt;
    }
    state.counters["triggerKinds"] = double(parts.triggers.size());
    state.counters["actionKinds"] = double(parts.actions.size());
    return realisticRules(services.catalog, parts, count);
}

void BM_ValidationUpdateAfterAdd(benchmark::State& state) {
    Services services;
    RuleValidationCoordinator validation(RuleValidator{services.catalog}, services.permissions.cache(),
                                         services.shortcuts);
    const auto generated = benchmarkRules(state, services, kRuleCount + 1);
    if (!generated) {
        return;
    }
    const std::vector<AutomationRule>& withAdded = *generated;
    const std::vector<AutomationRule> without(withAdded.begin(), withAdded.end() - 1);
    validation.update(without);
    bool added = false;
    for (auto _ : state) {
        added = !added;
        validation.update(added ? withAdded : without);
    }
    int invalid = 0;
    for (const auto& result : validation.resultsByRuleID()) {
        invalid += result.isValid() ? 0 : 1;
    }
    if (invalid != 0) {
        state.SkipWithError(
            QStringLiteral("%1 generated rules fail validation").arg(invalid).toUtf8().constData());
    }
}

/// A runtime that takes everything and does nothing.
class IdleRuntime final : public RuleStoreRuntime {
public:
    /// Holds no rules, so it takes no edits of held rules.
    QCoro::Task<bool> apply(RuleHandOver handOver) override { co_return !handOver.editsOnly; }
    QCoro::Task<void> shutdown() override { co_return; }
    bool isStopping() const override { return false; }
    std::vector<AutomationRule> currentRules() const override { return {}; }
    std::optional<QString> loadedPermissionSignature() const override { return std::nullopt; }
    QCoro::Task<void> notifyInitialLoadCompleted() override { co_return; }
    QCoro::Task<RuleStopResult> stopRule(QUuid, std::optional<QUuid>) override { co_return RuleStopResult{}; }
    void applyClearStatuses(UuidSet) override {}
};

/// Rules in memory; loads the given document, drops saves.
class MemoryRepository final : public RuleRepository {
public:
    explicit MemoryRepository(RuleFile file)
        : m_file(std::move(file)) {}
    QCoro::Task<RuleLoadResult> load() override { co_return RuleLoadResult{m_file, std::nullopt}; }
    QCoro::Task<void> save(RuleFile) override { co_return; }
    QCoro::Task<std::vector<RuleBackupSnapshot>> listBackups() override { co_return {}; }
    QCoro::Task<RuleFile> restoreBackup(QString, RuleFile) override { co_return m_file; }

private:
    RuleFile m_file;
};

void BM_EditFanout(benchmark::State& state) {
    Services services;
    IdleRuntime runtime;
    RuleFile file;
    const int ruleCount = int(state.range(0));
    auto generated = benchmarkRules(state, services, ruleCount);
    if (!generated) {
        return;
    }
    file.rules = std::move(*generated);
    MemoryRepository repository(file);
    CrashReportTracker tracker(nullptr);
    ErrorReporter errors(tracker);
    RuleStore store({std::make_unique<RulePersistenceCoordinator>(repository, services.clock),
                     std::make_unique<RuleValidationCoordinator>(
                         RuleValidator{services.catalog}, services.permissions.cache(), services.shortcuts),
                     std::make_unique<RuleUndoCoordinator>(services.clock),
                     std::make_unique<RuleRuntimeCoordinator>(runtime, services.permissions.cache(),
                                                              services.hub, services.clock)},
                    services.settings, services.clock, errors);
    [[maybe_unused]] auto loading = store.performInitialLoad();
    services.clock.runDue();

    if (qsizetype(store.rules().size()) != ruleCount) {
        state.SkipWithError("the store did not load the rules");
        return;
    }
    const RuleBinding binding = *store.ruleBinding(file.rules[size_t(ruleCount / 2)].id);
    qint64 edit = 0;
    for (auto _ : state) {
        AutomationRule rule = binding.get();
        rule.ruleData.children[0].children[0].title = QStringLiteral("Step %1").arg(++edit);
        binding.set(std::move(rule));
        store.flushPendingEditFanout(true);
        services.clock.runDue();
    }
}

/// The rules file of the running application, in a folder of its own.
struct StoredRules {
    QTemporaryDir root;
    StorageLocations locations =
        StorageLocations::under(root.path() + QLatin1String("/data"), root.path() + QLatin1String("/cache"));
};

void BM_InitialLoad(benchmark::State& state) {
    Services services;
    const CatalogueRuleDocuments documents;
    const StoredRules stored;
    {
        std::vector<HandledStorageError> handled;
        const RuleStorageContext context{stored.locations, RuleBackupCalendar::system(),
                                         QDateTime::currentDateTimeUtc(), nullptr};
        saveRules(context, documents.document(int(state.range(0))), handled);
    }
    CrashReportTracker tracker(nullptr);
    ErrorReporter errors(tracker);
    qsizetype loaded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        IdleRuntime runtime;
        auto repository = std::make_unique<JSONRuleRepository>(stored.locations, services.clock,
                                                               RuleBackupCalendar::system());
        auto store = std::make_unique<RuleStore>(
            RuleStore::Coordinators{
                std::make_unique<RulePersistenceCoordinator>(*repository, services.clock),
                std::make_unique<RuleValidationCoordinator>(RuleValidator{services.catalog},
                                                            services.permissions.cache(), services.shortcuts),
                std::make_unique<RuleUndoCoordinator>(services.clock),
                std::make_unique<RuleRuntimeCoordinator>(runtime, services.permissions.cache(), services.hub,
                                                         services.clock)},
            services.settings, services.clock, errors);
        state.ResumeTiming();
        QCoro::Task<void> loading = store->performInitialLoad();
        while (!loading.isReady()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            services.clock.runDue();
        }
        state.PauseTiming();
        loaded = qsizetype(store->rules().size());
        // The document is freed with the store, and the repository's worker ends, untimed.
        store.reset();
        repository.reset();
        state.ResumeTiming();
    }
    if (loaded != state.range(0)) {
        state.SkipWithError(QStringLiteral("the store holds %1 rules").arg(loaded).toUtf8().constData());
    }
}

BENCHMARK(BM_ValidationUpdateAfterAdd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditFanout)->ArgName("rules")->Arg(kRuleCount)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InitialLoad)
    ->ArgName("rules")
    ->Arg(1000)
    ->Arg(10000)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mivo

int main(int argc, char** argv) {
    // The permission services and the notification hub need the application object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
