#include "model/schema/value_formatting.h"
#include "platform/sim/memory_settings.h"
#include "shared/localization.h"
#include "support/string_tables_fixture.h"
#include "ui/logs/rule_execution_status_presentation.h"
#include "widgets/theme/app_palette.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <limits>

namespace mivo {
namespace {

using Key = RuleExecutionStatusKey;
using Style = RuleExecutionStatusSymbolStyle;

const QDateTime kFinished(QDate(2025, 3, 14), QTime(9, 26, 53), Qt::UTC);

QString timeText() { return formatDateValue(kFinished, RuleValueDisplay::dateTimePicker); }

RuleLoggerReason reason(const QString& code) { return RuleLoggerReason{code, {}}; }

TEST(RuleExecutionStatusSymbol, EveryKeyInEveryStyle) {
    struct Row {
        Key key;
        const char* standard;
        const char* trigger;
        const char* other;
    };
    const Row rows[] = {
        {Key::idle, "bolt.circle", "bolt.circle", "bolt.circle"},
        {Key::disabled, "bolt.slash.circle", "bolt.slash.circle", "bolt.slash.circle"},
        {Key::running, "arrow.triangle.2.circlepath", "arrow.triangle.2.circlepath",
         "arrow.triangle.2.circlepath"},
        {Key::delaying, "clock", "clock", "clock"},
        {Key::waitingUntil, "hourglass", "hourglass", "hourglass"},
        {Key::succeeded, "checkmark.circle", "checkmark", "checkmark"},
        {Key::completedWithErrors, "exclamationmark.circle", "exclamationmark.circle",
         "exclamationmark.circle"},
        {Key::stopped, "stop.circle", "stop.circle", "stop.circle"},
        {Key::cancelled, "stop.circle", "stop.circle", "stop.circle"},
        {Key::skipped, "slash.circle", "slash.circle", "slash.circle"},
        {Key::notReached, "minus", "slash.circle", "minus"},
        {Key::failed, "xmark.circle", "xmark", "xmark"},
    };
    ASSERT_EQ(std::size(rows), allCases<Key>().size());
    for (const Row& row : rows) {
        SCOPED_TRACE(rawValue(row.key).toStdString());
        EXPECT_EQ(symbolName(row.key, Style::standard()), QLatin1String(row.standard));
        EXPECT_EQ(symbolName(row.key, Style::item(RuleNodeKind::trigger)), QLatin1String(row.trigger));
        EXPECT_EQ(symbolName(row.key, Style::item(RuleNodeKind::condition)), QLatin1String(row.other));
        EXPECT_EQ(symbolName(row.key, Style::item(RuleNodeKind::action)), QLatin1String(row.other));
    }
}

TEST(RuleExecutionStatusKeyRawValue, AcceptsExactlyTheTwelveTexts) {
    EXPECT_EQ(fromRawValue<Key>(u"waiting_until"), Key::waitingUntil);
    EXPECT_EQ(fromRawValue<Key>(u"completed_with_errors"), Key::completedWithErrors);
    EXPECT_EQ(fromRawValue<Key>(u"not_reached"), Key::notReached);
    EXPECT_FALSE(fromRawValue<Key>(u"waitingUntil"));
    EXPECT_FALSE(fromRawValue<Key>(u"Failed"));
}

TEST(RuleExecutionStatusColor, EachKeyHasItsOwnRole) {
    const AppPalette palette = AppPalette::make(AppTheme::Light, AppTheme::Light);
    EXPECT_EQ(executionStatusColor(Key::failed, palette), palette.executionFailedForeground);
    EXPECT_EQ(executionStatusColor(Key::notReached, palette), palette.executionNotReachedForeground);
    EXPECT_EQ(executionStatusColor(Key::waitingUntil, palette), palette.executionWaitingUntilForeground);
}

TEST(RuleExecutionStatusForOutcome, TextsWithAndWithoutAFinishDate) {
    struct Row {
        RuleExecutionOutcome outcome;
        bool dated;
        Key key;
        QString text;
    };
    const QString stoppedByUser = RuleLoggerReason::localizedText(QStringLiteral("stopped_by_user"));
    const QString ruleRemoved = RuleLoggerReason::localizedText(QStringLiteral("rule_removed"));
    const QString timedOut = RuleLoggerReason::localizedText(QStringLiteral("confirmation_timed_out"));
    const std::vector<Row> rows = {
        {RuleExecutionOutcome::succeeded(reason("all_steps_completed")), true, Key::succeeded,
         "Succeeded " + timeText()},
        {RuleExecutionOutcome::succeeded(reason("all_steps_completed")), false, Key::succeeded, "Succeeded"},
        {RuleExecutionOutcome::completedWithErrors(reason("completed_with_errors")), true,
         Key::completedWithErrors, "Completed with errors at " + timeText()},
        {RuleExecutionOutcome::completedWithErrors(reason("completed_with_errors")), false,
         Key::completedWithErrors, "Completed with errors"},
        {RuleExecutionOutcome::failed(reason("execution_failed")), true, Key::failed,
         "Failed at " + timeText()},
        {RuleExecutionOutcome::failed(reason("execution_failed")), false, Key::failed, "Failed"},
        {RuleExecutionOutcome::stopped(reason("stopped_by_user")), true, Key::stopped,
         "Stopped by you at " + timeText()},
        {RuleExecutionOutcome::stopped(reason("stopped_by_user")), false, Key::stopped,
         "Stopped: " + stoppedByUser},
        {RuleExecutionOutcome::stopped(reason("confirmation_cancelled")), true, Key::stopped,
         "Cancelled by you before running at " + timeText()},
        {RuleExecutionOutcome::stopped(reason("confirmation_timed_out")), true, Key::stopped,
         "Stopped after confirmation timed out at " + timeText()},
        {RuleExecutionOutcome::stopped(reason("confirmation_timed_out")), false, Key::stopped,
         "Stopped: " + timedOut},
        {RuleExecutionOutcome::stopped(reason("stopped_by_rule")), true, Key::stopped,
         "Stopped by another Rule at " + timeText()},
        {RuleExecutionOutcome::stopped(reason("rule_removed")), true, Key::stopped,
         "Stopped at " + timeText() + ": " + ruleRemoved},
        {RuleExecutionOutcome::stopped(reason("rule_removed")), false, Key::stopped,
         "Stopped: " + ruleRemoved},
        // A cancelled run never takes a template, not even for a stop code.
        {RuleExecutionOutcome::cancelled(reason("stopped_by_user")), true, Key::cancelled,
         "Cancelled at " + timeText() + ": " + stoppedByUser},
        {RuleExecutionOutcome::cancelled(reason("rule_removed")), false, Key::cancelled,
         "Cancelled: " + ruleRemoved},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        const auto presentation = RuleExecutionStatusPresentation::forOutcome(
            row.outcome, row.dated ? std::optional(kFinished) : std::nullopt);
        EXPECT_EQ(presentation.key, row.key);
        EXPECT_EQ(presentation.text, row.text);
        EXPECT_EQ(presentation.symbolStyle, Style::standard());
    }
}

TEST(RuleExecutionStatusActivity, DelayWaitAndRunningTexts) {
    using Unit = RuleExecutionDurationUnit;
    struct Row {
        RuleExecutionActivityPhase phase;
        Key key;
        QString text;
    };
    const std::vector<Row> rows = {
        {RuleExecutionActivityPhase::delaying(1, Unit::minutes), Key::delaying, "Delaying for 1 minute"},
        {RuleExecutionActivityPhase::delaying(1.5, Unit::minutes), Key::delaying, "Delaying for 1.5 minutes"},
        {RuleExecutionActivityPhase::delaying(1, Unit::seconds), Key::delaying, "Delaying for 1 second"},
        {RuleExecutionActivityPhase::delaying(0, Unit::seconds), Key::delaying, "Delaying for 0 seconds"},
        {RuleExecutionActivityPhase::delaying(std::nan(""), Unit::seconds), Key::delaying,
         "Delaying for 0 seconds"},
        {RuleExecutionActivityPhase::delaying(std::numeric_limits<double>::infinity(), Unit::minutes),
         Key::delaying, "Delaying for 0 minutes"},
        {RuleExecutionActivityPhase::delaying(0.3333, Unit::seconds), Key::delaying,
         "Delaying for 0.33 seconds"},
        {RuleExecutionActivityPhase::waitingUntil(QStringLiteral("Battery is below 20%")), Key::waitingUntil,
         "Waiting until Battery is below 20%"},
        {RuleExecutionActivityPhase::running(), Key::running, "Running"},
    };
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        const auto presentation = executionActivityText(row.phase);
        EXPECT_EQ(presentation.key, row.key);
        EXPECT_EQ(presentation.text, row.text);
    }
    QLocale::setDefault(previous);
}

TEST(RuleExecutionStatusDelayAmount, LocaleFractionsAndAmountsBeyondSixtyFourBits) {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(delayAmountText(1.5), "1,5");
    EXPECT_EQ(delayAmountText(2.0), "2");
    EXPECT_EQ(delayAmountText(1.999), "2");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(delayAmountText(-0.0), "0");
    EXPECT_EQ(delayAmountText(9007199254740992.0), "9007199254740992");
    // Beyond 64 bits the amount is written the way the locale writes it, never cast.
    const QString huge = delayAmountText(1e30);
    EXPECT_EQ(huge, QLocale().toString(1e30, 'f', 0));
    EXPECT_TRUE(huge.startsWith("1,000,000,000,000,000,0")) << huge.toStdString();
    EXPECT_EQ(delayUnitText(RuleExecutionDurationUnit::minutes, 1e30), "minutes");
    QLocale::setDefault(previous);
}

TEST(RuleExecutionStatusTranslations, RenamedPlaceholderFallsBackToEnglish) {
    test::ScopedStringTables tables{{"zh-Hans/ExecutionLogs.json",
                                     R"({"execution-logs.status.waiting-until": "等待 {summary}",
             "execution-logs.status.delaying": "延迟 {duration} {unit}",
             "execution-logs.duration.seconds": "秒"})"}};
    tables.useChinese();
    EXPECT_EQ(executionActivityText(RuleExecutionActivityPhase::waitingUntil(QStringLiteral("A"))).text,
              "Waiting until A");
    EXPECT_EQ(
        executionActivityText(RuleExecutionActivityPhase::delaying(5, RuleExecutionDurationUnit::seconds))
            .text,
        "延迟 5 秒");
}

TEST(RuleExecutionStatusTranslations, FixedTextsStayEnglishInChinese) {
    MemorySettings settings;
    settings.setValue(QStringLiteral("appLanguage"), QStringLiteral("zh-Hans"));
    installLocalizationSettings(&settings);
    const auto trigger = Style::item(RuleNodeKind::trigger);
    EXPECT_EQ(RuleExecutionStatusPresentation::make(RuleExecutionItemStatus::skipped, trigger).text,
              "Skipped");
    EXPECT_EQ(RuleExecutionStatusPresentation::make(RuleExecutionItemStatus::notReached, trigger).text,
              "Not executed");
    EXPECT_EQ(statusText(Key::disabled), "This Rule is disabled and won’t trigger");
    // The looked-up ones are translated.
    EXPECT_NE(statusText(Key::failed), "Failed");
    EXPECT_NE(statusText(Key::idle), "Trigger this rule to inspect its execution");
    installLocalizationSettings(nullptr);
    EXPECT_EQ(statusText(Key::idle), "Trigger this rule to inspect its execution");
    EXPECT_EQ(statusText(Key::disabled), "This Rule is disabled and won’t trigger");
}

TEST(RuleExecutionStatusItem, ItemStatusesMapToTheirKeysAndKeepTheStyle) {
    struct Row {
        RuleExecutionItemStatus status;
        Key key;
        const char* text;
    };
    const Row rows[] = {
        {RuleExecutionItemStatus::running, Key::running, "Running"},
        {RuleExecutionItemStatus::delaying, Key::delaying, "Delaying"},
        {RuleExecutionItemStatus::waitingUntil, Key::waitingUntil, "Waiting until"},
        {RuleExecutionItemStatus::stopped, Key::stopped, "Stopped"},
        {RuleExecutionItemStatus::cancelled, Key::cancelled, "Cancelled"},
        {RuleExecutionItemStatus::succeeded, Key::succeeded, "Succeeded"},
        {RuleExecutionItemStatus::skipped, Key::skipped, "Skipped"},
        {RuleExecutionItemStatus::notReached, Key::notReached, "Not executed"},
        {RuleExecutionItemStatus::failed, Key::failed, "Failed"},
    };
    const auto style = Style::item(RuleNodeKind::condition);
    for (const Row& row : rows) {
        const auto presentation = RuleExecutionStatusPresentation::make(row.status, style);
        EXPECT_EQ(presentation.key, row.key);
        EXPECT_EQ(presentation.text, QString::fromUtf8(row.text));
        EXPECT_EQ(presentation.symbolStyle, style);
    }
}

} // namespace
} // namespace mivo
