#pragma once

#include "engine/records/rule_logger_error_info.h"
#include "engine/records/rule_logger_logged_value.h"
#include "platform/rule_coded_error.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace mivo {

/// The bytes of standard error a run keeps (one more is read to tell a longer output apart).
inline constexpr qint64 kProcessStandardErrorLimit = 1024;

/// Everything the actions log about a child process that ran to its end.
struct RuleActionProcessResult {
    QString executablePath;
    qint64 processIdentifier = 0;
    /// The exit status, or the signal number for a child ended by a signal.
    int terminationStatus = 0;
    /// "exit" or "uncaughtSignal".
    QString terminationReason;
    /// Standard error as UTF-8 text trimmed of white space at both ends, at most 1024
    /// characters; empty when the bytes read were not UTF-8 (a character cut by the limit is
    /// dropped, not counted against them).
    QString standardError;
    /// More than 1024 bytes of standard error were written.
    bool standardErrorTruncated = false;
    std::optional<RuleLoggerErrorInfo> standardErrorReadError;
    /// Standard output as UTF-8 text, untrimmed, at most the limit in characters; empty when
    /// the bytes read were not UTF-8 (a character cut by the limit is dropped, not counted
    /// against them).
    QString standardOutput;
    /// More bytes than the limit were written to standard output.
    bool standardOutputTruncated = false;
    std::optional<RuleLoggerErrorInfo> standardOutputReadError;

    /// The length of each captured text in characters (grapheme clusters), as logs give it.
    qint64 standardOutputLength() const;
    qint64 standardErrorLength() const;

    /// {"api", "processIdentifier", "returned" ("success" | "nonzero_exit"), "terminationStatus",
    /// "terminationReason", "stdoutLength", "stdoutTruncated", "stdoutReadError", "stderr",
    /// "stderrTruncated", "stderrReadError"}; the text of standard output is never logged.
    RuleLoggerLoggedValue logDetails() const;

    friend bool operator==(const RuleActionProcessResult&, const RuleActionProcessResult&) = default;
};

/// A child process that outlived its timeout ("action_process_timeout").
class RuleActionProcessTimeout final : public RuleCodedError {
public:
    RuleActionProcessTimeout();
};

/// A child process that could not be started ("action_process_launch_failed"); details name the
/// executable and the system's reason.
class RuleActionProcessLaunchError final : public RuleCodedError {
public:
    RuleActionProcessLaunchError(const QString& executablePath, const QString& reason);
};

/// Arguments no program can be started with ("action_process_arguments_too_long"): one longer
/// than the system lets a single argument be, or all of them with the environment more than it
/// lets a program start with. Details give the sizes in bytes and the limit.
class RuleActionProcessArgumentsTooLong final : public RuleCodedError {
public:
    /// Input `number` (1 for the first, the script's $1) of `byteCount` bytes, where one input
    /// can be at most `limit`.
    static RuleActionProcessArgumentsTooLong input(qsizetype number, qint64 byteCount, qint64 limit);
    /// Every argument of `executablePath` and the environment, `byteCount` bytes together, where
    /// the system starts a program with at most `limit`.
    static RuleActionProcessArgumentsTooLong together(const QString& executablePath, qint64 byteCount,
                                                      qint64 limit);

private:
    using RuleCodedError::RuleCodedError;
};

/// A file helper that exited 0 without doing its work ("action_process_effect_missing"), such
/// as a move that left the source where it was.
class RuleActionProcessEffectMissing final : public RuleCodedError {
public:
    explicit RuleActionProcessEffectMissing(const QString& executablePath);
};

/// The length of `text` in characters (grapheme clusters), as logs give lengths.
qint64 characterCount(const QString& text);

/// Output text as a run keeps it.
struct RuleProcessOutputText {
    QString text;
    bool truncated = false;
};

/// Turns the first bytes a child wrote (at most `limit` + 1 are looked at) into its text: UTF-8
/// or nothing, trimmed when `trims`, at most `limit` characters; truncated when more than
/// `limit` bytes were written. When the bytes were cut, a character the cut split is dropped
/// before decoding, so only bytes the child really wrote wrong make the text empty.
RuleProcessOutputText processOutputText(const QByteArray& bytes, qint64 limit, bool trims);

} // namespace mivo
