#include "engine/records/rule_execution_outcome.h"
#include "logged_value_printer.h"
#include "model/json/json_coding.h"
#include "model/json/json_writer.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace mivo;

namespace {

QJsonObject parse(const QByteArray& text) { return QJsonDocument::fromJson(text).object(); }

QString decodingProblem(const QByteArray& text) {
    try {
        RuleExecutionOutcome::fromJson(parse(text));
    } catch (const RuleDecodingError& error) {
        return error.message();
    }
    return QStringLiteral("(decoded)");
}

} // namespace

TEST(RuleExecutionOutcomeTest, EveryCaseRoundTripsItsExactJson) {
    using Case = RuleExecutionOutcome::Case;
    const struct {
        QByteArray json;
        Case outcomeCase;
    } cases[] = {
        {R"({"succeeded":{"_0":{"code":"all_steps_completed","details":{}}}})", Case::succeeded},
        {R"({"completedWithErrors":{"_0":{"code":"completed_with_errors","details":{"failed":2}}}})",
         Case::completedWithErrors},
        {R"({"failed":{"reason":{"code":"execution_failed","details":{}}}})", Case::failed},
        {R"({"failed":{"error":{"details":{},"message":"M","stableCode":"x","type":"T"},"reason":{"code":"execution_failed","details":{}}}})",
         Case::failed},
        {R"({"stopped":{"_0":{"code":"confirmation_cancelled","details":{}}}})", Case::stopped},
        {R"({"cancelled":{"_0":{"code":"runtime_shutdown","details":{}}}})", Case::cancelled},
    };
    for (const auto& c : cases) {
        const RuleExecutionOutcome outcome = RuleExecutionOutcome::fromJson(parse(c.json));
        EXPECT_EQ(outcome.outcomeCase(), c.outcomeCase) << c.json.toStdString();
        EXPECT_EQ(outcome.rank(), static_cast<int>(c.outcomeCase));
        EXPECT_EQ(writeJson(outcome.toJson(), JsonLayout::Compact), c.json);
    }
}

TEST(RuleExecutionOutcomeTest, ExtraKeysAreIgnoredAndANullErrorIsAbsent) {
    const RuleExecutionOutcome succeeded = RuleExecutionOutcome::fromJson(
        parse(R"({"succeeded":{"_0":{"code":"c","details":{}},"x":1},"other":{}})"));
    EXPECT_EQ(succeeded.outcomeCase(), RuleExecutionOutcome::Case::succeeded);
    EXPECT_EQ(succeeded.reason().code, QStringLiteral("c"));

    const RuleExecutionOutcome failed = RuleExecutionOutcome::fromJson(
        parse(R"({"failed":{"reason":{"code":"execution_failed","details":{}},"error":null}})"));
    EXPECT_FALSE(failed.error());
    EXPECT_EQ(writeJson(failed.toJson(), JsonLayout::Compact),
              QByteArray(R"({"failed":{"reason":{"code":"execution_failed","details":{}}}})"));
}

TEST(RuleExecutionOutcomeTest, MalformedOutcomesFail) {
    const QString invalidKeys = QStringLiteral("Invalid number of keys found, expected one.");
    const struct {
        QByteArray json;
        QString message;
    } cases[] = {
        {"{}", invalidKeys},
        {R"({"succeeded":{"_0":{"code":"a","details":{}}},"failed":{"reason":{"code":"b","details":{}}}})",
         invalidKeys},
        {R"({"finished":{"_0":{"code":"a","details":{}}}})", invalidKeys},
        {R"({"stopped":{"reason":{"code":"a","details":{}}}})", QStringLiteral("stopped._0: missing.")},
        {R"({"stopped":{"_0":{"code":"a"}}})", QStringLiteral("stopped._0.details: missing.")},
        {R"({"failed":{"reason":{"code":"a","details":{}},"error":{"type":"T"}}})",
         QStringLiteral("failed.error.message: missing.")},
        {R"({"cancelled":[]})", QStringLiteral("cancelled: expected an object, found an array.")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodingProblem(c.json), c.message) << c.json.toStdString();
    }
}
