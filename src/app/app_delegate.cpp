#include "app/app_delegate.h"

#include "platform/rule_coded_error.h"
#include "shared/analytics_tracker.h"
#include "shared/crash_report_tracker.h"
#include "shared/localization.h"
#include "store/rule_store.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcApp)

namespace mivo {

AppDelegate::AppDelegate(RuleStore& store, Telemetry telemetry, Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_telemetry(std::move(telemetry))
    , m_hooks(std::move(hooks)) {}

AppDelegate::~AppDelegate() {
    *m_alive = false;
    if (m_shutdown) {
        m_shutdown->cancel();
    }
}

void AppDelegate::didFinishLaunching() {
    const QString version = m_telemetry.version.isEmpty() ? QStringLiteral("?") : m_telemetry.version;
    const QString build = m_telemetry.build.isEmpty() ? QStringLiteral("?") : m_telemetry.build;
    // No keys or tokens exist: both clients stay on this machine and write only with the
    // user's consent ("telemetryOptIn"), which they read themselves.
    m_telemetry.crashReports.configure(version, build, m_telemetry.deviceIDs);
    m_telemetry.analytics.configure(false, version, build, m_telemetry.deviceIDs);
    m_telemetry.analytics.track(AnalyticsEvent::appLaunched);
    if (m_initialLoad == InitialLoad::notStarted) {
        m_initialLoad = InitialLoad::running;
        [[maybe_unused]] auto loading = runInitialLoad();
    }
}

QCoro::Task<void> AppDelegate::runInitialLoad() {
    auto alive = m_alive;
    RuleStore& store = m_store;
    co_await store.performInitialLoad();
    if (!*alive) {
        co_return;
    }
    m_initialLoad = InitialLoad::finished;
    if (const auto message = loadMessage(store); message && m_hooks.inform) {
        m_hooks.inform(*message);
    }
    emit initialLoadFinished();
}

AppDelegate::TerminateReply AppDelegate::applicationShouldTerminate(QuitSource source) {
    if (m_isTerminatingAfterShutdown) {
        return TerminateReply::now;
    }
    if (m_shutdown) {
        m_shutdown->cancel();
    }
    m_shutdown = std::make_unique<CancellationSource>();
    qCInfo(lcApp) << "Quitting after the final save"
                  << (source == QuitSource::signal ? "(termination signal)" : "(quit request)");
    [[maybe_unused]] auto shutdown = runShutdown(source, m_shutdown->token());
    return TerminateReply::later;
}

QCoro::Task<void> AppDelegate::runShutdown(QuitSource source, CancellationToken token) {
    auto alive = m_alive;
    RuleStore& store = m_store;
    if (hasLoadTask() && source == QuitSource::signal && store.loadState() == RuleStore::LoadState::loading) {
        // A termination signal is honoured at once, also while a large rules file is still
        // being read: nothing can be saved before that load has succeeded, and no rule is armed
        // before it, so there is nothing to wait for.
        qCInfo(lcApp) << "The initial load has not finished: nothing to save, quitting at once";
        m_quitBeforeInitialLoad = true;
        m_isTerminatingAfterShutdown = true;
        co_await terminate(0);
        co_return;
    }
    if (hasLoadTask()) {
        co_await store.performInitialLoad();
    }
    if (!*alive || token.isCancelled()) {
        co_return;
    }
    int exitCode = 0;
    for (;;) {
        const RuleStore::FinalSaveOutcome outcome = co_await store.flushPendingChanges();
        if (!*alive || token.isCancelled()) {
            co_return;
        }
        // After a failed load every save is refused to keep the unread file; the user was told
        // that changes are not saved, so that refusal is no failure to quit over.
        if (!outcome.error || store.loadState() == RuleStore::LoadState::loadFailed) {
            break;
        }
        const QString message = finalSaveFailureMessage(errorDescription(outcome.error));
        qCWarning(lcApp) << "The final save failed:" << errorDescription(outcome.error);
        if (source == QuitSource::signal || !m_hooks.askAfterFailedSave) {
            if (m_hooks.printError) {
                m_hooks.printError(message);
            }
            exitCode = 1;
            break;
        }
        FinalSaveChoice choice = FinalSaveChoice::quitAnyway;
        try {
            choice = co_await m_hooks.askAfterFailedSave(message, token);
        } catch (const CancellationError&) {
            co_return;
        }
        if (!*alive || token.isCancelled()) {
            co_return;
        }
        if (choice == FinalSaveChoice::quitAnyway) {
            break;
        }
    }
    m_isTerminatingAfterShutdown = true;
    co_await terminate(exitCode);
}

QCoro::Task<void> AppDelegate::terminate(int exitCode) {
    auto alive = m_alive;
    AnalyticsTracker& analytics = m_telemetry.analytics;
    analytics.track(AnalyticsEvent::appTerminated);
    // The flush runs behind the event on the serial delivery queue.
    co_await analytics.flush();
    if (!*alive) {
        co_return;
    }
    m_shutdown.reset();
    qCInfo(lcApp) << "Quit with exit code" << exitCode;
    if (m_hooks.exit) {
        m_hooks.exit(exitCode);
    }
}

std::optional<QString> AppDelegate::loadMessage(RuleStore& store) {
    if (store.loadState() == RuleStore::LoadState::loadFailed) {
        return localizedAppStringWithArguments(
            QStringLiteral("app.rules-file.load-failed"),
            QStringLiteral("Mivo could not read your rules file: {error} Changes are not saved."),
            {{QStringLiteral("error"), store.loadErrorMessage()}}, AppStringTable::AppUI);
    }
    if (const auto& report = store.recoveryReport()) {
        return recoveryMessage(*report);
    }
    return std::nullopt;
}

QString AppDelegate::recoveryMessage(const RuleRecoveryReport& report) {
    if (report.method == RuleRecoveryReport::Method::restoredFromBackup) {
        return localizedAppStringWithArguments(
            QStringLiteral("app.rules-file.restored-from-backup"),
            QStringLiteral(
                "Your rules file was damaged. Mivo restored your rules from the backup “{backup}” and "
                "kept the damaged file as “{quarantine}”."),
            {{QStringLiteral("backup"), report.backupFileName},
             {QStringLiteral("quarantine"), report.quarantineFileName}},
            AppStringTable::AppUI);
    }
    QString message = localizedAppStringWithArguments(
        QStringLiteral("app.rules-file.repaired"),
        QStringLiteral("Your rules file was damaged. Mivo kept the rules it could read and saved the damaged "
                       "file as “{quarantine}”."),
        {{QStringLiteral("quarantine"), report.quarantineFileName}}, AppStringTable::AppUI);
    QStringList titles;
    for (const auto* items : {&report.droppedRules, &report.droppedGroups}) {
        for (const RuleRecoveryReport::DroppedItem& item : *items) {
            titles.append(item.title.trimmed().isEmpty() ? item.id.toString(QUuid::WithoutBraces).toUpper()
                                                         : item.title);
        }
    }
    if (!titles.isEmpty()) {
        message += localizedAppStringWithArguments(
            QStringLiteral("app.rules-file.left-out"), QStringLiteral(" Left out: {titles}."),
            {{QStringLiteral("titles"), titles.join(QStringLiteral(", "))}}, AppStringTable::AppUI);
    }
    return message;
}

QString AppDelegate::finalSaveFailureMessage(const QString& error) {
    return localizedAppStringWithArguments(QStringLiteral("app.final-save.failed"),
                                           QStringLiteral("Mivo could not save your latest changes: {error}"),
                                           {{QStringLiteral("error"), error}}, AppStringTable::AppUI);
}

} // namespace mivo
