#include "engine/records/execution_log_result_json.h"
#include "engine/records/rule_logger_reason.h"
#include "logged_value_printer.h"
#include "support/string_tables_fixture.h"

#include <QJsonDocument>
#include <gtest/gtest.h>
#include <limits>

using namespace mivo;

namespace {

using Value = RuleLoggerLoggedValue;

/// The result text read back as JSON (its indentation is only for display); "none" when absent.
QByteArray compactResult(const RuleLoggerDetails& details, const std::optional<RuleLoggerErrorInfo>& error,
                         const std::optional<RuleLoggerReason>& reason, std::optional<qint64> durationMs) {
    const std::optional<QString> text = executionLogResultJSON(details, error, reason, durationMs);
    if (!text) {
        return "none";
    }
    return QJsonDocument::fromJson(text->toUtf8()).toJson(QJsonDocument::Compact);
}

} // namespace

TEST(RuleLoggerReasonTest, CodesGiveTheirSentencesAndUnknownCodesTheFallback) {
    const test::ScopedStringTables tables;
    const struct {
        QString code;
        QString key;
        QString text;
    } cases[] = {
        {"confirmation_confirmed", "execution-logs.reason.confirmation-continued",
         "The user continued from the confirmation prompt."},
        {"cancelled", "execution-logs.reason.task-cancelled",
         "Execution was cancelled because its underlying task was cancelled."},
        {"rule_removed", "execution-logs.reason.rule-removed",
         "Execution was cancelled because the Rule was deleted."},
        {"Stopped_by_user", "execution-logs.reason.unknown", "Execution result: Stopped_by_user"},
        {"", "execution-logs.reason.unknown", "Execution result: "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RuleLoggerReason::textEntry(c.code).key, c.key);
        EXPECT_EQ(RuleLoggerReason::localizedText(c.code), c.text) << c.code.toStdString();
    }
}

TEST(RuleLoggerReasonTest, TranslationsApplyOnlyWhenTheirPlaceholdersMatch) {
    test::ScopedStringTables tables{{"zh-Hans/ExecutionLogs.json",
                                     R"({"execution-logs.reason.stopped-by-user": "执行已被用户停止。",
                                         "execution-logs.reason.unknown": "执行结果"})"}};
    tables.useChinese();
    EXPECT_EQ(RuleLoggerReason::localizedText("stopped_by_user"), QStringLiteral("执行已被用户停止。"));
    EXPECT_EQ(RuleLoggerReason::localizedText("stopped_by_rule"),
              QStringLiteral("Execution was stopped by a Rule."));
    EXPECT_EQ(RuleLoggerReason::localizedText("odd"), QStringLiteral("Execution result: odd"));

    tables.write("zh-Hans/ExecutionLogs.json", R"({"execution-logs.reason.unknown": "执行结果：{code}"})");
    tables.reload();
    EXPECT_EQ(RuleLoggerReason::localizedText("odd"), QStringLiteral("执行结果：odd"));
}

TEST(RuleLoggerReasonTest, ShippedChineseTableTranslatesEveryReasonKey) {
    const QString codes[] = {"stopped_by_user", "cancelled", "confirmation_confirmed",
                             "window_switcher_cancelled", "application_already_visible"};
    for (const QString& code : codes) {
        const RuleLoggerReason::TextEntry entry = RuleLoggerReason::textEntry(code);
        const QString chinese = localizedAppStringIn(AppLanguage::SimplifiedChinese, entry.key, QString(),
                                                     AppStringTable::ExecutionLogs);
        EXPECT_FALSE(chinese.isEmpty() || chinese == entry.key) << code.toStdString();
    }
    EXPECT_EQ(localizedAppStringIn(AppLanguage::SimplifiedChinese, "execution-logs.reason.unknown", QString(),
                                   AppStringTable::ExecutionLogs),
              QStringLiteral("执行结果：{code}"));
}

TEST(RuleLoggerReasonTest, ResultTextAddsDurationErrorAndReason) {
    const RuleLoggerErrorInfo error{.type = "T", .message = "M"};
    const RuleLoggerReason plainReason{"action_failed", {}};
    const RuleLoggerReason detailedReason{"action_failed", {{"attempt", Value::integer(2)}}};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        RuleLoggerDetails details;
        std::optional<RuleLoggerErrorInfo> error;
        std::optional<RuleLoggerReason> reason;
        std::optional<qint64> durationMs;
        QByteArray expected;
    } cases[] = {
        {{}, {}, {}, {}, "none"},
        {{}, {}, {}, 1500, R"({"durationMs":1500})"},
        {{{"durationMs", Value::integer(7)}, {"error", Value::string("own")}},
         error,
         {},
         1500,
         R"({"durationMs":7,"error":"own"})"},
        {{}, error, {}, {}, R"({"error":{"message":"M","type":"T"}})"},
        {{{"reason", Value::string("old")}}, {}, plainReason, {}, R"({"reason":{"code":"action_failed"}})"},
        {{}, {}, detailedReason, {}, R"({"reason":{"code":"action_failed","details":{"attempt":2}}})"},
        {{{"x", Value::number(nan)}}, {}, {}, 1, "none"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compactResult(c.details, c.error, c.reason, c.durationMs), c.expected);
    }
    EXPECT_EQ(executionLogResultJSON({{"path", Value::string("a/b")}}, {}, {}, {}),
              QStringLiteral("{\n  \"path\" : \"a\\/b\"\n}"));
}
