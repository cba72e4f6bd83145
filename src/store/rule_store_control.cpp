#include "store/rule_control_action_error.h"
#include "store/rule_store.h"

namespace mivo {

QCoro::Task<bool> RuleStore::enableRuleFromControl(QUuid ruleID, bool enabled) {
    const auto index = indexOf(ruleID);
    if (!index) {
        throw RuleControlActionError::targetUnavailable(ruleID);
    }
    AutomationRule& rule = m_rules[*index];
    if (rule.isEnabled == enabled) {
        co_return false;
    }
    // Changed in place before the save, so a second control action meanwhile sees it.
    const QDateTime previousUpdatedAt = rule.metadata.updatedAt;
    rule.isEnabled = enabled;
    rule.metadata.markUpdated(m_clock);
    const QDateTime stamped = rule.metadata.updatedAt;
    emit changed();
    m_validation->update(m_rules);

    auto alive = m_alive;
    std::exception_ptr failure;
    try {
        co_await m_persistence->saveNow(currentFile());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) {
        if (failure) {
            std::rethrow_exception(failure);
        }
        co_return true;
    }
    if (failure) {
        // The list may have changed during the save: find the rule again and take back only
        // what this call set, and only while it still holds it.
        if (const auto now = indexOf(ruleID)) {
            AutomationRule& current = m_rules[*now];
            if (current.isEnabled == enabled && current.metadata.updatedAt == stamped) {
                current.isEnabled = !enabled;
                current.metadata.updatedAt = previousUpdatedAt;
                emit changed();
            }
        }
        m_validation->update(m_rules);
        std::rethrow_exception(failure);
    }
    co_await m_runtime->handOverNow(m_rules, m_validation->resultsByRuleID());
    co_return true;
}

} // namespace mivo
