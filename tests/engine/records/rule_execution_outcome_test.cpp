#include "engine/records/rule_execution_outcome.h"
#include "logged_value_printer.h"
#include "model/json/json_coding.h"
#include "model/json/json_writer.h"

#include <QJsonDocument>
#include <gtest/gtest.h>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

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

namespace {

QCoro::Task<void> keepOutcome(RuleExecutionOutcome outcome, std::optional<RuleExecutionOutcome>& kept) {
    kept = outcome;
    co_return;
}

// The form the runtime writes for a declined confirmation: the outcome and its reason made
// inside the awaited call, the code held on the heap.
QCoro::Task<void> keepInlineOutcomes(const char* code,
                                     std::vector<std::optional<RuleExecutionOutcome>>& kept) {
    co_await keepOutcome(RuleExecutionOutcome::stopped({QString::fromLatin1(code), {}}), kept[0]);
    co_await keepOutcome(RuleExecutionOutcome::stopped(RuleLoggerReason{QString::fromLatin1(code)}), kept[1]);
    co_await keepOutcome(RuleExecutionOutcome::failed({QString::fromLatin1(code), {}}), kept[2]);
}

} // namespace

TEST(RuleExecutionOutcomeTest, AReasonMadeInsideAnAwaitedCallOwnsItsCode) {
    std::vector<std::optional<RuleExecutionOutcome>> kept(3);
    {
        auto task = keepInlineOutcomes("confirmation_cancelled", kept);
        ASSERT_TRUE(task.isReady());
    }
    for (const auto& outcome : kept) {
        ASSERT_TRUE(outcome);
        // Each copy is the string's last holder in turn: a reference missing from the count
        // shows as a read or a release of freed memory.
        const RuleExecutionOutcome copy = *outcome;
        EXPECT_EQ(copy.reason().code, QStringLiteral("confirmation_cancelled"));
    }
    kept.clear();
}
