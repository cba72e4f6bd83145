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

/// How many bytes at the end of `bytes` begin a UTF-8 sequence that they do not complete; 0
/// when the end is a whole character (or not UTF-8 at all, which decoding then finds).
qsizetype incompleteUtf8Tail(const QByteArray& bytes) {
    const qsizetype size = bytes.size();
    for (qsizetype tail = 1; tail <= std::min<qsizetype>(3, size); ++tail) {
        const auto byte = static_cast<unsigned char>(bytes[size - tail]);
        if ((byte & 0xC0) == 0x80) {
            continue; // a continuation byte: its lead is further back
        }
        const qsizetype length = byte >= 0xF0 && byte <= 0xF4  ? 4
                                 : byte >= 0xE0 && byte < 0xF0 ? 3
                                 : byte >= 0xC2 && byte < 0xE0 ? 2
                                                               : 1;
        return length > tail ? tail : 0;
    }
    return 0;
}

RuleLoggerLoggedValue errorDetails(const std::optional<RuleLoggerErrorInfo>& error) {
    return error ? error->logDetails() : RuleLoggerLoggedValue::null();
}

} // namespace

RuleProcessOutputText processOutputText(const QByteArray& bytes, qint64 limit, bool trims) {
    QByteArray considered = bytes.left(limit + 1);
    const bool truncated = considered.size() > limit;
    if (truncated) {
        // The cap may fall inside a character: that character was cut by us, not written
        // wrongly, so only it is dropped.
        considered.chop(incompleteUtf8Tail(considered));
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(considered);
    if (decoder.hasError()) {
        text.clear();
    }
    if (trims) {
        text = text.trimmed();
    }
    return {firstCharacters(text, limit), truncated};
}

qint64 characterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qint64 count = 0;
    while (finder.toNextBoundary() >= 0) {
        ++count;
    }
    return count;
}

qint64 RuleActionProcessResult::standardOutputLength() const { return characterCount(standardOutput); }

qint64 RuleActionProcessResult::standardErrorLength() const { return characterCount(standardError); }

RuleLoggerLoggedValue RuleActionProcessResult::logDetails() const {
    using V = RuleLoggerLoggedValue;
    return V::object({
        {QStringLiteral("api"), V::string(executablePath)},
        {QStringLiteral("processIdentifier"), V::integer(processIdentifier)},
        {QStringLiteral("returned"),
         V::string(terminationStatus == 0 ? QStringLiteral("success") : QStringLiteral("nonzero_exit"))},
        {QStringLiteral("terminationStatus"), V::integer(terminationStatus)},
        {QStringLiteral("terminationReason"), V::string(terminationReason)},
        {QStringLiteral("stdoutLength"), V::integer(standardOutputLength())},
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

RuleActionProcessArgumentsTooLong RuleActionProcessArgumentsTooLong::input(qsizetype number, qint64 byteCount,
                                                                           qint64 limit) {
    return RuleActionProcessArgumentsTooLong(
        QStringLiteral("action_process_arguments_too_long"),
        QStringLiteral("Input %1 is %2 bytes long, more than the %3 bytes one input can hold.")
            .arg(number)
            .arg(byteCount)
            .arg(limit),
        {{QStringLiteral("input"), qint64(number)},
         {QStringLiteral("byteCount"), byteCount},
         {QStringLiteral("limit"), limit}});
}

RuleActionProcessArgumentsTooLong
RuleActionProcessArgumentsTooLong::together(const QString& executablePath, qint64 byteCount, qint64 limit) {
    return RuleActionProcessArgumentsTooLong(
        QStringLiteral("action_process_arguments_too_long"),
        QStringLiteral("The inputs and the environment come to %1 bytes, more than the %2 bytes a program "
                       "can be started with.")
            .arg(byteCount)
            .arg(limit),
        {{QStringLiteral("executablePath"), executablePath},
         {QStringLiteral("byteCount"), byteCount},
         {QStringLiteral("limit"), limit}});
}

RuleActionProcessEffectMissing::RuleActionProcessEffectMissing(const QString& executablePath)
    : RuleCodedError(QStringLiteral("action_process_effect_missing"),
                     QStringLiteral("The process ended without doing its work."),
                     {{QStringLiteral("executablePath"), executablePath}}) {}

} // namespace mivo
