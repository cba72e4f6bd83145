#pragma once

#include "engine/logging/rule_log_reader.h"
#include "engine/records/rule_logger_log_write_failure.h"
#include "platform/cancellation_token.h"
#include "ui/logs/execution_log_scope.h"
#include "ui/logs/rule_execution_log.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

class Clock;
class ExecutionLogReader;
class NotificationHub;

/// The state behind the log window: pages the execution log in reads of 160 entries (the
/// newest page first, older pages on demand), groups the entries into runs, and keeps the list
/// current while the logger appends: new entries are merged at once while the list follows the
/// latest entries, else announced by `hasNewLogs` until `loadNewer` fetches them. The scope
/// (one run or all) and the search query narrow what the reads return.
///
/// Main thread. Reads are awaited from the main thread and run off it. Appended-entry
/// notifications are folded: one refresh pass 100 ms (on the clock) after the first, at most
/// one more for those that arrive while a pass runs. The reader, clock and hub must outlive the
/// model; destroying it, or `stop`, abandons its reads.
class ExecutionLogsViewModel final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kPageSize = 160;

    ExecutionLogsViewModel(ExecutionLogScope scope, ExecutionLogReader& reader, Clock& clock,
                           NotificationHub& notifications, QObject* parent = nullptr);
    ~ExecutionLogsViewModel() override;

    const QList<RuleExecutionLog>& executions() const { return m_executions; }
    /// A first-page, newer or older load is running.
    bool isLoading() const { return m_isLoading; }
    /// Older entries can be loaded.
    bool hasMore() const { return m_hasMore; }
    /// Matching entries newer than the shown ones exist and are not merged.
    bool hasNewLogs() const { return m_hasNewLogs; }
    /// The first page has been applied, or its read failed.
    bool didLoadInitialPage() const { return m_didLoadInitialPage; }
    const std::optional<RuleLoggerLogWriteFailure>& lastPersistenceFailure() const {
        return m_lastPersistenceFailure;
    }
    const ExecutionLogScope& scope() const { return m_scope; }
    const std::optional<QString>& searchQuery() const { return m_searchQuery; }

    /// Whether the list shows its top, so that new entries are merged at once. The log view
    /// reports it as the user scrolls.
    bool isFollowingLatest() const { return m_isFollowingLatest; }
    void setFollowingLatest(bool following) { m_isFollowingLatest = following; }

    /// Starts observing the logger and loads the first page; does nothing while started.
    void reload();
    /// Stops observing and abandons every read; what is shown stays.
    void stop();
    /// Shows another scope (its query replaces the search query): resets and reloads.
    void setScope(const ExecutionLogScope& scope);
    /// Searches for the trimmed text (an empty text: no query); resets and reloads unless the
    /// query stays the same.
    void setSearchQuery(const QString& text);
    /// Merges up to 160 matching entries newer than the shown ones.
    QCoro::Task<void> loadNewer();
    /// Merges the next 160 older matching entries.
    QCoro::Task<void> loadOlder();

signals:
    /// Any published state changed.
    void changed();

private:
    /// The work started by one `reload`, abandoned together by `stop`.
    struct Session {
        CancellationSource cancellation;
        bool refreshLoopRunning = false;
    };

    static QCoro::Task<void> loadInitialPage(QPointer<ExecutionLogsViewModel> self,
                                             std::shared_ptr<Session> session, std::optional<QString> query);
    static QCoro::Task<void> runRefreshLoop(QPointer<ExecutionLogsViewModel> self,
                                            std::shared_ptr<Session> session);
    static QCoro::Task<void> refreshPass(QPointer<ExecutionLogsViewModel> self,
                                         std::shared_ptr<Session> session);
    static QCoro::Task<void> fetchLastWriteFailure(QPointer<ExecutionLogsViewModel> self,
                                                   std::shared_ptr<Session> session);

    void requestRefresh();
    void resetAndReload();
    void merge(const std::vector<RuleLoggerStoredEntry>& entries);

    ExecutionLogReader& m_reader;
    Clock& m_clock;
    NotificationHub& m_notifications;

    QList<RuleExecutionLog> m_executions;
    bool m_isLoading = false;
    bool m_hasMore = false;
    bool m_hasNewLogs = false;
    bool m_didLoadInitialPage = false;
    std::optional<RuleLoggerLogWriteFailure> m_lastPersistenceFailure;

    ExecutionLogScope m_scope;
    std::optional<QString> m_searchQuery;
    std::optional<RuleLoggerLogCursor> m_nextCursor;
    std::optional<RuleLoggerLogCursor> m_latestLogCursor;
    std::optional<RuleLoggerLogCursor> m_visibleLogCursor;
    bool m_isFollowingLatest = true;
    bool m_refreshRequested = false;
    bool m_needsRefreshAfterInitialLoad = false;
    /// Set while started; its observers live as long as it.
    std::shared_ptr<Session> m_session;
    std::unique_ptr<QObject> m_observerContext;
};

} // namespace mivo
