#pragma once

#include "model/catalog/rule_component_catalog.h"
#include "model/rule_document_fixtures.h"
#include "shared/device_id_provider.h"
#include "shared/error_reporter.h"
#include "shared/recording_telemetry_clients.h"
#include "shared/rule_shortcut_catalog_snapshot.h"
#include "shared/simulated_platform_fixture.h"
#include "shared/system_permissions.h"
#include "storage/rule_repository.h"
#include "store/rule_store.h"
#include "store/rule_store_runtime.h"

#include <deque>
#include <memory>
#include <vector>

namespace mivo::test {

using namespace std::chrono_literals;

/// What a runtime was handed, one list per call.
using RuleLists = std::vector<std::vector<AutomationRule>>;

/// A runtime that records what it is handed. Every call completes at once.
class FakeRuleRuntime final : public RuleStoreRuntime {
public:
    /// One hand-over as it came.
    struct HandOver {
        /// Copies of the rules handed over; for a hand-over of the runtime's own rules, those
        /// it held then.
        std::vector<AutomationRule> rules;
        bool editsOnly = false;
        bool heldRules = false;
        UuidHash<bool> validity;
        std::optional<RuleStoreValidity> storeValidity;
    };

    /// Records the hand-over and answers from `answers`; what it takes goes into `current`
    /// (edited rules alone in their places: false, taking nothing, when `current` lacks one).
    /// The first one awaits `firstPermissionRefresh`.
    QCoro::Task<bool> apply(RuleHandOver handOver) override;
    QCoro::Task<void> shutdown() override;
    bool isStopping() const override { return stopping; }
    std::vector<AutomationRule> currentRules() const override { return current; }
    std::optional<QString> loadedPermissionSignature() const override { return loadedPermissions; }
    QCoro::Task<void> notifyInitialLoadCompleted() override;
    QCoro::Task<RuleStopResult> stopRule(QUuid ruleID, std::optional<QUuid> askingExecutionID) override;
    void applyClearStatuses(UuidSet ruleIDs) override { clears.push_back(std::move(ruleIDs)); }

    /// Forgets what was recorded so far.
    void clearRecords();
    /// The rules of every hand-over of a whole list (the runtime's own included), in order.
    RuleLists wholeLists() const;
    /// The hand-overs of edited rules alone, in order.
    std::vector<HandOver> edits() const;

    /// Answers of the next hand-overs, in order; true once they run out.
    std::deque<bool> answers;
    bool stopping = false;
    std::vector<AutomationRule> current;
    /// Awaited by the first hand-over, as the engine's runtime awaits the first permission
    /// refresh.
    std::function<QCoro::Task<void>()> firstPermissionRefresh;
    /// Read by each hand-over as the permission states it arms under; none leaves them unknown.
    std::function<QString()> permissionSignature;
    std::optional<QString> loadedPermissions;

    std::vector<HandOver> handOvers;
    /// The shared versions of every hand-over that came with rules, in order.
    std::vector<SharedAutomationRules> sharedHandOvers;
    std::vector<UuidSet> clears;
    int initialLoadNotifications = 0;
    int shutdowns = 0;

private:
    bool takeEdited(const std::vector<AutomationRule>& edited);
};

/// Rules in memory; every operation completes at once. A set error fails the operation.
class MemoryRuleRepository final : public RuleRepository {
public:
    QCoro::Task<RuleLoadResult> load() override;
    QCoro::Task<void> save(RuleFile file) override;
    QCoro::Task<std::vector<RuleBackupSnapshot>> listBackups() override;
    QCoro::Task<RuleFile> restoreBackup(QString backupID, RuleFile current) override;

    RuleLoadResult stored;
    /// When set, a load waits for it.
    std::optional<AsyncEvent> loadGate;
    std::exception_ptr loadError;
    std::exception_ptr saveError;
    int loads = 0;
    std::vector<RuleFile> saves;
};

/// A trigger-and-action rule that validates with the real catalogue: on wake, wait 1 s.
AutomationRule validRule(int id);
/// `rule` with its first action's delay set to `seconds` (a content edit, same structure).
AutomationRule withDelay(AutomationRule rule, qint64 seconds);

/// The store and its coordinators on the simulated platform, with the real catalogue, a fake
/// runtime and handled-error reports recorded.
class StoreHarness {
public:
    StoreHarness();
    ~StoreHarness();

    /// Builds the store on `repository` and lets the permission cache fill, then forgets what
    /// the runtime recorded meanwhile.
    RuleStore& makeStore(RuleRepository& repository);
    RuleStore& store() { return *m_store; }
    /// Builds the store on `repository` holding `file`, loads it and forgets what the runtime
    /// recorded.
    RuleStore& loaded(MemoryRuleRepository& repository, RuleFile file);
    /// Runs the initial load to its end.
    void load();
    /// Moves the simulated clock.
    void advance(Clock::Duration delta) { sim.clock.advance(delta); }
    std::vector<HandledErrorEvent> reportedErrors();

    SimulatedPlatform sim;
    SystemPermissions permissions{sim.platform};
    RuleShortcutCatalog shortcuts{sim.scripts, sim.clock, sim.hub};
    RuleComponentCatalog catalog;
    FakeRuleRuntime runtime;

private:
    MemorySettings m_deviceSettings;
    DeviceIDProvider m_deviceIDs{m_deviceSettings, QStringLiteral("/nonexistent/machine-id")};
    std::shared_ptr<RecordedCrashReports> m_reports = std::make_shared<RecordedCrashReports>();
    CrashReportTracker m_tracker{std::make_unique<RecordingCrashReportClient>(m_reports)};
    ErrorReporter m_reporter{m_tracker, [] {
                                 return false;
                             }};
    std::unique_ptr<RuleStore> m_store;
};

} // namespace mivo::test
