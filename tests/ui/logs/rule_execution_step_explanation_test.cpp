#include "engine/records/rule_logger_logged_value.h"
#include "ui/logs/rule_execution_step_explanation.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using Status = RuleExecutionItemStatus;
using Type = RuleLoggerEventType;

const QUuid kRun = QUuid::fromString(QStringLiteral("{11111111-1111-4111-8111-111111111111}"));
const QUuid kOtherRun = QUuid::fromString(QStringLiteral("{99999999-1111-4111-8111-111111111111}"));
const QUuid kNode = QUuid::fromString(QStringLiteral("{22222222-2222-4222-8222-222222222222}"));
const QUuid kInstance = QUuid::fromString(QStringLiteral("{33333333-3333-4333-8333-333333333333}"));
const QUuid kOtherNode = QUuid::fromString(QStringLiteral("{44444444-4444-4444-8444-444444444444}"));
const QUuid kOtherInstance = QUuid::fromString(QStringLiteral("{55555555-5555-4555-8555-555555555555}"));

RuleLoggerDetails details(const char* json) {
    return ruleLoggerDetailsFromJson(QJsonDocument::fromJson(json).object());
}

RuleLoggerReason reason(const char* code) { return RuleLoggerReason{QString::fromLatin1(code), {}}; }

struct EntrySpec {
    Type type = Type::actionFinished;
    RuleLoggerItemKind kind = RuleLoggerItemKind::action;
    const char* itemDetails = "{}";
    RuleLoggerExecutionResult result = RuleLoggerExecutionResult::running();
    QUuid node = kNode;
    QUuid instance = kInstance;
    QUuid run = kRun;
    QString timestamp = QStringLiteral("2025-03-14 09:26:53.5 +01:00");
};

RuleLoggerStoredEntry entry(EntrySpec spec) {
    RuleLoggerStoredEntry made;
    made.timestamp = spec.timestamp;
    made.execution.id = spec.run;
    made.execution.type = spec.type;
    made.item = RuleLoggerItem{.kind = spec.kind,
                               .nodeID = spec.node,
                               .instanceID = spec.instance,
                               .key = QStringLiteral("action.window.resize"),
                               .details = details(spec.itemDetails)};
    made.result = std::move(spec.result);
    return made;
}

RuleLoggerExecutionResult failedWith(std::optional<RuleLoggerErrorInfo> error = std::nullopt,
                                     std::optional<qint64> durationMs = 12) {
    return RuleLoggerExecutionResult::finished(
        RuleExecutionOutcome::failed(reason("action_failed"), std::move(error)), durationMs);
}

RuleExecutionCanvasSnapshot snapshot(QList<RuleLoggerStoredEntry> entries, bool live = false) {
    RuleExecutionCanvasSnapshot made;
    made.executionID = kRun;
    made.entries = std::move(entries);
    if (live) {
        made.phase = RuleExecutionActivityPhase::running();
    }
    return made;
}

struct Case {
    const char* name;
    RuleNodeKind kind;
    std::optional<Status> shown;
    RuleExecutionCanvasSnapshot snapshot;
    std::optional<QString> text;
    std::optional<Status> status;
};

TEST(RuleExecutionStepExplanation, Table) {
    const QString time = QStringLiteral("09:26:53.500");
    const std::vector<Case> cases = {
        {"a failure code wins over the error's own message", RuleNodeKind::action, Status::failed,
         snapshot(
             {entry({.itemDetails =
                         R"({"error":{"message":"AX error -25204","details":{"reason":"window_not_found"}}})",
                     .result = failedWith()})}),
         "[Failed] The selected window could not be found.\n" + time + " · 12 ms", Status::failed},
        {"an unknown code is spelled out as words", RuleNodeKind::action, Status::failed,
         snapshot({entry({.itemDetails = R"({"failureReason":"foo__bar_baz"})", .result = failedWith()})}),
         "[Failed] The step failed: foo bar baz.\n" + time + " · 12 ms", Status::failed},
        {"a code of underscores only", RuleNodeKind::action, Status::failed,
         snapshot({entry({.itemDetails = R"({"failureReason":"__"})", .result = failedWith()})}),
         "[Failed] The step failed.\n" + time + " · 12 ms", Status::failed},
        {"a message equal to its stable code says nothing more", RuleNodeKind::action, Status::failed,
         snapshot({entry(
             {.itemDetails = R"({"error":{"message":" process_timeout\n","stableCode":"process_timeout"}})",
              .result = failedWith()})}),
         "[Failed] The system did not provide a more specific reason for this failure.\n" + time + " · 12 ms",
         Status::failed},
        {"a message equal to a code that has a sentence says that", RuleNodeKind::action, Status::failed,
         snapshot({entry({.itemDetails =
                              R"({"error":{"message":"simulate_keyboard_input_event_source_unavailable",)"
                              R"("stableCode":"simulate_keyboard_input_event_source_unavailable",)"
                              R"("details":{"apiLog":"XTestFakeKeyEvent: keys_held"}}})",
                          .result = failedWith()})}),
         "[Failed] The shortcut’s keys were still held after 2 seconds, so nothing was typed.\n" + time +
             " · 12 ms",
         Status::failed},
        {"a general code falls through to the outcome error's message", RuleNodeKind::action, Status::failed,
         snapshot(
             {entry({.itemDetails = R"({"failureReason":"action_failed"})",
                     .result = failedWith(RuleLoggerErrorInfo{.type = "T", .message = "Disk\n  full"})})}),
         "[Failed] Disk full\n" + time + " · 12 ms", Status::failed},
        {"a failure with nothing recorded", RuleNodeKind::action, Status::failed,
         snapshot({entry({.result = failedWith(std::nullopt, std::nullopt)})}),
         "[Failed] The action reported that it could not complete.\n" + time, Status::failed},
        {"a resize timeout writes both sizes", RuleNodeKind::action, Status::failed,
         snapshot({entry({.itemDetails = R"({"error":{"details":{"reason":"size_verification_timed_out",
                              "requestedSize":{"width":800,"height":600},
                              "observedSize":{"width":640.5,"height":480.0}}}})",
                          .result = failedWith()})}),
         "[Failed] Resize timed out: requested 800 × 600, window remained 640.5 × 480.\n" + time + " · 12 ms",
         Status::failed},
        {"a resize timeout without an observed size", RuleNodeKind::action, Status::failed,
         snapshot({entry({.itemDetails = R"({"error":{"details":{"reason":"size_verification_timed_out",
                              "requestedSize":{"width":800,"height":600}}}})",
                          .result = failedWith()})}),
         "[Failed] Resize timed out: the requested size was not applied.\n" + time + " · 12 ms",
         Status::failed},
        {"shown stopped while the entry says otherwise", RuleNodeKind::action, Status::stopped,
         snapshot({entry({.type = Type::actionStarted})}), "[Stopped] The stop reason is unavailable.",
         Status::stopped},
        {"shown cancelled without an entry", RuleNodeKind::condition, Status::cancelled, snapshot({}),
         "[Cancelled] The cancellation reason is unavailable.", Status::cancelled},
        {"a stopped entry gives its reason", RuleNodeKind::action, Status::stopped,
         snapshot({entry({.result = RuleLoggerExecutionResult::finished(
                              RuleExecutionOutcome::stopped(reason("stopped_by_user")), 4)})}),
         "[Stopped] " + RuleLoggerReason::localizedText("stopped_by_user") + "\n" + time + " · 4 ms",
         Status::stopped},
        {"no status and no entry", RuleNodeKind::action, std::nullopt, snapshot({}), std::nullopt,
         std::nullopt},
        {"an entry of another run does not count", RuleNodeKind::action, std::nullopt,
         snapshot({entry({.type = Type::actionStarted, .run = kOtherRun})}), std::nullopt, std::nullopt},
        {"a condition that passed", RuleNodeKind::condition, Status::succeeded,
         snapshot({entry({.type = Type::conditionEvaluated,
                          .kind = RuleLoggerItemKind::condition,
                          .itemDetails = R"({"passed":true})"})}),
         "[Succeeded] Condition passed.\n" + time, Status::succeeded},
        {"an action unreached while the run is live", RuleNodeKind::action, Status::notReached,
         snapshot({}, true), "[Not executed] Not reached yet.", Status::notReached},
        {"an action unreached after an earlier action failed", RuleNodeKind::action, Status::notReached,
         snapshot({entry({.result = failedWith(), .node = kOtherNode, .instance = kOtherInstance})}),
         "[Not executed] An earlier action failed.", Status::notReached},
        {"an action unreached after a run without failures", RuleNodeKind::action, Status::notReached,
         snapshot({}), "[Not executed] Action was not executed.", Status::notReached},
        {"a trigger that did not fire", RuleNodeKind::trigger, Status::notReached, snapshot({}),
         "[Not executed] Trigger did not fire.", Status::notReached},
        {"an action skipped by a condition that did not pass", RuleNodeKind::action, Status::notReached,
         snapshot(
             {entry({.type = Type::conditionEvaluated,
                     .kind = RuleLoggerItemKind::condition,
                     .itemDetails =
                         R"({"passed":false,"skippedItems":[{"nodeID":"22222222-2222-4222-8222-222222222222",
                                              "instanceID":"33333333-3333-4333-8333-333333333333"}]})",
                     .node = kOtherNode,
                     .instance = kOtherInstance})}),
         "[Skipped] Skipped because the previous condition did not pass.", Status::notReached},
        {"an action left by a condition that failed to evaluate", RuleNodeKind::action, Status::notReached,
         snapshot({entry({.type = Type::conditionEvaluated,
                          .kind = RuleLoggerItemKind::condition,
                          .itemDetails = R"({"skippedItems":[{"nodeID":"22222222-2222-4222-8222-222222222222",
                                              "instanceID":"33333333-3333-4333-8333-333333333333"}]})",
                          .result = failedWith(),
                          .node = kOtherNode,
                          .instance = kOtherInstance})}),
         "[Not executed] Not run because the previous condition could not be evaluated.", Status::notReached},
        {"a finished entry of a negative duration", RuleNodeKind::action, Status::succeeded,
         snapshot({entry({.result = RuleLoggerExecutionResult::finished(
                              RuleExecutionOutcome::succeeded(reason("action_completed")), -3)})}),
         "[Succeeded] Action completed.\n" + time + " · 0 ms", Status::succeeded},
        {"a timestamp without a space is shown whole", RuleNodeKind::action, Status::running,
         snapshot({entry({.type = Type::actionStarted, .timestamp = "garbled"})}),
         "[Running] Action started.\ngarbled", Status::running},
        {"a status change with its own explanation", RuleNodeKind::action, Status::waitingUntil,
         snapshot({entry(
             {.type = Type::itemStatusChanged,
              .itemDetails =
                  R"({"itemStatus":"waiting_until","itemStatusExplanation":"  Waiting for Finder. "})"})}),
         "[Waiting] Waiting for Finder.\n" + time, Status::waitingUntil},
        {"a delaying status change without one", RuleNodeKind::action, Status::delaying,
         snapshot({entry({.type = Type::itemStatusChanged, .itemDetails = R"({"itemStatus":"delaying"})"})}),
         "[Delaying] Waiting before continuing.\n" + time, Status::delaying},
        {"a failed trigger status change", RuleNodeKind::trigger, Status::failed,
         snapshot({entry({.type = Type::itemStatusChanged,
                          .kind = RuleLoggerItemKind::trigger,
                          .itemDetails = R"({"itemStatus":"failed"})"})}),
         "[Failed] The trigger reported that it could not complete.\n" + time, Status::failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RuleExecutionStepExplanation explanation =
            ruleExecutionStepExplanation(kNode, kInstance, c.kind, c.shown, c.snapshot);
        EXPECT_EQ(explanation.text, c.text);
        EXPECT_EQ(explanation.status, c.status);
    }
}

TEST(RuleExecutionStepExplanation, TagsAndLines) {
    EXPECT_EQ(executionItemStatusTitle(Status::waitingUntil), "[Waiting]");
    EXPECT_EQ(executionItemStatusTitle(Status::notReached), "[Not executed]");
    EXPECT_EQ(executionItemStatusTitle(std::nullopt), std::nullopt);
    EXPECT_EQ(stepStatusLine(Status::failed, QStringLiteral(" \n ")), "[Failed]");
    EXPECT_EQ(stepStatusLine(Status::skipped, QStringLiteral(" Why.\n")), "[Skipped] Why.");
}

} // namespace
} // namespace mivo
