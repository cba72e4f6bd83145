#include "actions/files/read_text_file_action_handler.h"

#include "actions/files/file_resource_parameter.h"
#include "actions/files/filesystem_mutation_action_error.h"
#include "engine/actions/rule_action_variable_resolver.h"
#include "engine/files/rule_resolved_file_resource.h"
#include "model/catalog/action_keys.h"
#include "storage/storage_file_error.h"

#include <QStringDecoder>
#include <cerrno>

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;

/// What the read interface answered, for the log; none when it was not called.
enum class ReadAPIResult { success, failed };

/// The attributes that prove a read stable. Beside size, modification time and the item's
/// identity, the status change time catches a rewrite that set the modification time back.
bool sameSnapshot(const FileAttributes& a, const FileAttributes& b) {
    return a.size == b.size && a.modifiedAt == b.modifiedAt && a.statusChangedAt == b.statusChangedAt &&
           a.isSameItem(b);
}

struct Observation {
    DecodedTextFile decoded;
    qint64 inputByteCount = 0;
    qint64 outputUTF16Length = 0;
};

RuleLoggerDetails logDetails(std::optional<QString> source, const Observation* observation,
                             std::optional<ReadAPIResult> api) {
    const bool called = observation || api;
    V returned = V::null();
    if (called) {
        const bool success = observation || api == ReadAPIResult::success;
        returned = V::object({{QStringLiteral("api"), V::string(QStringLiteral("FileHandle.read"))},
                              {QStringLiteral("return"),
                               V::string(success ? QStringLiteral("success") : QStringLiteral("failed"))}});
    }
    return {
        {QStringLiteral("operation"), V::string(QStringLiteral("readTextFile"))},
        {QStringLiteral("resourceSource"), source ? V::string(*source) : V::null()},
        {QStringLiteral("maximumByteCount"), V::integer(ReadTextFileActionHandler::maximumByteCount)},
        {QStringLiteral("apiCalled"), V::boolean(called)},
        {QStringLiteral("apiReturned"), returned},
        {QStringLiteral("encoding"),
         observation ? V::string(rawValue(observation->decoded.encoding)) : V::null()},
        {QStringLiteral("inputByteCount"), observation ? V::integer(observation->inputByteCount) : V::null()},
        {QStringLiteral("outputUTF16Length"),
         observation ? V::integer(observation->outputUTF16Length) : V::null()},
        {QStringLiteral("verification"),
         V::object(
             {{QStringLiteral("status"), V::string(observation ? QStringLiteral("stable_snapshot_decoded")
                                                               : QStringLiteral("not_completed"))}})},
    };
}

const QString kReadFailed = QStringLiteral("read_text_file_failed");

QString messageFor(const QString& code) {
    static const QHash<QString, QString> messages{
        {QStringLiteral("read_text_file_too_large"),
         QStringLiteral("The selected text file is larger than 1 MB.")},
        {kReadFailed, QStringLiteral("The text file could not be read.")},
        {QStringLiteral("read_text_file_unsupported_content"),
         QStringLiteral("The selected file is not a supported text file.")},
        {QStringLiteral("read_text_file_resource_unsupported"),
         QStringLiteral("The selected resource is not a regular file.")},
        {QStringLiteral("read_text_file_changed_during_read"),
         QStringLiteral("The text file changed while it was being read.")},
        {QStringLiteral("read_text_file_type_mismatch"),
         QStringLiteral("The selected resource is not a file.")},
        {QStringLiteral("read_text_file_variable_unavailable"),
         QStringLiteral("The selected File Variable is unavailable.")},
        {QStringLiteral("read_text_file_symbolic_link_unsupported"),
         QStringLiteral("Reading through a symbolic link is not supported.")},
    };
    return messages.value(code);
}

ReadTextFileActionError failure(const QString& code, std::optional<QString> source,
                                std::optional<ReadAPIResult> api = std::nullopt,
                                const std::exception* underlying = nullptr, QString message = {}) {
    RuleLoggerDetails details = logDetails(std::move(source), nullptr, api);
    if (underlying) {
        details.insert_or_assign(
            QStringLiteral("sourceError"),
            redactedSourceErrorInfo(
                *underlying, QStringLiteral("The text file read failed. Source messages may contain a path."))
                .logDetails());
    }
    return {code, message.isEmpty() ? messageFor(code) : message, std::move(details)};
}

/// `error` with its sentence naming `path` (none: unchanged).
ReadTextFileActionError naming(const ReadTextFileActionError& error, const std::optional<QString>& path) {
    return {error.code(), sentenceNamingPath(error.message(), path), error.logDetails()};
}

QCoro::Task<RuleResolvedFileResource> resolveFile(RuleFileResourceConfiguration configuration,
                                                  std::optional<RuleActionVariableResolver> resolver,
                                                  CancellationToken token) {
    std::optional<RuleResolvedFileResource> resolved;
    std::optional<RuleFileResourceResolutionError> unresolved;
    std::exception_ptr other;
    try {
        auto resolving = RuleResolvedFileResource::resolve(std::move(configuration), std::move(resolver),
                                                           RuleResolvedFileResource::Kind::file, token);
        resolved = co_await std::move(resolving);
    } catch (const RuleFileResourceResolutionError& error) {
        unresolved = error;
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        other = std::current_exception();
    }
    if (unresolved) {
        switch (unresolved->kind()) {
        case RuleFileResourceResolutionError::Case::resourceUnavailable:
            throw naming(failure(QStringLiteral("read_text_file_resource_unavailable"), std::nullopt,
                                 std::nullopt, nullptr, QStringLiteral("The text file could not be found.")),
                         unresolved->path());
        case RuleFileResourceResolutionError::Case::resourceTypeMismatch:
            throw naming(failure(QStringLiteral("read_text_file_type_mismatch"), std::nullopt),
                         unresolved->path());
        case RuleFileResourceResolutionError::Case::variableUnavailable:
            throw failure(QStringLiteral("read_text_file_variable_unavailable"), std::nullopt);
        }
    }
    if (other) {
        try {
            std::rethrow_exception(other);
        } catch (const std::exception& error) {
            throw failure(QStringLiteral("read_text_file_resource_unavailable"), std::nullopt, std::nullopt,
                          &error, QStringLiteral("The text file is unavailable."));
        }
    }
    co_return std::move(*resolved);
}

/// The read itself: the entry as found before (`before`), its bytes, the entry after, the
/// text. Throws ReadTextFileActionError or CancellationError.
QCoro::Task<Observation> readTextFile(std::shared_ptr<FileSystem> files, QString path, FileAttributes before,
                                      QString source, CancellationToken token) {
    constexpr qint64 limit = ReadTextFileActionHandler::maximumByteCount;
    if (before.size > limit) {
        throw failure(QStringLiteral("read_text_file_too_large"), source);
    }
    QByteArray bytes;
    std::optional<StorageFileError> readError;
    try {
        auto reading = files->readFile(path, before, limit + 1, token);
        bytes = co_await std::move(reading);
    } catch (const StorageFileError& error) {
        readError = error;
    }
    if (readError) {
        // A failed open never read anything; a failed chunk read did call the read.
        const bool opening = readError->operation() == StorageFileOperation::open;
        throw failure(kReadFailed, source, opening ? std::nullopt : std::optional(ReadAPIResult::failed),
                      &*readError);
    }
    if (bytes.size() > limit) {
        throw failure(QStringLiteral("read_text_file_too_large"), source, ReadAPIResult::success);
    }
    auto looking = files->entryAttributes(path);
    const std::optional<FileAttributes> after = co_await std::move(looking);
    if (!after) {
        const StorageFileError gone(StorageFileOperation::readAttributes, path, ENOENT);
        throw failure(kReadFailed, source, ReadAPIResult::success, &gone);
    }
    if (!sameSnapshot(before, *after) || bytes.size() != after->size) {
        throw failure(QStringLiteral("read_text_file_changed_during_read"), source, ReadAPIResult::success);
    }
    auto decoded = decodeTextFileData(bytes);
    if (std::holds_alternative<TextDecodingFailure>(decoded)) {
        throw failure(QStringLiteral("read_text_file_unsupported_content"), source, ReadAPIResult::success);
    }
    Observation observation{std::get<DecodedTextFile>(std::move(decoded)), bytes.size(), 0};
    observation.outputUTF16Length = observation.decoded.text.size();
    co_return observation;
}

} // namespace

QString rawValue(ReadTextFileEncoding encoding) {
    switch (encoding) {
    case ReadTextFileEncoding::utf8:
        return QStringLiteral("utf-8");
    case ReadTextFileEncoding::utf8BOM:
        return QStringLiteral("utf-8-bom");
    case ReadTextFileEncoding::utf16LittleEndian:
        return QStringLiteral("utf-16-little-endian-bom");
    case ReadTextFileEncoding::utf16BigEndian:
        return QStringLiteral("utf-16-big-endian-bom");
    }
    return {};
}

std::variant<DecodedTextFile, TextDecodingFailure> decodeTextFileData(const QByteArray& bytes) {
    const auto startsWith = [&](std::initializer_list<unsigned char> mark) {
        return bytes.size() >= qsizetype(mark.size()) &&
               std::equal(mark.begin(), mark.end(),
                          reinterpret_cast<const unsigned char*>(bytes.constData()));
    };
    ReadTextFileEncoding encoding = ReadTextFileEncoding::utf8;
    qsizetype markLength = 0;
    if (startsWith({0xEF, 0xBB, 0xBF})) {
        encoding = ReadTextFileEncoding::utf8BOM;
        markLength = 3;
    } else if (startsWith({0xFF, 0xFE, 0x00, 0x00}) || startsWith({0x00, 0x00, 0xFE, 0xFF})) {
        return TextDecodingFailure::unsupportedEncoding;
    } else if (startsWith({0xFF, 0xFE})) {
        encoding = ReadTextFileEncoding::utf16LittleEndian;
        markLength = 2;
    } else if (startsWith({0xFE, 0xFF})) {
        encoding = ReadTextFileEncoding::utf16BigEndian;
        markLength = 2;
    }
    const QByteArrayView body = QByteArrayView(bytes).sliced(markLength);
    const bool utf16 = encoding == ReadTextFileEncoding::utf16LittleEndian ||
                       encoding == ReadTextFileEncoding::utf16BigEndian;
    if (utf16 && body.size() % 2 != 0) {
        return TextDecodingFailure::notText;
    }
    const QStringConverter::Encoding converter =
        encoding == ReadTextFileEncoding::utf16LittleEndian ? QStringConverter::Utf16LE
        : encoding == ReadTextFileEncoding::utf16BigEndian  ? QStringConverter::Utf16BE
                                                            : QStringConverter::Utf8;
    // The mark is already gone: a second one is part of the text, not skipped.
    QStringDecoder decoder(converter,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(body);
    if (decoder.hasError() || text.contains(QChar(0))) {
        return TextDecodingFailure::notText;
    }
    return DecodedTextFile{std::move(text), encoding};
}

ReadTextFileActionError::ReadTextFileActionError(QString stableCode, QString message,
                                                 RuleLoggerDetails details)
    : RuleCodedError(std::move(stableCode), std::move(message), ruleLoggerDetailsToJson(details))
    , m_details(std::move(details)) {}

ReadTextFileActionHandler::ReadTextFileActionHandler(std::shared_ptr<FileSystem> files)
    : m_files(std::move(files)) {}

RuleComponentKey ReadTextFileActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::fileReadText);
}

QCoro::Task<RuleActionExecutionResult> ReadTextFileActionHandler::execute(RuleActionContext context) const {
    context.cancellation.throwIfCancelled();
    const RuleFileResourceConfiguration file =
        decodeFileResource(context.configuration, QStringLiteral("file"), componentKey());
    std::optional<RuleActionVariableResolver> resolver;
    if (file.source == RuleFileResourceSource::variable && file.variable) {
        resolver = RuleActionVariableResolver::make(context, {*file.variable});
    }
    const CancellationToken token = context.cancellation;
    auto resolving = resolveFile(file, std::move(resolver), token);
    const RuleResolvedFileResource resolved = co_await std::move(resolving);
    const QString path = resolved.path();
    try {
        auto reading = readResolved(resolved, token);
        co_return co_await std::move(reading);
    } catch (const ReadTextFileActionError& error) {
        throw naming(error, path);
    }
}

QCoro::Task<RuleActionExecutionResult>
ReadTextFileActionHandler::readResolved(RuleResolvedFileResource resolved, CancellationToken token) const {
    const QString path = resolved.path();
    auto looking = m_files->entryAttributes(path);
    const std::optional<FileAttributes> entry = co_await std::move(looking);
    if (!entry) {
        throw failure(QStringLiteral("read_text_file_resource_unavailable"), std::nullopt, std::nullopt,
                      nullptr, QStringLiteral("The text file could not be found."));
    }
    if (entry->isSymbolicLink) {
        throw failure(QStringLiteral("read_text_file_symbolic_link_unsupported"), resolved.source);
    }
    // A FIFO, socket or device is refused here, before anything could wait on it.
    if (!entry->isRegularFile) {
        throw failure(QStringLiteral("read_text_file_resource_unsupported"), resolved.source);
    }

    auto reading = readTextFile(m_files, path, *entry, resolved.source, token);
    const Observation observation = co_await std::move(reading);
    token.throwIfCancelled();
    RuleComponentValue::Dictionary outputs;
    outputs.emplace(QStringLiteral("action.read-text-file.contents"),
                    RuleComponentValue::string(observation.decoded.text));
    co_return RuleActionExecutionResult{std::move(outputs),
                                        logDetails(resolved.source, &observation, std::nullopt),
                                        RuleActionOutcome::succeeded({QStringLiteral("text_file_read"), {}})};
}

} // namespace mivo
