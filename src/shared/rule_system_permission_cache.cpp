#include "shared/rule_system_permission_cache.h"

#include "platform/rule_coded_error.h"
#include "shared/system_permission_access.h"
#include "shared/translation_shortcut_check.h"

#include <QStringList>

namespace mivo {

namespace {

std::optional<ProbedPermission> probedPermission(RuleSystemPermissionRequirement requirement) {
    switch (requirement) {
    case RuleSystemPermissionRequirement::accessibility:
        return ProbedPermission::Accessibility;
    case RuleSystemPermissionRequirement::bluetooth:
        return ProbedPermission::Bluetooth;
    case RuleSystemPermissionRequirement::launchAtLogin:
        return ProbedPermission::LaunchAtLogin;
    case RuleSystemPermissionRequirement::screenRecording:
        return ProbedPermission::ScreenRecording;
    case RuleSystemPermissionRequirement::automationSystemEvents:
        return ProbedPermission::AutomationSystemEvents;
    case RuleSystemPermissionRequirement::automationGoogleChrome:
        return ProbedPermission::AutomationGoogleChrome;
    case RuleSystemPermissionRequirement::automationSafari:
        return ProbedPermission::AutomationSafari;
    case RuleSystemPermissionRequirement::notifications:
    case RuleSystemPermissionRequirement::translationShortcut:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

RuleSystemPermissionCache::RuleSystemPermissionCache(PermissionProbe& probe, SystemPermissionAccess& access,
                                                     TranslationShortcutCheck& translationShortcut,
                                                     Clock& clock, NotificationHub& hub, QObject* parent)
    : QObject(parent)
    , m_probe(probe)
    , m_access(access)
    , m_translationShortcut(translationShortcut)
    , m_clock(clock)
    , m_hub(hub) {}

RuleSystemPermissionCache::~RuleSystemPermissionCache() {
    *m_alive = false;
    stopPermissionStatusRefresh();
}

RuleSystemPermissionState
RuleSystemPermissionCache::evaluate(RuleSystemPermissionRequirement requirement) const {
    RuleSystemPermissionState state{requirement, RuleSystemPermissionStatus::unsupported};
    if (requirement == RuleSystemPermissionRequirement::notifications) {
        state.status = m_access.cachedNotificationStatus();
        if (state.status != RuleSystemPermissionStatus::allowed &&
            state.status != RuleSystemPermissionStatus::checking) {
            state.message = m_probe.statusMessage(ProbedPermission::Notifications);
        }
    } else if (requirement == RuleSystemPermissionRequirement::translationShortcut) {
        state.status = m_translationShortcut.translationShortcutStatus();
    } else if (auto permission = probedPermission(requirement)) {
        state.status = ruleSystemPermissionStatus(m_probe.status(*permission));
        if (state.status != RuleSystemPermissionStatus::allowed) {
            state.message = m_probe.statusMessage(*permission);
        }
    }
    return state;
}

QList<RuleSystemPermissionState>
RuleSystemPermissionCache::current(const QList<RuleSystemPermissionRequirement>& requirements) {
    QList<RuleSystemPermissionState> states;
    states.reserve(requirements.size());
    bool missing = false;
    {
        QMutexLocker lock(&m_mutex);
        for (auto requirement : requirements) {
            auto found = m_statuses.find(requirement);
            if (found == m_statuses.end()) {
                missing = true;
                states.append({requirement, RuleSystemPermissionStatus::checking});
            } else {
                states.append(found->second);
            }
        }
    }
    if (missing) {
        refreshAllIfIdle();
    }
    return states;
}

QList<RuleSystemPermissionState>
RuleSystemPermissionCache::unsatisfied(const QList<RuleSystemPermissionRequirement>& requirements) {
    QList<RuleSystemPermissionState> states = current(requirements);
    states.removeIf([](const RuleSystemPermissionState& state) {
        return state.status == RuleSystemPermissionStatus::allowed ||
               state.status == RuleSystemPermissionStatus::checking;
    });
    return states;
}

QList<RuleSystemPermissionState> RuleSystemPermissionCache::unsatisfiedRequirements(
    const QList<RuleSystemPermissionRequirement>& requirements) {
    QList<RuleSystemPermissionState> states = current(requirements);
    states.removeIf([](const RuleSystemPermissionState& state) {
        return state.status == RuleSystemPermissionStatus::allowed;
    });
    return states;
}

QString RuleSystemPermissionCache::signature(const QList<RuleSystemPermissionRequirement>& requirements) {
    QStringList pieces;
    for (const auto& state : current(requirements)) {
        pieces.append(rawValue(state.requirement) + u'=' + caseName(state.status));
    }
    return pieces.join(u'|');
}

QString RuleSystemPermissionCache::signature() {
    return signature(allRuleSystemPermissionRequirements()) + QStringLiteral("|platform=") +
           QString::number(m_platformChanges.load(std::memory_order_acquire));
}

void RuleSystemPermissionCache::platformOffersChanged() {
    m_platformChanges.fetch_add(1, std::memory_order_acq_rel);
    announceChange();
}

bool RuleSystemPermissionCache::mergeIntoCache(const QList<RuleSystemPermissionState>& states) {
    StateMap merged = m_statuses;
    for (const auto& state : states) {
        merged[state.requirement] = state;
    }
    if (merged == m_statuses) {
        return false;
    }
    m_statuses = std::move(merged);
    return true;
}

void RuleSystemPermissionCache::announceChange() { m_hub.post(kDidChangeNotification); }

QCoro::Task<void>
RuleSystemPermissionCache::refreshStatuses(QList<RuleSystemPermissionRequirement> requirements) {
    if (requirements.isEmpty()) {
        co_return;
    }
    auto alive = m_alive;
    co_await m_probe.settled();
    if (!*alive) {
        co_return;
    }
    if (requirements.contains(RuleSystemPermissionRequirement::notifications)) {
        co_await m_access.currentNotificationSettings();
        if (!*alive) {
            co_return;
        }
    }
    if (requirements.contains(RuleSystemPermissionRequirement::translationShortcut)) {
        co_await m_translationShortcut.refreshTranslationShortcutStatus();
        if (!*alive) {
            co_return;
        }
    }
    // Every reading is a memory read of the platform's own event-fed state, so it runs here.
    QList<RuleSystemPermissionState> states;
    for (auto requirement : requirements) {
        states.append(evaluate(requirement));
    }
    bool changed = false;
    {
        QMutexLocker lock(&m_mutex);
        changed = mergeIntoCache(states);
    }
    if (changed) {
        announceChange();
    }
}

QCoro::Task<void> RuleSystemPermissionCache::refreshAll() {
    auto alive = m_alive;
    co_await m_probe.settled();
    if (!*alive) {
        co_return;
    }
    co_await m_access.currentNotificationSettings();
    if (!*alive) {
        co_return;
    }
    co_await m_translationShortcut.refreshTranslationShortcutStatus();
    if (!*alive) {
        co_return;
    }
    StateMap fresh;
    for (auto requirement : kAllRuleSystemPermissionRequirements) {
        fresh[requirement] = evaluate(requirement);
    }
    bool changed = false;
    {
        QMutexLocker lock(&m_mutex);
        m_isFullRefreshRunning = false;
        if (fresh != m_statuses) {
            m_statuses = std::move(fresh);
            changed = true;
        }
    }
    if (changed) {
        announceChange();
    }
}

void RuleSystemPermissionCache::refreshAllIfIdle() { startFullRefresh(true); }

void RuleSystemPermissionCache::startFullRefresh() { startFullRefresh(false); }

void RuleSystemPermissionCache::startFullRefresh(bool onlyWhenIncomplete) {
    {
        QMutexLocker lock(&m_mutex);
        if (m_isFullRefreshRunning ||
            (onlyWhenIncomplete && m_statuses.size() >= kAllRuleSystemPermissionRequirements.size())) {
            return;
        }
        m_isFullRefreshRunning = true;
    }
    // Always on a later turn of the main loop: a reader that starts a refresh (from any thread)
    // never sees the change notification from inside its own call.
    QMetaObject::invokeMethod(
        this, [this] { [[maybe_unused]] auto running = refreshAll(); }, Qt::QueuedConnection);
}

void RuleSystemPermissionCache::schedulePermissionStatusRefresh() {
    std::shared_ptr<CancellationSource> periodic;
    {
        QMutexLocker lock(&m_mutex);
        if (m_periodicRefresh) {
            return;
        }
        periodic = std::make_shared<CancellationSource>();
        m_periodicRefresh = periodic;
    }
    if (m_probe.announcesEveryChange()) {
        // Nothing to poll: a change the probe announces brings the refresh.
        m_probeChanges = connect(&m_probe, &PermissionProbe::changed, this, [this] { startFullRefresh(); });
    } else {
        [[maybe_unused]] auto running = runPeriodicRefresh(periodic->token());
    }
    startFullRefresh();
}

void RuleSystemPermissionCache::stopPermissionStatusRefresh() {
    std::shared_ptr<CancellationSource> periodic;
    {
        QMutexLocker lock(&m_mutex);
        periodic = std::exchange(m_periodicRefresh, nullptr);
    }
    if (periodic) {
        periodic->cancel();
    }
    disconnect(m_probeChanges);
}

QCoro::Task<void> RuleSystemPermissionCache::runPeriodicRefresh(CancellationToken token) {
    auto alive = m_alive;
    Clock* clock = &m_clock;
    while (!token.isCancelled()) {
        try {
            co_await clock->sleep(kRefreshInterval, token);
        } catch (const CancellationError&) {
        }
        if (token.isCancelled() || !*alive) {
            co_return;
        }
        co_await refreshStatuses(allRuleSystemPermissionRequirements());
        if (!*alive) {
            co_return;
        }
    }
}

} // namespace mivo
