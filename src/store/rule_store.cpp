#include "store/rule_store.h"

#include "model/json/json_coding.h"
#include "platform/rule_coded_error.h"
#include "platform/settings.h"
#include "shared/error_reporter.h"
#include "store/handled_error_report.h"

#include <QScopeGuard>

namespace mivo {

RuleStore::RuleStore(Coordinators coordinators, Settings& settings, Clock& clock, const ErrorReporter& errors,
                     QObject* parent)
    : QObject(parent)
    , m_persistence(std::move(coordinators.persistence))
    , m_validation(std::move(coordinators.validation))
    , m_undo(std::move(coordinators.undo))
    , m_runtime(std::move(coordinators.runtime))
    , m_settings(settings)
    , m_clock(clock)
    , m_errors(errors) {
    Q_ASSERT(m_persistence && m_validation && m_undo && m_runtime);
    // Observers of the store also learn of new validation results and of undo availability;
    // the save status is read from the persistence coordinator itself.
    connect(m_validation.get(), &RuleValidationCoordinator::resultsChanged, this, [this] {
        // A single rule validated alone keeps the scope its caller set.
        emitChanged(m_validatingRuleOnly ? ChangeScope{m_validatingRuleOnly, false} : ChangeScope{});
    });
    connect(m_undo.get(), &RuleUndoCoordinator::changed, this, [this] { emitChanged({std::nullopt, true}); });
}

RuleStore::~RuleStore() {
    *m_alive = false;
    if (auto pending = std::move(m_pendingEditFanout)) {
        pending->cancel();
    }
    dropPendingDeletions();
}

void RuleStore::setSelectedRuleID(std::optional<QUuid> ruleID) {
    const bool differs = m_selectedRuleID != ruleID;
    m_selectedRuleID = std::move(ruleID);
    persistSelectedRuleID();
    if (differs) {
        emit changed();
    }
}

void RuleStore::persistSelectedRuleID() {
    if (m_selectedRuleID) {
        m_settings.setValue(kLastSelectedRuleIDKey, uuidText(*m_selectedRuleID));
    } else {
        m_settings.remove(kLastSelectedRuleIDKey);
    }
}

std::optional<QUuid> RuleStore::storedSelectedRuleID() const {
    const auto id = uuidFromText(m_settings.stringValue(kLastSelectedRuleIDKey));
    return id && findRule(*id) ? id : std::nullopt;
}

std::optional<QUuid> RuleStore::firstRuleIDInSidebarOrder() const {
    for (const RootListEntry& entry : rootListEntries()) {
        if (entry.kind == RootListEntry::Kind::rule) {
            return entry.id;
        }
        if (const auto members = groupRuleIDs(entry.id); !members.empty()) {
            return members.front();
        }
    }
    // Rules whose groups are all missing appear nowhere in the sidebar.
    return m_rules.empty() ? std::nullopt : std::optional(m_rules.front().id);
}

RuleStartBehavior RuleStore::defaultStartBehavior() const {
    return m_settings.stringValue(kDefaultStartBehaviorKey) == QLatin1String("askBeforeRunning")
               ? RuleStartBehavior::askBeforeRunning
               : RuleStartBehavior::runAutomatically;
}

RuleNotificationBehavior RuleStore::defaultNotificationBehavior() const {
    return m_settings.stringValue(kDefaultNotificationBehaviorKey) == QLatin1String("showNotifications")
               ? RuleNotificationBehavior::showNotifications
               : RuleNotificationBehavior::staySilent;
}

RuleFile RuleStore::currentFile() const {
    RuleFile file;
    file.schemaVersion = RuleFile::kSupportedSchemaVersion;
    file.rules = m_rules;
    file.groups = m_groups;
    return file;
}

QCoro::Task<void> RuleStore::performInitialLoad() {
    if (m_initialLoadStarted) {
        // Shares the state of the store's event, so it stays valid should the store go.
        const AsyncEvent finished = m_initialLoadFinished;
        co_await finished.wait();
        co_return;
    }
    m_initialLoadStarted = true;
    AsyncEvent finished = m_initialLoadFinished;
    co_await loadInitialRules();
    finished.set();
}

QCoro::Task<void> RuleStore::loadInitialRules() {
    auto alive = m_alive;
    RuleRuntimeCoordinator& runtime = *m_runtime;
    std::optional<RuleLoadResult> loaded;
    std::exception_ptr failure;
    try {
        loaded = co_await m_persistence->loadRules();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) {
        co_return;
    }
    if (failure) {
        reportInitialLoadFailure(failure);
        m_loadState = LoadState::loadFailed;
        m_loadErrorMessage = errorDescription(failure);
        emit changed();
        // The providers that wait for the first rules go on with none.
        runtime.setRequiresInitialLoadCompletion(false);
        RuleStoreRuntime& rules = runtime.runtime();
        co_await rules.notifyInitialLoadCompleted();
        co_return;
    }
    m_recoveryReport = std::move(loaded->recovery);
    m_loadState = LoadState::loaded;
    replaceContents(std::move(loaded->file), false);
    co_await runtime.completeInitialLoad(m_rules, m_validation->resultsByRuleID());
}

void RuleStore::reportInitialLoadFailure(const std::exception_ptr& error) const {
    m_errors.report(
        handledErrorReport(error, QStringLiteral("persistence"), QStringLiteral("initial_rule_load")));
}

void RuleStore::replaceContents(RuleFile file, bool clearUndoHistory) {
    dropPendingDeletions();
    m_rules = std::move(file.rules);
    m_groups = std::move(file.groups);
    m_selectedRuleID = storedSelectedRuleID();
    if (!m_selectedRuleID) {
        m_selectedRuleID = firstRuleIDInSidebarOrder();
    }
    persistSelectedRuleID();
    if (clearUndoHistory) {
        m_undo->removeAllHistories();
    } else {
        UuidSet ids;
        for (const AutomationRule& rule : m_rules) {
            ids.insert(rule.id);
        }
        m_undo->retainHistories(ids);
    }
    m_validation->update(m_rules);
    emit changed();
}

void RuleStore::emitChanged(ChangeScope scope) {
    ChangeScope outer = std::exchange(m_changeScope, std::move(scope));
    emit changed();
    m_changeScope = std::move(outer);
}

void RuleStore::storeRuleEdit(AutomationRule rule, std::size_t index, bool structureChanged) {
    const QUuid id = rule.id;
    m_pendingEditedRuleIDs.insert(id);
    m_rules[index] = std::move(rule);
    emitChanged({id, false});
    scheduleEditFanout(structureChanged ? kStructuralEditFanoutDelay : kEditFanoutDelay);
}

void RuleStore::scheduleEditFanout(Clock::Duration delay) {
    if (auto pending = std::move(m_pendingEditFanout)) {
        pending->cancel();
    }
    m_pendingEditFanout = std::make_unique<CancellationSource>();
    [[maybe_unused]] auto running = runEditFanoutLater(delay, m_pendingEditFanout->token());
}

QCoro::Task<void> RuleStore::runEditFanoutLater(Clock::Duration delay, CancellationToken token) {
    try {
        co_await m_clock.sleep(delay, token);
    } catch (const CancellationError&) {
        co_return;
    }
    // The store cancels the fan-out when it goes, so a finished sleep finds it alive.
    if (!token.isCancelled()) {
        flushPendingEditFanout(true);
    }
}

void RuleStore::flushPendingEditFanout(bool save) {
    if (auto pending = std::move(m_pendingEditFanout)) {
        pending->cancel();
    }
    const UuidSet edited = std::exchange(m_pendingEditedRuleIDs, {});
    const bool full = std::exchange(m_requiresFullEditFanout, false);
    if (full || edited.size() >= 2) {
        m_validation->update(m_rules);
        syncRuntime();
    } else if (edited.size() == 1) {
        // A rule deleted since its edit is skipped; the save still happens.
        if (const AutomationRule* rule = findRule(*edited.cbegin())) {
            m_validatingRuleOnly = rule->id;
            const auto unset = qScopeGuard([this] { m_validatingRuleOnly.reset(); });
            m_validation->validate(*rule);
            m_runtime->updateRule(*rule, m_rules, m_validation->result(rule->id).isValid());
        }
    } else {
        return;
    }
    if (save) {
        // The coordinator owns no copy until it writes: the store outlives its pending save.
        m_persistence->scheduleSave([this] { return currentFile(); }, true);
    }
}

void RuleStore::syncRuntime() { m_runtime->update(m_rules, m_validation->resultsByRuleID()); }

void RuleStore::revalidateForPlatformChange() {
    if (m_loadState != LoadState::loaded) {
        return;
    }
    // The context of every result changed with the platform's signature: all are due again,
    // and the runtime takes the rules with their new results.
    m_validation->update(m_rules);
    syncRuntime();
}

} // namespace mivo
