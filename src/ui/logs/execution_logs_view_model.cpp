#include "ui/logs/execution_logs_view_model.h"

#include "platform/clock.h"
#include "platform/notification_hub.h"
#include "platform/rule_coded_error.h"
#include "ui/logs/execution_log_reader.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcExecutionLogs, "mivo.ui.logs")

namespace mivo {

namespace {

using namespace std::chrono_literals;

const QString kDidAppendEntry = QStringLiteral("Mivo.RuleLogger.didAppendEntry");
const QString kDidFailToPersistEntry = QStringLiteral("Mivo.RuleLogger.didFailToPersistEntry");
constexpr auto kRefreshDelay = 100ms;

bool abandoned(const QPointer<ExecutionLogsViewModel>& self, const CancellationToken& token) {
    // The token first: a model being destroyed cancels before its QPointer clears.
    return token.isCancelled() || !self;
}

enum class ReadDirection { older, newer };

/// Lets the reader see everything written so far, then reads up to a page before (`older`)
/// or after (`newer`) the cursor. None when the read failed; the failure is logged as `what`.
QCoro::Task<std::optional<RuleLoggerLogPage>> readPrepared(ExecutionLogReader& reader,
                                                           ReadDirection direction,
                                                           std::optional<RuleLoggerLogCursor> cursor,
                                                           std::optional<QString> query, const char* what) {
    try {
        QCoro::Task<RuleLogPersistenceSnapshot> preparing = reader.prepareForReading();
        co_await preparing;
        QCoro::Task<RuleLoggerLogPage> reading =
            direction == ReadDirection::older
                ? reader.readPage(ExecutionLogsViewModel::kPageSize, cursor, query)
                : reader.readLatestPage(cursor, ExecutionLogsViewModel::kPageSize, query);
        co_return co_await reading;
    } catch (const CancellationError&) {
    } catch (const std::exception& error) {
        qCWarning(lcExecutionLogs) << what << error.what();
    }
    co_return std::nullopt;
}

} // namespace

ExecutionLogsViewModel::ExecutionLogsViewModel(ExecutionLogScope scope, ExecutionLogReader& reader,
                                               Clock& clock, NotificationHub& notifications, QObject* parent)
    : QObject(parent)
    , m_reader(reader)
    , m_clock(clock)
    , m_notifications(notifications)
    , m_scope(scope)
    , m_searchQuery(scope.searchQuery()) {}

ExecutionLogsViewModel::~ExecutionLogsViewModel() {
    m_observerContext.reset();
    if (const std::shared_ptr<Session> session = std::move(m_session)) {
        session->cancellation.cancel();
    }
}

void ExecutionLogsViewModel::reload() {
    if (m_session) {
        return;
    }
    m_session = std::make_shared<Session>();
    m_didLoadInitialPage = false;
    m_observerContext = std::make_unique<QObject>();
    m_notifications.observe(kDidAppendEntry, m_observerContext.get(),
                            [this](const QVariantMap&) { requestRefresh(); });
    m_notifications.observe(kDidFailToPersistEntry, m_observerContext.get(), [this](const QVariantMap&) {
        [[maybe_unused]] auto fetching = fetchLastWriteFailure(QPointer(this), m_session);
    });
    m_isLoading = true;
    emit changed();
    [[maybe_unused]] auto loading = loadInitialPage(QPointer(this), m_session, m_searchQuery);
}

void ExecutionLogsViewModel::stop() {
    m_observerContext.reset();
    if (const std::shared_ptr<Session> session = std::move(m_session)) {
        session->cancellation.cancel();
    }
    m_refreshRequested = false;
    m_needsRefreshAfterInitialLoad = false;
    m_isLoading = false;
    emit changed();
}

void ExecutionLogsViewModel::setScope(const ExecutionLogScope& scope) {
    if (scope == m_scope) {
        return;
    }
    stop();
    m_scope = scope;
    m_searchQuery = scope.searchQuery();
    resetAndReload();
}

void ExecutionLogsViewModel::setSearchQuery(const QString& text) {
    const QString trimmed = text.trimmed();
    const std::optional<QString> query = trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
    if (query == m_searchQuery) {
        return;
    }
    stop();
    m_searchQuery = query;
    resetAndReload();
}

void ExecutionLogsViewModel::resetAndReload() {
    m_executions.clear();
    m_nextCursor.reset();
    m_latestLogCursor.reset();
    m_visibleLogCursor.reset();
    m_hasMore = false;
    m_hasNewLogs = false;
    m_didLoadInitialPage = false;
    m_isFollowingLatest = true;
    reload();
}

void ExecutionLogsViewModel::merge(const std::vector<RuleLoggerStoredEntry>& entries) {
    if (!entries.empty()) {
        m_executions = mergeExecutionLogs(std::move(m_executions), entries);
    }
}

QCoro::Task<void> ExecutionLogsViewModel::loadInitialPage(QPointer<ExecutionLogsViewModel> self,
                                                          std::shared_ptr<Session> session,
                                                          std::optional<QString> query) {
    const CancellationToken token = session->cancellation.token();
    ExecutionLogReader& reader = self->m_reader;
    QCoro::Task<std::optional<RuleLoggerLogPage>> reading =
        readPrepared(reader, ReadDirection::older, std::nullopt, std::move(query),
                     "The newest log page could not be read:");
    const std::optional<RuleLoggerLogPage> page = co_await reading;
    if (abandoned(self, token)) {
        co_return;
    }
    ExecutionLogsViewModel& model = *self;
    model.m_isLoading = false;
    model.m_didLoadInitialPage = true;
    if (page) {
        model.m_executions = mergeExecutionLogs({}, page->entries);
        model.m_nextCursor = page->nextCursor;
        model.m_latestLogCursor = page->endCursor;
        model.m_visibleLogCursor = page->endCursor;
        model.m_hasMore = page->nextCursor.has_value();
        model.m_hasNewLogs = false;
        model.m_isFollowingLatest = true;
    } else {
        model.m_executions.clear();
        model.m_hasMore = false;
    }
    emit model.changed();
    if (model.m_needsRefreshAfterInitialLoad) {
        model.m_needsRefreshAfterInitialLoad = false;
        model.requestRefresh();
    }
    QCoro::Task<void> fetching = fetchLastWriteFailure(self, session);
    co_await fetching;
}

QCoro::Task<void> ExecutionLogsViewModel::fetchLastWriteFailure(QPointer<ExecutionLogsViewModel> self,
                                                                std::shared_ptr<Session> session) {
    if (!session || abandoned(self, session->cancellation.token())) {
        co_return;
    }
    const CancellationToken token = session->cancellation.token();
    QCoro::Task<std::optional<RuleLoggerLogWriteFailure>> fetching = self->m_reader.lastWriteFailure();
    std::optional<RuleLoggerLogWriteFailure> failure = co_await fetching;
    if (abandoned(self, token)) {
        co_return;
    }
    self->m_lastPersistenceFailure = std::move(failure);
    emit self->changed();
}

void ExecutionLogsViewModel::requestRefresh() {
    if (!m_session) {
        return;
    }
    if (!m_didLoadInitialPage) {
        m_needsRefreshAfterInitialLoad = true;
        return;
    }
    m_refreshRequested = true;
    if (!m_session->refreshLoopRunning) {
        m_session->refreshLoopRunning = true;
        [[maybe_unused]] auto refreshing = runRefreshLoop(QPointer(this), m_session);
    }
}

QCoro::Task<void> ExecutionLogsViewModel::runRefreshLoop(QPointer<ExecutionLogsViewModel> self,
                                                         std::shared_ptr<Session> session) {
    const CancellationToken token = session->cancellation.token();
    Clock& clock = self->m_clock;
    try {
        // Requests that arrive meanwhile are served by the first pass.
        QCoro::Task<void> waiting = clock.sleep(kRefreshDelay, token);
        co_await waiting;
        while (!abandoned(self, token)) {
            if (self->m_isLoading) {
                QCoro::Task<void> waitingForLoad = clock.sleep(kRefreshDelay, token);
                co_await waitingForLoad;
                continue;
            }
            self->m_refreshRequested = false;
            QCoro::Task<void> pass = refreshPass(self, session);
            co_await pass;
            if (abandoned(self, token)) {
                co_return;
            }
            if (!self->m_refreshRequested) {
                session->refreshLoopRunning = false;
                co_return;
            }
        }
    } catch (const CancellationError&) {
    }
}

QCoro::Task<void> ExecutionLogsViewModel::refreshPass(QPointer<ExecutionLogsViewModel> self,
                                                      std::shared_ptr<Session> session) {
    const CancellationToken token = session->cancellation.token();
    ExecutionLogReader& reader = self->m_reader;
    std::optional<RuleLoggerLogCursor> cursor = self->m_latestLogCursor;
    bool found = false;
    while (true) {
        QCoro::Task<std::optional<RuleLoggerLogPage>> reading = readPrepared(
            reader, ReadDirection::newer, cursor, self->m_searchQuery, "New log entries could not be read:");
        const std::optional<RuleLoggerLogPage> read = co_await reading;
        // A failed read ends the pass; what its earlier reads merged stays.
        if (abandoned(self, token) || !read) {
            co_return;
        }
        const RuleLoggerLogPage& page = *read;
        ExecutionLogsViewModel& model = *self;
        const RuleLoggerLogCursor next = page.nextIncrementalCursor.value_or(page.endCursor);
        model.m_latestLogCursor = next;
        found = found || !page.entries.empty() || page.nextIncrementalCursor.has_value();
        if (model.m_isFollowingLatest) {
            model.merge(page.entries);
            model.m_visibleLogCursor = next;
        }
        const bool noProgress = cursor && page.nextIncrementalCursor == cursor;
        if (!page.nextIncrementalCursor || noProgress) {
            if (model.m_isFollowingLatest) {
                model.m_hasNewLogs = false;
            } else if (found) {
                model.m_hasNewLogs = true;
            }
            // A pass that found nothing while not following leaves the flag: entries that an
            // earlier pass read may still wait between the shown and the latest cursor.
            emit model.changed();
            co_return;
        }
        emit model.changed();
        cursor = page.nextIncrementalCursor;
    }
}

QCoro::Task<void> ExecutionLogsViewModel::loadOlder() {
    if (m_isLoading || !m_nextCursor) {
        co_return;
    }
    const QPointer<ExecutionLogsViewModel> self(this);
    const CancellationToken token = m_session ? m_session->cancellation.token() : CancellationToken();
    m_isFollowingLatest = false;
    m_isLoading = true;
    emit changed();
    QCoro::Task<std::optional<RuleLoggerLogPage>> reading = readPrepared(
        m_reader, ReadDirection::older, m_nextCursor, m_searchQuery, "An older log page could not be read:");
    const std::optional<RuleLoggerLogPage> page = co_await reading;
    if (abandoned(self, token)) {
        co_return;
    }
    if (!page) {
        m_hasMore = false;
        m_isLoading = false;
        emit changed();
        co_return;
    }
    merge(page->entries);
    m_nextCursor = page->nextCursor;
    m_hasMore = page->nextCursor.has_value();
    m_isLoading = false;
    emit changed();
}

QCoro::Task<void> ExecutionLogsViewModel::loadNewer() {
    if (m_isLoading) {
        co_return;
    }
    const QPointer<ExecutionLogsViewModel> self(this);
    const CancellationToken token = m_session ? m_session->cancellation.token() : CancellationToken();
    m_isLoading = true;
    emit changed();
    QCoro::Task<std::optional<RuleLoggerLogPage>> reading =
        readPrepared(m_reader, ReadDirection::newer, m_visibleLogCursor, m_searchQuery,
                     "Newer log entries could not be read:");
    const std::optional<RuleLoggerLogPage> page = co_await reading;
    if (abandoned(self, token)) {
        co_return;
    }
    if (!page) {
        m_isLoading = false;
        emit changed();
        co_return;
    }
    merge(page->entries);
    m_visibleLogCursor = page->nextIncrementalCursor.value_or(page->endCursor);
    m_hasNewLogs = page->nextIncrementalCursor.has_value() ||
                   (m_latestLogCursor.has_value() && m_latestLogCursor != m_visibleLogCursor);
    m_isFollowingLatest = !m_hasNewLogs;
    m_isLoading = false;
    emit changed();
}

} // namespace mivo
