#include "actions/flow/wait_until_action_handler.h"
#include "engine/common_variables/live_common_variables.h"
#include "flow_action_test_support.h"
#include "platform/async_event.h"
#include "platform/sim/simulated_platform.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <deque>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using V = RuleLoggerLoggedValue;
using Event = CommonVariableObservationEvent;

/// What the fake observations were asked and fed.
struct Feed {
    QStringList observed;
    int cancels = 0;
    /// Events not yet taken; none ends the stream.
    std::deque<std::optional<Event>> events;
    AsyncEvent arrived;
    std::function<void()> onObserve;

    void push(std::optional<Event> event) {
        events.push_back(event);
        AsyncEvent waiting = arrived;
        arrived = AsyncEvent();
        waiting.set();
    }
};

class FakeObservation final : public WaitUntilObservation {
public:
    explicit FakeObservation(std::shared_ptr<Feed> feed)
        : m_feed(std::move(feed)) {}
    QCoro::Task<std::optional<Event>> next(CancellationToken token) override {
        const std::shared_ptr<Feed> feed = m_feed;
        while (feed->events.empty()) {
            const AsyncEvent arrived = feed->arrived;
            co_await arrived.wait(token);
        }
        const std::optional<Event> event = feed->events.front();
        feed->events.pop_front();
        co_return event;
    }
    QCoro::Task<void> cancel() override {
        ++m_feed->cancels;
        co_return;
    }

private:
    std::shared_ptr<Feed> m_feed;
};

class WaitUntilActionTest : public ::testing::Test {
protected:
    SimulatedClock clock;
    RuleComponentCatalog catalog{
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all()).definitions(),
        clock};
    std::shared_ptr<Feed> feed = std::make_shared<Feed>();
    WaitUntilActionHandler handler{
        clock, [feed = feed](QString key) -> QCoro::Task<std::unique_ptr<WaitUntilObservation>> {
            feed->observed.append(key);
            if (feed->onObserve) {
                feed->onObserve();
            }
            co_return std::make_unique<FakeObservation>(feed);
        }};
    test::CommonValues common =
        std::make_shared<QHash<QString, RuleComponentValue>>(QHash<QString, RuleComponentValue>{
            {QStringLiteral("common.clipboard-text"), RuleComponentValue::string(QStringLiteral("wait"))}});
    std::vector<RuleExecutionActivityPhase> reports;

    static RuleComponentValue::Dictionary values(const char* key, const char* op,
                                                 std::optional<RuleComponentValue> operand,
                                                 RuleComponentValue timeout, const char* unit = "minutes") {
        RuleComponentValue::Dictionary made{
            {QStringLiteral("variableSource"), RuleComponentValue::string(QStringLiteral("common"))},
            {QStringLiteral("variableKey"), RuleComponentValue::string(QString::fromUtf8(key))},
            {QStringLiteral("operator"), RuleComponentValue::string(QString::fromUtf8(op))},
            {QStringLiteral("timeoutDuration"), std::move(timeout)},
            {QStringLiteral("timeoutUnit"), RuleComponentValue::string(QString::fromUtf8(unit))},
        };
        if (operand) {
            made.emplace(QStringLiteral("operand"), *operand);
        }
        return made;
    }
    static RuleComponentValue::Dictionary clipboardIs(const char* text, qint64 timeout = 1,
                                                      const char* unit = "minutes") {
        return values("common.clipboard-text", "equals", RuleComponentValue::string(QString::fromUtf8(text)),
                      RuleComponentValue::integer(timeout), unit);
    }
    RuleActionContext context(RuleComponentValue::Dictionary configured, CancellationToken token = {}) {
        RuleActionContext made =
            test::flowContext(catalog, "action.control.wait-until", std::move(configured), common);
        made.cancellation = std::move(token);
        made.now = [this] {
            return clock.now();
        };
        made.reportActivity = [this](RuleExecutionActivityPhase phase) -> QCoro::Task<void> {
            reports.push_back(phase);
            co_return;
        };
        return made;
    }
    void setClipboard(const char* text) {
        common->insert(QStringLiteral("common.clipboard-text"),
                       RuleComponentValue::string(QString::fromUtf8(text)));
    }
    static RuleLoggerDetails succeeded(const char* verification, qint64 elapsed, const QString& summary) {
        return {{QStringLiteral("operation"), V::string(QStringLiteral("waitUntil"))},
                {QStringLiteral("conditionSummary"), V::string(summary)},
                {QStringLiteral("configuredTimeout"), V::integer(1)},
                {QStringLiteral("configuredTimeoutUnit"), V::string(QStringLiteral("minutes"))},
                {QStringLiteral("resolvedTimeoutMilliseconds"), V::integer(60000)},
                {QStringLiteral("elapsedDurationMilliseconds"), V::integer(elapsed)},
                {QStringLiteral("verification"), V::string(QString::fromUtf8(verification))}};
    }
    QString summary() const { return kSummary; }
    const QString kSummary = QStringLiteral("The clipboard text equals Redacted");
};

TEST_F(WaitUntilActionTest, AConditionThatHoldsAtOnceNeitherSubscribesNorReports) {
    setClipboard("go");
    const RuleActionExecutionResult result = test::runTask(handler.execute(context(clipboardIs("go"))));
    EXPECT_EQ(test::asLogged(result.logDetails), succeeded("already_satisfied", 0, summary()));
    EXPECT_EQ(result.outcome, RuleActionOutcome::succeeded({QStringLiteral("wait_until_satisfied"), {}}));
    EXPECT_TRUE(feed->observed.isEmpty());
    EXPECT_TRUE(reports.empty());
}

TEST_F(WaitUntilActionTest, AChangeWhileSubscribingIsCaughtByTheCheckAfterSubscribing) {
    feed->onObserve = [this] {
        setClipboard("go");
    };
    const RuleActionExecutionResult result = test::runTask(handler.execute(context(clipboardIs("go"))));
    EXPECT_EQ(result.logDetails.at(QStringLiteral("verification")),
              V::string(QStringLiteral("satisfied_after_subscribe")));
    EXPECT_EQ(feed->observed, QStringList{QStringLiteral("common.clipboard-text")});
    EXPECT_EQ(feed->cancels, 1);
    EXPECT_TRUE(reports.empty());
}

TEST_F(WaitUntilActionTest, ALaterChangeSatisfiesAfterOneWaitingReport) {
    test::TaskProbe<RuleActionExecutionResult> run(handler.execute(context(clipboardIs("go"))));
    EXPECT_EQ(reports, (std::vector{RuleExecutionActivityPhase::waitingUntil(summary())}));
    clock.advance(3s);
    feed->push(Event::changed());
    EXPECT_FALSE(run.done());
    clock.advance(2s);
    setClipboard("go");
    feed->push(Event::changed());
    ASSERT_TRUE(run.done());
    ASSERT_FALSE(run.failed());
    EXPECT_EQ(test::asLogged(run.value().logDetails), succeeded("satisfied_after_change", 5000, summary()));
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(feed->cancels, 1);
}

TEST_F(WaitUntilActionTest, TheTimeOutFailsWithTheConditionInItsMessage) {
    test::TaskProbe<std::optional<test::ThrownError>> run(
        test::codedErrorOf(handler.execute(context(clipboardIs("go")))));
    clock.advance(59999ms);
    EXPECT_FALSE(run.done());
    clock.advance(1ms);
    ASSERT_TRUE(run.done());
    ASSERT_TRUE(run.value());
    const test::ThrownError& thrown = *run.value();
    EXPECT_EQ(thrown.code, QStringLiteral("wait_until_timed_out"));
    EXPECT_EQ(thrown.message,
              QStringLiteral("Wait Until timed out after 1 minute, and the condition was not satisfied: ") +
                  summary() + QStringLiteral("."));
    EXPECT_EQ(
        test::asLogged(thrown.details),
        (RuleLoggerDetails{{QStringLiteral("conditionSummary"), V::string(summary())},
                           {QStringLiteral("configuredTimeout"), V::integer(1)},
                           {QStringLiteral("configuredTimeoutUnit"), V::string(QStringLiteral("minutes"))},
                           {QStringLiteral("resolvedTimeoutMilliseconds"), V::integer(60000)},
                           {QStringLiteral("elapsedDurationMilliseconds"), V::integer(60000)}}));
    EXPECT_EQ(feed->cancels, 1);

    test::TaskProbe<std::optional<test::ThrownError>> seconds(
        test::codedErrorOf(handler.execute(context(clipboardIs("go", 2, "seconds")))));
    clock.advance(2s);
    ASSERT_TRUE(seconds.done() && seconds.value());
    EXPECT_TRUE(seconds.value()->message.startsWith(QStringLiteral("Wait Until timed out after 2 seconds,")));
}

TEST_F(WaitUntilActionTest, UnusableSettingsAndObserversFailWithTheirCodes) {
    RuleComponentValue::Dictionary triggerSource = clipboardIs("go");
    triggerSource.insert_or_assign(QStringLiteral("variableSource"),
                                   RuleComponentValue::string(QStringLiteral("trigger")));
    const auto timeout = [](RuleComponentValue value) {
        return values("common.clipboard-text", "equals", RuleComponentValue::string(QStringLiteral("go")),
                      std::move(value));
    };
    struct Case {
        const char* label;
        RuleComponentValue::Dictionary configured;
        const char* code;
        RuleLoggerDetails details;
    };
    const Case cases[] = {
        {"trigger source", triggerSource, "wait_until_configuration_invalid", {}},
        {"unknown operator",
         values("common.clipboard-text", "resembles", std::nullopt, RuleComponentValue::integer(1)),
         "wait_until_configuration_invalid",
         {}},
        {"hours", clipboardIs("go", 1, "hours"), "wait_until_configuration_invalid", {}},
        {"zero", timeout(RuleComponentValue::integer(0)), "wait_until_timeout_invalid", {}},
        {"too long", timeout(RuleComponentValue::integer(86401)), "wait_until_timeout_invalid", {}},
        {"fraction", timeout(RuleComponentValue::number(2.5)), "wait_until_timeout_invalid", {}},
        {"trigger name",
         values("common.trigger-name", "equals", RuleComponentValue::string(QStringLiteral("x")),
                RuleComponentValue::integer(1)),
         "wait_until_variable_unavailable",
         {}},
        {"condition only",
         values("common.running-applications", "isRunning", std::nullopt, RuleComponentValue::integer(1)),
         "wait_until_variable_unavailable",
         {}},
        {"unknown key",
         values("common.nothing-like-it", "equals", RuleComponentValue::string(QStringLiteral("x")),
                RuleComponentValue::integer(1)),
         "wait_until_variable_unavailable",
         {}},
        {"no operand",
         values("common.clipboard-text", "equals", std::nullopt, RuleComponentValue::integer(1)),
         "wait_until_operand_missing",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::optional<test::ThrownError> thrown =
            test::runTask(test::codedErrorOf(handler.execute(context(c.configured))));
        ASSERT_TRUE(thrown);
        EXPECT_EQ(thrown->code, QString::fromUtf8(c.code));
        EXPECT_EQ(test::asLogged(thrown->details), c.details);
    }
    EXPECT_TRUE(feed->observed.isEmpty());

    feed->push(Event::unavailable(QStringLiteral("common_variable_not_observable")));
    const std::optional<test::ThrownError> unobservable =
        test::runTask(test::codedErrorOf(handler.execute(context(clipboardIs("go")))));
    ASSERT_TRUE(unobservable);
    EXPECT_EQ(unobservable->code, QStringLiteral("wait_until_observer_unavailable"));
    EXPECT_EQ(
        unobservable->message,
        QStringLiteral(
            "Wait Until could no longer observe the selected Variable: common_variable_not_observable."));
    EXPECT_EQ(test::asLogged(unobservable->details),
              (RuleLoggerDetails{
                  {QStringLiteral("reason"), V::string(QStringLiteral("common_variable_not_observable"))}}));

    feed->push(std::nullopt);
    EXPECT_EQ(test::runTask(test::codedErrorOf(handler.execute(context(clipboardIs("go")))))->code,
              QStringLiteral("wait_until_observer_ended"));
    EXPECT_EQ(feed->cancels, 2);

    test::TaskProbe<RuleActionExecutionResult> longest(
        handler.execute(context(clipboardIs("go", 86400, "minutes"))));
    clock.advance(std::chrono::hours(24));
    EXPECT_FALSE(longest.done());
    setClipboard("go");
    feed->push(Event::changed());
    ASSERT_TRUE(longest.done());
    EXPECT_EQ(longest.value().logDetails.at(QStringLiteral("resolvedTimeoutMilliseconds")),
              V::integer(5'184'000'000));
}

TEST_F(WaitUntilActionTest, StoppingTheRunCancelsTheSubscription) {
    CancellationSource stop;
    test::TaskProbe<RuleActionExecutionResult> run(handler.execute(context(clipboardIs("go"), stop.token())));
    clock.advance(1s);
    stop.cancel();
    ASSERT_TRUE(run.done());
    EXPECT_TRUE(run.threw<CancellationError>());
    EXPECT_EQ(feed->cancels, 1);
}

/// A clipboard whose owner answers each read only when the test says, as another program's
/// answer comes over the X connection a moment after the change was announced.
class LateAnsweringClipboard final : public Clipboard {
public:
    using Clipboard::readText;

    /// Another program copies `text`.
    void copy(const QString& text) {
        m_text = text;
        ++m_changes;
        emit changed();
    }
    /// Answers the reads asked so far.
    void answer() {
        AsyncEvent asked = std::exchange(m_answered, AsyncEvent());
        asked.set();
    }

    QCoro::Task<ClipboardText> readText(ClipboardSelection, std::chrono::milliseconds) override {
        const AsyncEvent answered = m_answered;
        co_await answered.wait();
        co_return ClipboardText{ClipboardText::State::text, m_text};
    }
    QCoro::Task<std::optional<QByteArray>> readPNG() override { co_return std::nullopt; }
    QCoro::Task<std::optional<qint64>> selectionOwnerProcess(ClipboardSelection) override {
        co_return std::nullopt;
    }
    qint64 changeCount() const override { return m_changes; }
    QCoro::Task<qint64> clear() override { co_return m_changes; }
    QCoro::Task<bool> writePNG(QByteArray) override { co_return false; }
    ClipboardCallNames callNames() const override { return {}; }
    QCoro::Task<std::optional<ClipboardContents>> readContents() override { co_return std::nullopt; }
    QCoro::Task<bool> writeText(QString) override { co_return false; }

private:
    QString m_text;
    qint64 m_changes = 0;
    AsyncEvent m_answered;
};

TEST_F(WaitUntilActionTest, OnTheLiveClipboardAnotherProgramsCopySatisfiesOnceItsTextIsRead) {
    const auto turn = [] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    };
    SimulatedPlatform simulated;
    LateAnsweringClipboard clipboard;
    Platform platform = simulated.platform;
    platform.clipboard = &clipboard;
    LiveCommonVariables live(platform, QStringLiteral("en_US"));
    clipboard.answer();
    const WaitUntilActionHandler liveHandler(clock,
                                             WaitUntilActionHandler::observing(live.observationCenter()));
    CancellationSource stop;
    RuleActionContext waiting = context(clipboardIs("go"), stop.token());
    waiting.commonVariableResolver = live.resolver();

    test::TaskProbe<RuleActionExecutionResult> run(liveHandler.execute(std::move(waiting)));
    // A wait that never ends is stopped before what it uses goes.
    const auto stopAtEnd = qScopeGuard([&] {
        stop.cancel();
        turn();
    });
    ASSERT_TRUE(test::detail::spinUntil([&] { return !reports.empty(); }, 5s)) << "it waits";
    clipboard.copy(QStringLiteral("go"));
    turn();
    EXPECT_FALSE(run.done()) << "the text is not read yet";
    clock.advance(20ms);
    clipboard.answer();
    turn();
    ASSERT_TRUE(run.done());
    ASSERT_FALSE(run.failed());
    EXPECT_EQ(run.value().logDetails.at(QStringLiteral("verification")),
              V::string(QStringLiteral("satisfied_after_change")));
}

} // namespace
} // namespace mivo
