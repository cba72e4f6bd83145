#include "store/rule_persistence_coordinator.h"

namespace mivo {

RulePersistenceCoordinatorError::RulePersistenceCoordinatorError(Kind kind, QString code, QString message)
    : RuleCodedError(std::move(code), std::move(message))
    , m_kind(kind) {}

RulePersistenceCoordinatorError RulePersistenceCoordinatorError::initialLoadNotCompleted() {
    return {
        Kind::initialLoadNotCompleted, QStringLiteral("initial_load_not_completed"),
        QStringLiteral("Rules cannot be saved because the existing Rules file did not load successfully.")};
}

RulePersistenceCoordinatorError RulePersistenceCoordinatorError::restoreInProgress() {
    return {Kind::restoreInProgress, QStringLiteral("restore_in_progress"),
            QStringLiteral("Rules cannot be saved while a Rule backup is being restored.")};
}

namespace {

bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

RulePersistenceCoordinator::RulePersistenceCoordinator(RuleRepository& repository, Clock& clock,
                                                       Clock::Duration debounceInterval,
                                                       Clock::Duration savedDisplayDuration, QObject* parent)
    : QObject(parent)
    , m_repository(repository)
    , m_clock(clock)
    , m_debounceInterval(debounceInterval)
    , m_savedDisplayDuration(savedDisplayDuration) {}

RulePersistenceCoordinator::~RulePersistenceCoordinator() {
    *m_alive = false;
    cancelPendingTasks();
}

void RulePersistenceCoordinator::cancelPendingTasks() {
    if (auto pending = std::move(m_debouncedSave)) {
        pending->cancel();
    }
    if (auto pending = std::move(m_clearSavedStatus)) {
        pending->cancel();
    }
}

void RulePersistenceCoordinator::setStatus(Status status) {
    if (m_status != status) {
        m_status = std::move(status);
        emit statusChanged();
    }
}

void RulePersistenceCoordinator::setLastErrorMessage(std::optional<QString> message) {
    if (m_lastErrorMessage != message) {
        m_lastErrorMessage = std::move(message);
        emit statusChanged();
    }
}

void RulePersistenceCoordinator::recordFailure(const QString& message) {
    if (auto pending = std::move(m_clearSavedStatus)) {
        pending->cancel();
    }
    setLastErrorMessage(message);
    setStatus(Status::failed(message));
}

void RulePersistenceCoordinator::markSaved() {
    if (auto pending = std::move(m_clearSavedStatus)) {
        pending->cancel();
    }
    setStatus(Status::saved());
    m_clearSavedStatus = std::make_unique<CancellationSource>();
    [[maybe_unused]] auto running = clearSavedStatusLater(m_clearSavedStatus->token());
}

QCoro::Task<void> RulePersistenceCoordinator::clearSavedStatusLater(CancellationToken token) {
    try {
        co_await m_clock.sleep(m_savedDisplayDuration, token);
    } catch (const CancellationError&) {
        co_return;
    }
    if (token.isCancelled()) {
        co_return;
    }
    m_clearSavedStatus.reset();
    if (m_status.kind == Status::Kind::saved) {
        setStatus(Status::idle());
    }
}

QCoro::Task<RuleLoadResult> RulePersistenceCoordinator::loadRules() {
    auto alive = m_alive;
    std::exception_ptr failure;
    std::optional<RuleLoadResult> loaded;
    try {
        loaded = co_await m_repository.load();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) {
        throw CancellationError();
    }
    if (failure) {
        m_hasLoadedRulesSuccessfully = false;
        recordFailure(errorDescription(failure));
        std::rethrow_exception(failure);
    }
    m_hasLoadedRulesSuccessfully = true;
    setLastErrorMessage(std::nullopt);
    setStatus(Status::idle());
    co_return std::move(*loaded);
}

void RulePersistenceCoordinator::scheduleSave(RuleFile file, bool showsProgress) {
    scheduleSave([file = std::move(file)] { return file; }, showsProgress);
}

void RulePersistenceCoordinator::scheduleSave(DocumentSource document, bool showsProgress) {
    if (!m_hasLoadedRulesSuccessfully || m_isRestoringRules) {
        return;
    }
    cancelPendingTasks();
    setStatus(showsProgress ? Status::saving() : Status::idle());
    m_debouncedSave = std::make_unique<CancellationSource>();
    [[maybe_unused]] auto running =
        runDebouncedSave(std::move(document), showsProgress, m_debouncedSave->token());
}

QCoro::Task<void> RulePersistenceCoordinator::runDebouncedSave(DocumentSource document, bool showsProgress,
                                                               CancellationToken token) {
    try {
        co_await m_clock.sleep(m_debounceInterval, token);
    } catch (const CancellationError&) {
        co_return;
    }
    if (token.isCancelled()) {
        co_return;
    }
    RuleFile file = document();
    // From here the write runs to its end: a newer request writes its own document after it,
    // in order, on the repository's queue.
    auto alive = m_alive;
    std::exception_ptr failure;
    try {
        co_await m_repository.save(std::move(file));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive || (failure && isCancellation(failure))) {
        co_return;
    }
    if (failure) {
        recordFailure(errorDescription(failure));
        co_return;
    }
    setLastErrorMessage(std::nullopt);
    if (showsProgress) {
        markSaved();
    }
}

QCoro::Task<void> RulePersistenceCoordinator::saveNow(RuleFile file) {
    if (!m_hasLoadedRulesSuccessfully) {
        const auto error = RulePersistenceCoordinatorError::initialLoadNotCompleted();
        // The load's own error stays shown: it says more than this one.
        if (!m_lastErrorMessage) {
            recordFailure(error.message());
        }
        throw error;
    }
    if (m_isRestoringRules) {
        throw RulePersistenceCoordinatorError::restoreInProgress();
    }
    co_await showingProgress(m_repository.save(std::move(file)));
}

template <typename T> QCoro::Task<T> RulePersistenceCoordinator::showingProgress(QCoro::Task<T> operation) {
    cancelPendingTasks();
    setStatus(Status::saving());
    auto alive = m_alive;
    std::exception_ptr failure;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await operation;
        } else {
            result = co_await operation;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) {
        throw CancellationError();
    }
    if (failure) {
        recordFailure(errorDescription(failure));
        std::rethrow_exception(failure);
    }
    setLastErrorMessage(std::nullopt);
    markSaved();
    if constexpr (!std::is_void_v<T>) {
        co_return std::move(*result);
    }
}

QCoro::Task<RuleFile> RulePersistenceCoordinator::restore(QString backupID, RuleFile current) {
    if (!m_hasLoadedRulesSuccessfully) {
        throw RulePersistenceCoordinatorError::initialLoadNotCompleted();
    }
    if (m_isRestoringRules) {
        throw RulePersistenceCoordinatorError::restoreInProgress();
    }
    m_isRestoringRules = true;
    auto alive = m_alive;
    try {
        RuleFile restored =
            co_await showingProgress(m_repository.restoreBackup(std::move(backupID), std::move(current)));
        m_isRestoringRules = false;
        co_return restored;
    } catch (...) {
        if (*alive) {
            m_isRestoringRules = false;
        }
        throw;
    }
}

QCoro::Task<std::vector<RuleBackupSnapshot>> RulePersistenceCoordinator::listBackups() {
    if (!m_hasLoadedRulesSuccessfully) {
        throw RulePersistenceCoordinatorError::initialLoadNotCompleted();
    }
    co_return co_await m_repository.listBackups();
}

} // namespace mivo
