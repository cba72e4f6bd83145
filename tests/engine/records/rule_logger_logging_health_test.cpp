#include "engine/records/rule_logger_support_diagnostics.h"
#include "logged_value_printer.h"
#include "model/json/json_coding.h"
#include "model/json/json_writer.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace mivo;

TEST(RuleLoggerLoggingHealthTest, DatesAreSecondsSince2001AndAbsentMembersAreLeftOut) {
    RuleLoggerSupportDiagnostics diagnostics;
    diagnostics.logging.successfulWriteCount = 3;
    EXPECT_EQ(writeJson(diagnostics.toJson(), JsonLayout::Compact),
              QByteArray(R"({"logging":{"successfulWriteCount":3,"writeFailureCount":0}})"));
    EXPECT_EQ(RuleLoggerSupportDiagnostics::fromJson(diagnostics.toJson()), diagnostics);

    const QDateTime written(QDate(2001, 1, 1), QTime(0, 0, 1, 500), QTimeZone::utc());
    diagnostics.logging.writeFailureCount = 1;
    diagnostics.logging.lastSuccessfulWriteAt = written;
    diagnostics.logging.lastWriteFailure = RuleLoggerLogWriteFailure{
        .executionID = QUuid("{11111111-1111-1111-1111-111111111111}"),
        .eventType = RuleLoggerEventType::actionFinished,
        .timestamp = written.addSecs(-2),
        .error = {.type = "T", .message = "M"},
    };
    diagnostics.logReadError = RuleLoggerErrorInfo{.type = "R", .message = "unreadable"};
    EXPECT_EQ(
        writeJson(diagnostics.toJson(), JsonLayout::Compact),
        QByteArray(
            R"({"logReadError":{"details":{},"message":"unreadable","type":"R"},"logging":{"lastSuccessfulWriteAt":1.5,)"
            R"("lastWriteFailure":{"error":{"details":{},"message":"M","type":"T"},"eventType":"action_finished",)"
            R"("executionID":"11111111-1111-1111-1111-111111111111","timestamp":-0.5},"successfulWriteCount":3,"writeFailureCount":1}})"));
    EXPECT_EQ(RuleLoggerSupportDiagnostics::fromJson(diagnostics.toJson()), diagnostics);
    EXPECT_THROW(RuleLoggerLoggingHealth::fromJson(QJsonObject{{"successfulWriteCount", 1}}),
                 RuleDecodingError);
}
