#pragma once

#include "actions/files/file_system.h"
#include "engine/actions/rule_action_handler.h"
#include "engine/files/rule_resolved_file_resource.h"
#include "platform/rule_coded_error.h"

#include <memory>
#include <optional>
#include <variant>

namespace mivo {

/// How the bytes of a text file were decoded; logged by its raw value.
enum class ReadTextFileEncoding { utf8, utf8BOM, utf16LittleEndian, utf16BigEndian };

QString rawValue(ReadTextFileEncoding encoding);

/// Why a file's bytes are no text the action reads.
enum class TextDecodingFailure { notText, unsupportedEncoding };

/// The text of `bytes`: UTF-8 with or without a byte-order mark, or UTF-16 with one. A UTF-32
/// mark is `unsupportedEncoding`; bytes that do not convert, or a text holding U+0000,
/// `notText`.
struct DecodedTextFile {
    QString text;
    ReadTextFileEncoding encoding = ReadTextFileEncoding::utf8;
};
std::variant<DecodedTextFile, TextDecodingFailure> decodeTextFileData(const QByteArray& bytes);

/// A failure of ActionKeys::fileReadText: its code, one sentence and the run's log details,
/// which hold no path and no text of the file.
class ReadTextFileActionError final : public RuleCodedError {
public:
    ReadTextFileActionError(QString stableCode, QString message, RuleLoggerDetails details);
    const RuleLoggerDetails& logDetails() const noexcept { return m_details; }

private:
    RuleLoggerDetails m_details;
};

/// ActionKeys::fileReadText: the whole text of one file, at most 1 MiB, into
/// "action.read-text-file.contents". The file must be a regular file reached without a link at
/// its last component, and stay the same item of the same size and times from before the read
/// to after it. The bytes are read through `FileSystem` on a worker; the run's cancellation
/// stops the read at its next chunk, and a cancelled run never returns a text.
class ReadTextFileActionHandler final : public RuleActionHandler {
public:
    static constexpr qint64 maximumByteCount = 1'048'576;

    explicit ReadTextFileActionHandler(std::shared_ptr<FileSystem> files);

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    /// Everything after the file was found; failures do not name its path yet.
    QCoro::Task<RuleActionExecutionResult> readResolved(RuleResolvedFileResource resolved,
                                                        CancellationToken token) const;

    std::shared_ptr<FileSystem> m_files;
};

} // namespace mivo
