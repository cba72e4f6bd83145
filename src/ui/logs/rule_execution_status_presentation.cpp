#include "ui/logs/rule_execution_status_presentation.h"

#include "model/schema/value_formatting.h"
#include "shared/localization.h"
#include "widgets/theme/app_palette.h"

#include <QLocale>
#include <cmath>

namespace mivo {

namespace {

QString lookUp(const QString& key, const QString& englishDefault) {
    return localizedAppString(key, englishDefault, AppStringTable::ExecutionLogs);
}

QString lookUp(const QString& key, const QString& englishDefault, const PlaceholderArguments& arguments) {
    return localizedAppStringWithArguments(key, englishDefault, arguments, AppStringTable::ExecutionLogs);
}

QString timedText(const QString& key, const QString& englishDefault, const QDateTime& finishedAt) {
    return lookUp(key, englishDefault, {{QStringLiteral("time"), executionStatusTimeText(finishedAt)}});
}

} // namespace

RuleExecutionStatusPresentation RuleExecutionStatusPresentation::make(RuleExecutionItemStatus status,
                                                                      RuleExecutionStatusSymbolStyle style) {
    using Key = RuleExecutionStatusKey;
    switch (status) {
    case RuleExecutionItemStatus::running:
        // A running item reads like a running run, not like the key's title.
        return {Key::running,
                lookUp(QStringLiteral("execution-logs.status.running"), QStringLiteral("Running")), style};
    case RuleExecutionItemStatus::delaying:
        return {Key::delaying, statusText(Key::delaying), style};
    case RuleExecutionItemStatus::waitingUntil:
        return {Key::waitingUntil, statusText(Key::waitingUntil), style};
    case RuleExecutionItemStatus::stopped:
        return {Key::stopped, statusText(Key::stopped), style};
    case RuleExecutionItemStatus::cancelled:
        return {Key::cancelled, statusText(Key::cancelled), style};
    case RuleExecutionItemStatus::succeeded:
        return {Key::succeeded, statusText(Key::succeeded), style};
    case RuleExecutionItemStatus::skipped:
        return {Key::skipped, statusText(Key::skipped), style};
    case RuleExecutionItemStatus::notReached:
        return {Key::notReached, statusText(Key::notReached), style};
    case RuleExecutionItemStatus::failed:
        break;
    }
    return {Key::failed, statusText(Key::failed), style};
}

RuleExecutionStatusPresentation
RuleExecutionStatusPresentation::forOutcome(const RuleExecutionOutcome& outcome,
                                            const std::optional<QDateTime>& finishedAt) {
    using Key = RuleExecutionStatusKey;
    const auto standard = RuleExecutionStatusSymbolStyle::standard();
    switch (outcome.outcomeCase()) {
    case RuleExecutionOutcome::Case::succeeded:
        return {Key::succeeded,
                finishedAt ? timedText(QStringLiteral("execution-logs.status.succeeded-at"),
                                       QStringLiteral("Succeeded {time}"), *finishedAt)
                           : statusText(Key::succeeded),
                standard};
    case RuleExecutionOutcome::Case::completedWithErrors:
        return {Key::completedWithErrors,
                finishedAt ? timedText(QStringLiteral("execution-logs.status.completed-with-errors-at"),
                                       QStringLiteral("Completed with errors at {time}"), *finishedAt)
                           : statusText(Key::completedWithErrors),
                standard};
    case RuleExecutionOutcome::Case::failed:
        return {Key::failed,
                finishedAt ? timedText(QStringLiteral("execution-logs.status.failed-at"),
                                       QStringLiteral("Failed at {time}"), *finishedAt)
                           : statusText(Key::failed),
                standard};
    case RuleExecutionOutcome::Case::stopped:
        return {Key::stopped, stoppedOutcomeText(outcome.reason(), finishedAt), standard};
    case RuleExecutionOutcome::Case::cancelled:
        break;
    }
    return {Key::cancelled, outcomeReasonText(QStringLiteral("Cancelled"), outcome.reason(), finishedAt),
            standard};
}

RuleExecutionStatusPresentation executionActivityText(const RuleExecutionActivityPhase& phase) {
    const auto standard = RuleExecutionStatusSymbolStyle::standard();
    if (const auto* delay = phase.delay()) {
        return {RuleExecutionStatusKey::delaying,
                lookUp(QStringLiteral("execution-logs.status.delaying"),
                       QStringLiteral("Delaying for {duration} {unit}"),
                       {{QStringLiteral("duration"), delayAmountText(delay->duration)},
                        {QStringLiteral("unit"), delayUnitText(delay->unit, delay->duration)}}),
                standard};
    }
    if (const auto* wait = phase.wait()) {
        return {RuleExecutionStatusKey::waitingUntil,
                lookUp(QStringLiteral("execution-logs.status.waiting-until"),
                       QStringLiteral("Waiting until {condition}"),
                       {{QStringLiteral("condition"), wait->conditionSummary}}),
                standard};
    }
    return {RuleExecutionStatusKey::running,
            lookUp(QStringLiteral("execution-logs.status.running"), QStringLiteral("Running")), standard};
}

QString stoppedOutcomeText(const RuleLoggerReason& reason, const std::optional<QDateTime>& finishedAt) {
    struct Row {
        const char16_t* code;
        const char16_t* key;
        const char16_t* englishDefault;
    };
    static constexpr Row rows[] = {
        {u"stopped_by_user", u"execution-logs.status.stopped-by-you-at", u"Stopped by you at {time}"},
        {u"confirmation_cancelled", u"execution-logs.status.cancelled-before-running-at",
         u"Cancelled by you before running at {time}"},
        {u"confirmation_timed_out", u"execution-logs.status.confirmation-timed-out-at",
         u"Stopped after confirmation timed out at {time}"},
        {u"stopped_by_rule", u"execution-logs.status.stopped-by-rule-at",
         u"Stopped by another Rule at {time}"},
    };
    for (const Row& row : rows) {
        if (reason.code != QStringView(row.code)) {
            continue;
        }
        if (!finishedAt) {
            return QStringLiteral("Stopped: ") + RuleLoggerReason::localizedText(reason.code);
        }
        return timedText(QString::fromUtf16(row.key), QString::fromUtf16(row.englishDefault), *finishedAt);
    }
    return outcomeReasonText(QStringLiteral("Stopped"), reason, finishedAt);
}

QString outcomeReasonText(const QString& word, const RuleLoggerReason& reason,
                          const std::optional<QDateTime>& finishedAt) {
    const QString reasonText = RuleLoggerReason::localizedText(reason.code);
    if (finishedAt) {
        return word + QStringLiteral(" at ") + executionStatusTimeText(*finishedAt) + QStringLiteral(": ") +
               reasonText;
    }
    return word + QStringLiteral(": ") + reasonText;
}

QString executionStatusTimeText(const QDateTime& instant) {
    return formatDateValue(instant, RuleValueDisplay::dateTimePicker);
}

QString delayAmountText(double value) {
    if (!std::isfinite(value)) {
        return QStringLiteral("0");
    }
    // 2^63 is exact as a double; every whole value below it and at or above -2^63 fits qint64.
    constexpr double kInt64Bound = 9223372036854775808.0;
    if (value == std::trunc(value) && value >= -kInt64Bound && value < kInt64Bound) {
        return QString::number(static_cast<qint64>(value));
    }
    // Fixed two decimals, then the zeros the locale's pattern would not show are dropped; a
    // whole value too large for 64 bits comes out as the locale writes its digits.
    const QLocale locale;
    QString text = locale.toString(value, 'f', 2);
    const QString decimalPoint = locale.decimalPoint();
    const qsizetype point = text.lastIndexOf(decimalPoint);
    if (point >= 0) {
        qsizetype end = text.size();
        while (end > point + decimalPoint.size() && text.at(end - 1) == locale.zeroDigit().at(0)) {
            --end;
        }
        if (end == point + decimalPoint.size()) {
            end = point;
        }
        text.truncate(end);
    }
    return text;
}

QString delayUnitText(RuleExecutionDurationUnit unit, double value) {
    const bool singular = value == 1.0;
    if (unit == RuleExecutionDurationUnit::minutes) {
        return singular
                   ? lookUp(QStringLiteral("execution-logs.duration.minute"), QStringLiteral("minute"))
                   : lookUp(QStringLiteral("execution-logs.duration.minutes"), QStringLiteral("minutes"));
    }
    return singular ? lookUp(QStringLiteral("execution-logs.duration.second"), QStringLiteral("second"))
                    : lookUp(QStringLiteral("execution-logs.duration.seconds"), QStringLiteral("seconds"));
}

QString symbolName(RuleExecutionStatusKey key, RuleExecutionStatusSymbolStyle style) {
    using Key = RuleExecutionStatusKey;
    switch (key) {
    case Key::idle:
        return QStringLiteral("bolt.circle");
    case Key::disabled:
        return QStringLiteral("bolt.slash.circle");
    case Key::running:
        return QStringLiteral("arrow.triangle.2.circlepath");
    case Key::delaying:
        return QStringLiteral("clock");
    case Key::waitingUntil:
        return QStringLiteral("hourglass");
    case Key::succeeded:
        return style.isStandard() ? QStringLiteral("checkmark.circle") : QStringLiteral("checkmark");
    case Key::completedWithErrors:
        return QStringLiteral("exclamationmark.circle");
    case Key::stopped:
    case Key::cancelled:
        return QStringLiteral("stop.circle");
    case Key::skipped:
        return QStringLiteral("slash.circle");
    case Key::notReached:
        return style.itemKind() == RuleNodeKind::trigger ? QStringLiteral("slash.circle")
                                                         : QStringLiteral("minus");
    case Key::failed:
        break;
    }
    return style.isStandard() ? QStringLiteral("xmark.circle") : QStringLiteral("xmark");
}

QColor executionStatusColor(RuleExecutionStatusKey key, const AppPalette& palette) {
    using Key = RuleExecutionStatusKey;
    switch (key) {
    case Key::idle:
        return palette.executionIdleForeground;
    case Key::disabled:
        return palette.executionDisabledForeground;
    case Key::running:
        return palette.executionRunningForeground;
    case Key::delaying:
        return palette.executionDelayingForeground;
    case Key::waitingUntil:
        return palette.executionWaitingUntilForeground;
    case Key::succeeded:
        return palette.executionSucceededForeground;
    case Key::completedWithErrors:
        return palette.executionCompletedWithErrorsForeground;
    case Key::stopped:
        return palette.executionStoppedForeground;
    case Key::cancelled:
        return palette.executionCancelledForeground;
    case Key::skipped:
        return palette.executionSkippedForeground;
    case Key::notReached:
        return palette.executionNotReachedForeground;
    case Key::failed:
        break;
    }
    return palette.executionFailedForeground;
}

QString statusText(RuleExecutionStatusKey key) {
    using Key = RuleExecutionStatusKey;
    switch (key) {
    case Key::idle:
        return lookUp(QStringLiteral("execution-logs.status.idle"),
                      QStringLiteral("Trigger this rule to inspect its execution"));
    case Key::disabled:
        return QStringLiteral("This Rule is disabled and won’t trigger");
    case Key::running:
        return lookUp(QStringLiteral("execution-logs.execution.running"), QStringLiteral("Running"));
    case Key::delaying:
        return lookUp(QStringLiteral("execution-logs.execution.delaying"), QStringLiteral("Delaying"));
    case Key::waitingUntil:
        return lookUp(QStringLiteral("execution-logs.execution.waiting-until"),
                      QStringLiteral("Waiting until"));
    case Key::succeeded:
        return lookUp(QStringLiteral("execution-logs.execution.success"), QStringLiteral("Succeeded"));
    case Key::completedWithErrors:
        return lookUp(QStringLiteral("execution-logs.execution.completed-with-errors"),
                      QStringLiteral("Completed with errors"));
    case Key::stopped:
        return lookUp(QStringLiteral("execution-logs.execution.stopped"), QStringLiteral("Stopped"));
    case Key::cancelled:
        return lookUp(QStringLiteral("execution-logs.execution.cancelled"), QStringLiteral("Cancelled"));
    case Key::skipped:
        return QStringLiteral("Skipped");
    case Key::notReached:
        return QStringLiteral("Not executed");
    case Key::failed:
        break;
    }
    return lookUp(QStringLiteral("execution-logs.execution.failed"), QStringLiteral("Failed"));
}

QString ruleTriggerFailureText(const QString& reason) {
    return QStringLiteral("This rule won\u2019t run: ") + reason;
}

} // namespace mivo
