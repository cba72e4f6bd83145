#pragma once

#include "engine/triggers/rule_trigger_provider.h"
#include "engine/triggers/rule_trigger_reconcile_failure.h"
#include "platform/async_event.h"
#include "platform/clock.h"

#include <deque>
#include <stdexcept>
#include <vector>

namespace mivo::test {

/// A provider driven by the test: each `update` takes the next scripted answer (success once
/// the script runs out) and is recorded with the clock's continuous time.
class SimulatedTriggerProvider : public RuleInitialLoadAwareTriggerProvider {
public:
    enum class Answer { succeed, throwOwnFailure, throwOtherError, waitForRelease };

    struct Call {
        RuleTriggerSubscriptionKeySet subscriptions;
        Clock::Duration at;
    };

    SimulatedTriggerProvider(const QString& componentKey, Clock& clock, std::deque<Answer> answers = {})
        : m_componentKey(componentKey)
        , m_clock(clock)
        , m_answers(std::move(answers)) {}

    const RuleComponentKey& componentKey() const override { return m_componentKey; }
    std::shared_ptr<RuleTriggerEventStream> eventStream() const override { return m_stream; }

    QCoro::Task<void> update(RuleTriggerSubscriptionKeySet subscriptions) override {
        calls.push_back(Call{subscriptions, m_clock.continuousNow()});
        const Answer answer = m_answers.empty() ? Answer::succeed : m_answers.front();
        if (!m_answers.empty()) {
            m_answers.pop_front();
        }
        switch (answer) {
        case Answer::succeed:
            break;
        case Answer::throwOwnFailure:
            throw RuleTriggerReconcileFailure(m_componentKey, QStringLiteral("observer_failed"),
                                              QStringLiteral("The observer could not start."));
        case Answer::throwOtherError:
            throw std::runtime_error("The device is busy.");
        case Answer::waitForRelease:
            co_await m_release.wait();
            break;
        }
        subscriptionsHeld = subscriptions;
    }

    QCoro::Task<void> shutdown() override {
        ++shutdownCount;
        m_stream->finish();
        co_return;
    }

    QCoro::Task<void> initialRulesDidLoad() override {
        ++initialLoadCount;
        co_return;
    }

    /// Lets updates that wait for it return.
    void release() { m_release.set(); }
    /// Yields an event for `key` now.
    bool yield(const RuleTriggerSubscriptionKey& key, const QString& name = QString()) {
        return m_stream->yield(
            RuleTriggerEvent::make(m_componentKey, key, m_clock.now(),
                                   {{QStringLiteral("name"), RuleComponentValue::string(name)}}));
    }
    /// Ends the stream as if the provider broke down.
    void endStream() { m_stream->finish(); }

    std::vector<Call> calls;
    RuleTriggerSubscriptionKeySet subscriptionsHeld;
    int shutdownCount = 0;
    int initialLoadCount = 0;

private:
    RuleComponentKey m_componentKey;
    Clock& m_clock;
    std::deque<Answer> m_answers;
    AsyncEvent m_release;
    std::shared_ptr<RuleTriggerEventStream> m_stream = std::make_shared<RuleTriggerEventStream>();
};

/// A provider that does not wait for the initial load.
class PlainTriggerProvider final : public RuleTriggerProvider {
public:
    explicit PlainTriggerProvider(const QString& componentKey)
        : m_componentKey(componentKey) {}
    const RuleComponentKey& componentKey() const override { return m_componentKey; }
    std::shared_ptr<RuleTriggerEventStream> eventStream() const override { return m_stream; }
    QCoro::Task<void> update(RuleTriggerSubscriptionKeySet) override { co_return; }
    QCoro::Task<void> shutdown() override {
        m_stream->finish();
        co_return;
    }

private:
    RuleComponentKey m_componentKey;
    std::shared_ptr<RuleTriggerEventStream> m_stream = std::make_shared<RuleTriggerEventStream>();
};

inline RuleTriggerSubscriptionKey subscriptionKey(const char* componentKey, const char* signature = "") {
    return RuleTriggerSubscriptionKey{RuleComponentKey(QString::fromLatin1(componentKey)),
                                      QString::fromLatin1(signature)};
}

} // namespace mivo::test
