#pragma once

#include "platform/cancellation_token.h"
#include "platform/clock.h"
#include "platform/notification_hub.h"
#include "platform/permission_probe.h"
#include "shared/rule_system_permission_requirement.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <atomic>
#include <map>
#include <memory>
#include <qcoro/qcorotask.h>

namespace mivo {

class SystemPermissionAccess;
class TranslationShortcutCheck;

/// The state of every permission requirement, cached so that validators, views and the
/// runtime read it freely without touching the system. A requirement reads `checking` until
/// a refresh evaluated it. Every change of the cached states is announced exactly once with
/// "systemPermissionStatusDidChange" on the main thread; a refresh that finds the same states
/// announces nothing.
///
/// Readers (`current`, `unsatisfied`, `unsatisfiedRequirements`, `signature`) may be called
/// from any thread; the rest on the main thread, which the object must live on.
class RuleSystemPermissionCache final : public QObject {
    Q_OBJECT
public:
    static inline const QString kDidChangeNotification = QStringLiteral("systemPermissionStatusDidChange");
    static constexpr Clock::Duration kRefreshInterval = std::chrono::milliseconds(600);

    RuleSystemPermissionCache(PermissionProbe& probe, SystemPermissionAccess& access,
                              TranslationShortcutCheck& translationShortcut, Clock& clock,
                              NotificationHub& hub, QObject* parent = nullptr);
    ~RuleSystemPermissionCache() override;

    /// Reads the system's state of one requirement (no prompt); the notification and
    /// translation-Shortcut states are the ones their checks read last.
    RuleSystemPermissionState evaluate(RuleSystemPermissionRequirement requirement) const;

    /// The cached states in the order asked (`checking` for one not evaluated yet). Meeting a
    /// requirement without a cached state starts a full refresh, unless one is running.
    QList<RuleSystemPermissionState> current(const QList<RuleSystemPermissionRequirement>& requirements);
    /// The states that block validation: not determined, denied or unsupported.
    QList<RuleSystemPermissionState> unsatisfied(const QList<RuleSystemPermissionRequirement>& requirements);
    /// The states that block an action: everything but allowed (`checking` included).
    QList<RuleSystemPermissionState>
    unsatisfiedRequirements(const QList<RuleSystemPermissionRequirement>& requirements);
    /// "accessibility=allowed|bluetooth=checking|…" for the requirements asked, in order.
    QString signature(const QList<RuleSystemPermissionRequirement>& requirements);
    /// The signature of all nine requirements, and of what the platform offers (the count of
    /// `platformOffersChanged`): whatever was judged under one signature holds under it.
    QString signature();

    /// What the platform offers changed (a component became supported or unsupported: a
    /// desktop shell with Mission Control started or ended). Changes the signature and
    /// announces it as a change of the states.
    void platformOffersChanged();

    /// Evaluates the requirements and merges them into the cache.
    QCoro::Task<void> refreshStatuses(QList<RuleSystemPermissionRequirement> requirements);
    /// Evaluates all requirements and replaces the cache with them.
    QCoro::Task<void> refreshAll();
    /// Starts a full refresh when the cache is not complete and none is running.
    void refreshAllIfIdle();
    /// Starts a full refresh unless one is running (when a permission may have changed).
    void startFullRefresh();

    /// Refreshes every requirement every 0.6 s until stopped (or, when the probe announces
    /// every change, after each announcement); starts a full refresh at once. A second call
    /// while the refresh runs does nothing at all.
    void schedulePermissionStatusRefresh();
    void stopPermissionStatusRefresh();

private:
    using StateMap = std::map<RuleSystemPermissionRequirement, RuleSystemPermissionState>;

    void startFullRefresh(bool onlyWhenIncomplete);
    /// Under m_mutex. True when the cache changed.
    bool mergeIntoCache(const QList<RuleSystemPermissionState>& states);
    QCoro::Task<void> runPeriodicRefresh(CancellationToken token);
    void announceChange();

    PermissionProbe& m_probe;
    SystemPermissionAccess& m_access;
    TranslationShortcutCheck& m_translationShortcut;
    Clock& m_clock;
    NotificationHub& m_hub;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    QMutex m_mutex;
    StateMap m_statuses;
    bool m_isFullRefreshRunning = false;
    std::atomic<quint64> m_platformChanges{0};
    std::shared_ptr<CancellationSource> m_periodicRefresh;
    QMetaObject::Connection m_probeChanges; // main thread
};

} // namespace mivo
