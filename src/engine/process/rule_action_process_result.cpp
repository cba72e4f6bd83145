#include "engine/process/rule_action_process_result.h"

#include <QStringDecoder>
#include <QTextBoundaryFinder>

namespace mivo {

namespace {

/// The first `count` characters (grapheme clusters) of `text`.
QString firstCharacters(const QString& text, qint64 count) {
    if (text.size() <= count) {
        return text;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qint64 seen = 0;
    qsizetype end = 0;
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) {
            return text;
        }
        end = next;
        ++seen;
    }
    return text.left(end);
}

qint64 characterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qint64 count = 0;
    while (finder.toNextBoundary() >= 0) {
        ++count;
    }
    return count;
}

RuleLoggerLoggedValue errorDetails(const std::optional<RuleLoggerErrorInfo>& error) {
    return error ? error->logDetails() : RuleLoggerLoggedValue::null();
}

} // namespace

RuleProcessOutputText processOutputText(const QByteArray& bytes, qint64 limit, bool trims) {
    const QByteArray considered = bytes.left(limit + 1);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(considered);
    if (decoder.hasError()) {
        text.clear();
    }
    if (trims) {
        text = text.trimmed();
    }
    return {firstCharacters(text, limit), considered.size() > limit};
}

RuleLoggerLoggedValue RuleActionProcessResult::logDetails() const {
    using V = RuleLoggerLoggedValue;
    return V::object({
        {QStringLiteral("api"), V::string(executablePath)},
        {QStringLiteral("processIdentifier"), V::integer(processIdentifier)},
        {QStringLiteral("returned"),
         V::string(terminationStatus == 0 ? QStringLiteral("success") : QStringLiteral("nonzero_exit"))},
        {QStringLiteral("terminationStatus"), V::integer(terminationStatus)},
        {QStringLiteral("terminationReason"), V::string(terminationReason)},
        {QStringLiteral("stdoutLength"), V::integer(characterCount(standardOutput))},
        {QStringLiteral("stdoutTruncated"), V::boolean(standardOutputTruncated)},
        {QStringLiteral("stdoutReadError"), errorDetails(standardOutputReadError)},
        {QStringLiteral("stderr"), V::string(standardError)},
        {QStringLiteral("stderrTruncated"), V::boolean(standardErrorTruncated)},
        {QStringLiteral("stderrReadError"), errorDetails(standardErrorReadError)},
    });
}

RuleActionProcessTimeout::RuleActionProcessTimeout()
    : RuleCodedError(QStringLiteral("action_process_timeout"),
                     QStringLiteral("The process exceeded its timeout.")) {}

RuleActionProcessLaunchError::RuleActionProcessLaunchError(const QString& executablePath,
                                                           const QString& reason)
    : RuleCodedError(
          QStringLiteral("action_process_launch_failed"), QStringLiteral("The process could not be started."),
          {{QStringLiteral("executablePath"), executablePath}, {QStringLiteral("reason"), reason}}) {}

RuleActionProcessEffectMissing::RuleActionProcessEffectMissing(const QString& executablePath)
    : RuleCodedError(QStringLiteral("action_process_effect_missing"),
                     QStringLiteral("The process ended without doing its work."),
                     {{QStringLiteral("executablePath"), executablePath}}) {}

} // namespace mivo
