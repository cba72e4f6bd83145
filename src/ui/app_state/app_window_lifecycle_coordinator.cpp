#include "ui/app_state/app_window_lifecycle_coordinator.h"

#include <algorithm>

namespace mivo {

AppWindowLifecycleCoordinator::AppWindowLifecycleCoordinator(PolicySink apply, QObject* parent)
    : QObject(parent)
    , m_apply(std::move(apply)) {}

void AppWindowLifecycleCoordinator::noteMainWindowShown() {
    m_isMainWindowVisible = true;
    applyPolicy();
}

void AppWindowLifecycleCoordinator::noteMainWindowClosed() {
    m_isMainWindowVisible = false;
    applyPolicy();
}

void AppWindowLifecycleCoordinator::noteLogWindowShown() {
    m_isLogWindowVisible = true;
    applyPolicy();
}

void AppWindowLifecycleCoordinator::noteLogWindowClosed() {
    m_isLogWindowVisible = false;
    applyPolicy();
}

void AppWindowLifecycleCoordinator::setContentWindowCount(int count) {
    m_contentWindowCount = std::max(count, 0);
    applyPolicy();
}

ActivationPolicy AppWindowLifecycleCoordinator::activationPolicy() const {
    return m_isMainWindowVisible || m_isLogWindowVisible || m_contentWindowCount > 0
               ? ActivationPolicy::regular
               : ActivationPolicy::accessory;
}

void AppWindowLifecycleCoordinator::applyPolicy() {
    const ActivationPolicy policy = activationPolicy();
    if (m_apply) {
        m_apply(policy);
    }
    emit activationPolicyApplied(policy);
}

QString activationPolicyName(ActivationPolicy policy) {
    return policy == ActivationPolicy::regular ? QStringLiteral("regular") : QStringLiteral("accessory");
}

} // namespace mivo
