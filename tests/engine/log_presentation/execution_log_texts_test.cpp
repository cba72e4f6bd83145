#include "engine/log_presentation/execution_log_texts.h"
#include "engine/log_presentation/rule_execution_log_error_details.h"
#include "engine/log_presentation/rule_execution_log_skipped_item.h"
#include "model/qt_printers.h"
#include "platform/sim/memory_settings.h"
#include "shared/localization.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace mivo;

namespace {

RuleLoggerLoggedValue value(const char* json) {
    return RuleLoggerLoggedValue::fromJson(
        QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0));
}

RuleLoggerDetails details(const char* json) {
    return ruleLoggerDetailsFromJson(QJsonDocument::fromJson(json).object());
}

RuleLoggerDetails withRedactedActual(RuleLoggerDetails made) {
    made.insert_or_assign(QStringLiteral("actualValue"),
                          RuleLoggerLoggedValue::redactedText(QStringLiteral("Finder")));
    return made;
}

RuleLoggerStoredEntry entry(RuleLoggerEventType type, std::optional<RuleLoggerItemKind> kind = std::nullopt,
                            const char* itemDetails = "{}",
                            RuleLoggerExecutionResult result = RuleLoggerExecutionResult::running()) {
    RuleLoggerStoredEntry made;
    made.timestamp = QStringLiteral("2025-03-14 09:26:53.5 +01:00");
    made.execution.type = type;
    if (kind) {
        made.item = RuleLoggerItem{
            .kind = *kind, .key = QStringLiteral("action.control.delay"), .details = details(itemDetails)};
    }
    made.result = std::move(result);
    return made;
}

RuleLoggerExecutionResult finished(RuleExecutionOutcome outcome) {
    return RuleLoggerExecutionResult::finished(std::move(outcome), 5);
}

RuleLoggerReason reason(const char* code) { return RuleLoggerReason{QString::fromLatin1(code), {}}; }

/// The lookup reads the shipped string tables in the language set here.
class LanguageScope {
public:
    LanguageScope() { installLocalizationSettings(&m_settings); }
    ~LanguageScope() { installLocalizationSettings(nullptr); }
    void set(const char* language) {
        m_settings.setValue(QStringLiteral("appLanguage"), QString::fromLatin1(language));
    }

private:
    MemorySettings m_settings;
};

} // namespace

TEST(ExecutionLogTextsTest, ConditionFailuresAreExplainedByErrorReasonOrValues) {
    const LanguageScope english;
    const struct {
        const char* name;
        RuleLoggerDetails details;
        std::optional<QString> explanation;
    } cases[] = {
        {"values", details(R"({"passed": false, "expectedValue": "Safari", "actualValue": "Finder"})"),
         QStringLiteral("Needed: Safari, Received: Finder.")},
        {"redacted actual value",
         withRedactedActual(details(R"({"passed": false, "expectedValue": "Safari"})")),
         QStringLiteral("Needed: Safari. Received did not match.")},
        {"actual value is the redaction word",
         details(R"({"passed": false, "expectedValue": "Safari", "actualValue": " Redacted "})"),
         QStringLiteral("Needed: Safari. Received did not match.")},
        {"redacted expected value",
         details(
             R"({"passed": false, "expectedValue": {"type": "array", "count": 2}, "actualValue": "Finder"})"),
         QStringLiteral("Received did not match the needed value.")},
        {"no values", details(R"({"passed": false})"),
         QStringLiteral("Received did not match the needed value.")},
        {"permission reason wins over values",
         details(R"({"passed": false, "failureReason": "permission_unavailable", "expectedValue": "Safari",
                     "actualValue": "Finder"})"),
         QStringLiteral("Mivo does not have the required permission.")},
        {"error message collapsed",
         details(R"({"passed": false, "error": {"message": "  Timed   out \n waiting "}})"),
         QStringLiteral("Timed out waiting")},
        {"error without message",
         details(R"({"passed": false, "failureReason": "invalid_condition", "error": {"type": "X"}})"),
         QStringLiteral("The condition failed, but no reason was recorded.")},
        {"blank error message", details(R"({"error": {"message": " \n "}})"),
         QStringLiteral("The condition failed, but no reason was recorded.")},
        {"runtime's type mismatch code",
         details(R"({"passed": false, "failureReason": "operand_type_mismatch"})"),
         QStringLiteral("This condition is not configured correctly.")},
        {"runtime's missing variable code",
         details(R"({"passed": false, "failureReason": "producer_not_found"})"),
         QStringLiteral("This variable is no longer available.")},
        {"runtime's missing value code",
         details(R"({"passed": false, "failureReason": "trigger_payload_missing_variable"})"),
         QStringLiteral("The value is not available right now.")},
        {"unknown code falls to values",
         details(R"({"passed": false, "failureReason": "odd", "expectedValue": 3, "actualValue": 2.5})"),
         QStringLiteral("Needed: 3, Received: 2.50.")},
        {"passed", details(R"({"passed": true, "expectedValue": "Safari"})"), std::nullopt},
        {"no passed key", details(R"({"failureReason": "permission_unavailable"})"), std::nullopt},
        {"passed of another case", details(R"({"passed": "false"})"), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(conditionFailureExplanation(c.details), c.explanation) << c.name;
    }
}

TEST(ExecutionLogTextsTest, LoggedValuesDisplayByCase) {
    const LanguageScope english;
    const struct {
        const char* json;
        QString text;
    } cases[] = {
        {R"("text")", "text"},
        {"true", "true"},
        {"-42", "-42"},
        {"2.5", "2.50"},
        {"1e300", QString::asprintf("%.2f", 1e300)},
        {R"({"b": 1, "a": true})", "a: true, b: 1"},
        {"{}", ""},
        {R"([1, "x", null])", "1, x, -"},
        {"[]", ""},
        {"null", "-"},
        {R"({"appName": "Mail", "bundleID": "com.apple.mail", "name": "Other"})", "Mail"},
        {R"({"name": {"appName": "Mail"}})", "Mail"},
        {R"({"type": "string", "length": 3})", "Redacted"},
        {R"({"type": "text"})", "type: text"},
        {R"([{"type": "array", "count": 2}, {"k": [2, 3]}])", "Redacted, k: 2, 3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(loggedValueDisplayText(value(c.json)), c.text) << c.json;
    }
    EXPECT_EQ(collapsedWhitespaceText(QStringLiteral("\u00a0a\tb\u2028c  ")), QStringLiteral("a b c"));
    EXPECT_EQ(collapsedWhitespaceText(QStringLiteral(" \n ")), std::nullopt);
}

TEST(ExecutionLogTextsTest, ErrorsAndSkippedItemsReadWhatTheirShapesAllow) {
    EXPECT_FALSE(RuleExecutionLogErrorDetails::fromLogDetails(details(R"({"passed": false})")));
    const auto plain = RuleExecutionLogErrorDetails::fromLogDetails(details(R"({"error": "x"})"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->rawValue, value(R"("x")"));
    EXPECT_FALSE(plain->type || plain->domain || plain->code || plain->stableCode || plain->message);
    EXPECT_TRUE(plain->details.empty());

    const auto full = RuleExecutionLogErrorDetails::fromLogDetails(details(
        R"({"error": {"type": "T", "domain": "POSIX", "code": 3.5, "stableCode": "s", "message": "m", "details": [1]}})"));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->type, QStringLiteral("T"));
    EXPECT_EQ(full->domain, QStringLiteral("POSIX"));
    EXPECT_EQ(full->code, std::nullopt) << "a number that is not whole is no code";
    EXPECT_EQ(full->stableCode, QStringLiteral("s"));
    EXPECT_TRUE(full->details.empty());
    EXPECT_EQ(
        RuleExecutionLogErrorDetails::fromLoggedValue(value(R"({"code": 7, "details": {"a": 1}})")).code, 7);

    EXPECT_TRUE(
        RuleExecutionLogSkippedItem::decodeItems(details(R"({"skippedItems": {"title": "t"}})")).empty());
    const auto items = RuleExecutionLogSkippedItem::decodeItems(details(R"({"skippedItems": [
        "text", {},
        {"title": "Open Mail", "kind": "action", "nodeID": "11111111-2222-3333-4444-555555555555",
         "instanceID": "not a uuid", "status": "not_reached", "summary": ""},
        {"kind": "Action", "status": "Skipped"}]})"));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_FALSE(items[0].title || items[0].kind || items[0].nodeID || items[0].status || items[0].summary);
    EXPECT_EQ(items[1].title, QStringLiteral("Open Mail"));
    EXPECT_EQ(items[1].kind, RuleLoggerItemKind::action);
    EXPECT_EQ(items[1].nodeID, QUuid::fromString(QStringLiteral("11111111-2222-3333-4444-555555555555")));
    EXPECT_EQ(items[1].instanceID, std::nullopt);
    EXPECT_EQ(items[1].status, RuleExecutionItemStatus::notReached);
    EXPECT_EQ(items[1].summary, QString());
    EXPECT_EQ(items[2].kind, std::nullopt);
    EXPECT_EQ(items[2].status, std::nullopt);
}

TEST(ExecutionLogTextsTest, EntriesGiveTheirItemStatusAndTitle) {
    using Type = RuleLoggerEventType;
    using Kind = RuleLoggerItemKind;
    using Status = RuleExecutionItemStatus;
    const LanguageScope english;
    const struct {
        const char* name;
        RuleLoggerStoredEntry entry;
        std::optional<Status> status;
        QString title;
    } cases[] = {
        {"run start", entry(Type::executionStarted), std::nullopt, "Execution started"},
        {"trigger", entry(Type::triggerReceived, Kind::trigger), Status::succeeded, "Trigger received"},
        {"listening", entry(Type::triggerSubscriptionEstablished), std::nullopt, "Trigger listening"},
        {"unavailable trigger", entry(Type::triggerSubscriptionFailed), std::nullopt, "Trigger unavailable"},
        {"condition with error",
         entry(Type::conditionEvaluated, Kind::condition, R"({"error": 1, "passed": true})"), Status::failed,
         "Condition evaluated"},
        {"condition failed with error information",
         entry(Type::conditionEvaluated, Kind::condition, R"({"passed": true})",
               finished(RuleExecutionOutcome::failed(reason("x"), RuleLoggerErrorInfo{.type = "T"}))),
         Status::failed, "Condition evaluated"},
        {"condition failed without error information",
         entry(Type::conditionEvaluated, Kind::condition, R"({"passed": true})",
               finished(RuleExecutionOutcome::failed(reason("x")))),
         Status::succeeded, "Condition evaluated"},
        {"condition not passed", entry(Type::conditionEvaluated, Kind::condition, R"({"passed": false})"),
         Status::skipped, "Condition evaluated"},
        {"condition without passed", entry(Type::conditionEvaluated), Status::skipped, "Condition evaluated"},
        {"action started", entry(Type::actionStarted, Kind::action), Status::running, "Action started"},
        {"action still running", entry(Type::actionFinished, Kind::action), Status::running,
         "Action finished"},
        {"action with errors",
         entry(Type::actionFinished, Kind::action, "{}",
               finished(RuleExecutionOutcome::completedWithErrors(reason("x")))),
         Status::failed, "Action finished"},
        {"action stopped",
         entry(Type::actionFinished, Kind::action, "{}",
               finished(RuleExecutionOutcome::stopped(reason("x")))),
         Status::stopped, "Action finished"},
        {"recorded status wins", entry(Type::actionFinished, Kind::action, R"({"itemStatus": "delaying"})"),
         Status::delaying, "Action finished"},
        {"waiting action", entry(Type::itemStatusChanged, Kind::action, R"({"itemStatus": "waiting_until"})"),
         Status::waitingUntil, "Action waiting"},
        {"skipped condition", entry(Type::itemStatusChanged, Kind::condition, R"({"itemStatus": "skipped"})"),
         Status::skipped, "Condition skipped"},
        {"unreached trigger",
         entry(Type::itemStatusChanged, Kind::trigger, R"({"itemStatus": "not_reached"})"),
         Status::notReached, "Trigger not executed"},
        {"unknown status text", entry(Type::itemStatusChanged, Kind::action, R"({"itemStatus": "Failed"})"),
         std::nullopt, "Action updated"},
        {"no item", entry(Type::itemStatusChanged), std::nullopt, "Item updated"},
        {"run end", entry(Type::executionFinished), std::nullopt, "Execution finished"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(itemStatus(c.entry), c.status) << c.name;
        EXPECT_EQ(executionLogEventTitle(c.entry), c.title) << c.name;
    }
    EXPECT_EQ(itemStatusExplanation(entry(Type::itemStatusChanged, Kind::action,
                                          R"({"itemStatusExplanation": "  Waiting for Mail.\n"})")),
              QStringLiteral("Waiting for Mail."));
    EXPECT_EQ(itemStatusExplanation(
                  entry(Type::itemStatusChanged, Kind::action, R"({"itemStatusExplanation": " "})")),
              std::nullopt);
    EXPECT_EQ(itemStatusExplanation(entry(Type::itemStatusChanged)), std::nullopt);
}

TEST(ExecutionLogTextsTest, EntryTitlesFollowTheAppLanguage) {
    LanguageScope language;
    const RuleLoggerStoredEntry finishedAction =
        entry(RuleLoggerEventType::actionFinished, RuleLoggerItemKind::action);
    const RuleLoggerStoredEntry waiting =
        entry(RuleLoggerEventType::itemStatusChanged, RuleLoggerItemKind::action,
              R"({"itemStatus": "waiting_until"})");
    language.set("zh-Hans");
    EXPECT_EQ(executionLogEventTitle(finishedAction), QStringLiteral("操作结束"));
    EXPECT_EQ(executionLogEventTitle(entry(RuleLoggerEventType::executionStarted)),
              QStringLiteral("执行开始"));
    EXPECT_EQ(executionLogEventTitle(waiting), QStringLiteral("Action waiting"))
        << "composed titles stay English";
    // The redaction word of the chosen language is never shown as a value.
    EXPECT_EQ(loggedValueExplanation(value(R"("已隐去")")), std::nullopt);
    language.set("en");
    EXPECT_EQ(executionLogEventTitle(finishedAction), QStringLiteral("Action finished"));
}

TEST(ExecutionLogTextsTest, TimesShowThreeDecimalsOfSeconds) {
    const struct {
        const char* text;
        const char* seconds;
    } cases[] = {
        {"09:26:53.5", "09:26:53.500"},
        {"09:26:53.12345", "09:26:53.123"},
        {"09:26:53", "09:26:53.000"},
        {"09:26:53.", "09:26:53..000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(threeDecimalSecondsText(QString::fromLatin1(c.text)), QString::fromLatin1(c.seconds))
            << c.text;
    }
    RuleLoggerStoredEntry stored = entry(RuleLoggerEventType::actionStarted);
    EXPECT_EQ(timeOfDayText(stored), QStringLiteral("09:26:53.500"));
    EXPECT_EQ(paddedTimestampText(stored), QStringLiteral("2025-03-14 09:26:53.500 +01:00"));
    stored.timestamp = QStringLiteral("2025-03-14T09:26:53.5");
    EXPECT_EQ(timeOfDayText(stored), stored.timestamp);
    EXPECT_EQ(paddedTimestampText(stored), stored.timestamp);
}
