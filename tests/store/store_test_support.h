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
    struct Change {
        std::vector<AutomationRule> rules;
        QHash<QUuid, bool> validity;
    };

    /// Records what it is handed as a reload, a change or a re-arming, as the runtime would
    /// take it; the shared versions too. Edited rules alone are put into `current` (false when
    /// `current` lacks one); re-armings are answered from `rearmAnswers`.
    QCoro::Task<bool> apply(RuleHandOver handOver) override;
    QCoro::Task<void> shutdown() override;
    bool isStopping() const override { return stopping; }
    std::vector<AutomationRule> currentRules() const override { return current; }
    std::optional<QString> loadedPermissionSignature() const override { return loadedPermissions; }
    QCoro::Task<void> notifyInitialLoadCompleted() override;
    QCoro::Task<RuleStopResult> stopRule(QUuid ruleID, std::optional<QUuid> askingExecutionID) override;
    void applyClearStatuses(QSet<QUuid> ruleIDs) override { clears.push_back(std::move(ruleIDs)); }

    /// Forgets what was recorded so far.
    void clearRecords();

    /// Answers of the next reloads, in order; true once they run out.
    std::deque<bool> reloadAnswers;
    /// Answers of the next re-armings, in order; true once they run out.
    std::deque<bool> rearmAnswers;
    bool stopping = false;
    std::vector<AutomationRule> current;
    /// Awaited by the first reload, as the engine's runtime awaits the first permission refresh.
    std::function<QCoro::Task<void>()> firstPermissionRefresh;
    /// Read by each reload as the permission states it validates with; none leaves them unknown.
    std::function<QString()> permissionSignature;
    std::optional<QString> loadedPermissions;

    std::vector<std::vector<AutomationRule>> reloads;
    /// The store's validity each reload was given, none for a reload without one.
    std::vector<std::optional<RuleStoreValidity>> reloadValidities;
    std::vector<Change> changes;
    std::vector<Change> rearms;
    /// The shared versions of every reload and change that came with them, in order.
    std::vector<SharedAutomationRules> sharedHandOvers;
    std::vector<QSet<QUuid>> clears;
    int initialLoadNotifications = 0;
    int shutdowns = 0;

private:
    QCoro::Task<bool> reload(std::vector<AutomationRule> rules);
    QCoro::Task<bool> rearm(std::vector<AutomationRule> rules, QHash<QUuid, bool> validity, bool editsOnly);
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
