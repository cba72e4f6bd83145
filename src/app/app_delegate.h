#pragma once

#include "platform/cancellation_token.h"
#include "storage/rule_recovery_report.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

class AnalyticsTracker;
class CrashReportTracker;
class DeviceIDProvider;
class RuleStore;

/// The application's launch and end: after launching it starts the telemetry clients, records
/// "App - Launched" and starts the store's initial load; afterwards it tells the user when the
/// rules file was damaged or unreadable. Every quit (the menu, SIGTERM, SIGINT) is deferred: the
/// initial load is waited for, then the store's final save, then the process ends. Only a
/// signal that comes while the initial load still runs ends at once, with nothing to save. A failed
/// final save is no clean quit: the user chooses to try again or to quit anyway; a quit by
/// signal prints the failure and ends with exit code 1.
///
/// Main thread. The store, the trackers and the device identifier must outlive the delegate.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    enum class QuitSource { request, signal };
    enum class TerminateReply { now, later };
    enum class FinalSaveChoice { tryAgain, quitAnyway };

    struct Telemetry {
        AnalyticsTracker& analytics;
        CrashReportTracker& crashReports;
        const DeviceIDProvider& deviceIDs;
        QString version;
        QString build;
    };

    /// How the delegate reaches the user and the process.
    struct Hooks {
        /// Shows the failed final save and completes with the user's choice; throws
        /// CancellationError when `token` fires (a newer quit took over).
        std::function<QCoro::Task<FinalSaveChoice>(QString message, CancellationToken token)>
            askAfterFailedSave;
        /// Tells the user something about the rules file, as plain text.
        std::function<void(QString message)> inform;
        /// Writes a line to standard error.
        std::function<void(QString message)> printError;
        /// Ends the event loop with the code.
        std::function<void(int exitCode)> exit;
    };

    AppDelegate(RuleStore& store, Telemetry telemetry, Hooks hooks, QObject* parent = nullptr);
    ~AppDelegate() override;

    /// Starts the telemetry clients, records "App - Launched" and starts the initial load.
    void didFinishLaunching();
    /// The quit handshake: `now` once the final save is done; otherwise it starts (or restarts)
    /// the deferred shutdown and answers `later`.
    TerminateReply applicationShouldTerminate(QuitSource source);

    bool isTerminatingAfterShutdown() const { return m_isTerminatingAfterShutdown; }
    bool hasLoadTask() const { return m_initialLoad != InitialLoad::notStarted; }
    /// Whether the initial load is over: its rules handed to the arming (or its failure told),
    /// as `initialLoadFinished` says.
    bool hasFinishedInitialLoad() const { return m_initialLoad == InitialLoad::finished; }
    /// Whether the quit came by signal while the initial load was still running: the process
    /// may end without waiting for the load's file work.
    bool quitBeforeInitialLoad() const { return m_quitBeforeInitialLoad; }

    /// What the user is told after the initial load; none after a clean load.
    static std::optional<QString> loadMessage(RuleStore& store);
    static QString recoveryMessage(const RuleRecoveryReport& report);
    static QString finalSaveFailureMessage(const QString& error);

signals:
    /// The initial load finished (the message, if any, was handed to `inform`).
    void initialLoadFinished();

private:
    QCoro::Task<void> runInitialLoad();
    QCoro::Task<void> runShutdown(QuitSource source, CancellationToken token);
    /// The last steps: "App - Terminated", the analytics flush, the exit.
    QCoro::Task<void> terminate(int exitCode);

    enum class InitialLoad { notStarted, running, finished };

    RuleStore& m_store;
    Telemetry m_telemetry;
    Hooks m_hooks;
    InitialLoad m_initialLoad = InitialLoad::notStarted;
    bool m_isTerminatingAfterShutdown = false;
    bool m_quitBeforeInitialLoad = false;
    int m_exitCode = 0;
    std::unique_ptr<CancellationSource> m_shutdown;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mivo
