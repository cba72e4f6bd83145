#include "actions/files/write_to_file_action_handler.h"

#include "actions/files/file_resource_parameter.h"
#include "actions/files/filesystem_mutation_action_error.h"
#include "engine/actions/rule_action_execution_error.h"
#include "engine/actions/rule_action_variable_resolver.h"
#include "engine/actions/rule_text_composition_resolution.h"
#include "engine/files/rule_resolved_file_resource.h"
#include "model/catalog/action_keys.h"
#include "storage/storage_file_error.h"

#include <QFileInfo>
#include <QSet>
#include <QUuid>
#include <cerrno>
#include <limits>

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;
using Mode = RuleFileWritingMode;

struct Observation {
    QString api;
    quint64 beforeSize = 0;
    quint64 expectedSize = 0;
    std::optional<quint64> afterSize;
    bool matched = false;
};

QString apiName(Mode mode) {
    return mode == Mode::appendToEnd ? QStringLiteral("write(O_APPEND)")
                                     : QStringLiteral("FileManager.replaceItemAt");
}

V clamped(quint64 value) {
    return V::integer(qint64(std::min<quint64>(value, quint64(std::numeric_limits<qint64>::max()))));
}

struct LogInputs {
    Mode mode = Mode::overwriteAllContents;
    std::optional<QString> source;
    std::optional<qint64> byteCount;
    /// The file's path, for the failure's sentence only: never logged.
    std::optional<QString> path = std::nullopt;
};

RuleLoggerDetails logDetails(const LogInputs& inputs, const Observation* observation,
                             std::optional<QString> failedAPI) {
    V returned = V::null();
    if (observation || failedAPI) {
        returned = V::object({{QStringLiteral("api"), V::string(observation ? observation->api : *failedAPI)},
                              {QStringLiteral("return"), V::string(observation ? QStringLiteral("success")
                                                                               : QStringLiteral("failed"))}});
    }
    V verification = V::object({{QStringLiteral("status"), V::string(QStringLiteral("not_started"))}});
    if (observation) {
        verification = V::object({
            {QStringLiteral("status"),
             V::string(observation->matched ? QStringLiteral("confirmed") : QStringLiteral("mismatch"))},
            {QStringLiteral("beforeByteLength"), clamped(observation->beforeSize)},
            {QStringLiteral("expectedByteLength"), clamped(observation->expectedSize)},
            {QStringLiteral("afterByteLength"),
             observation->afterSize ? clamped(*observation->afterSize) : V::null()},
        });
    }
    return {
        {QStringLiteral("operation"), V::string(QStringLiteral("writeToFile"))},
        {QStringLiteral("writingMode"), V::string(rawValue(inputs.mode))},
        {QStringLiteral("resourceSource"), inputs.source ? V::string(*inputs.source) : V::null()},
        {QStringLiteral("contentUTF8ByteLength"),
         inputs.byteCount ? V::integer(*inputs.byteCount) : V::null()},
        {QStringLiteral("apiCalled"), V::boolean(observation || failedAPI)},
        {QStringLiteral("apiReturned"), returned},
        {QStringLiteral("verification"), verification},
    };
}

WriteToFileActionError failure(const char* code, const char* message, const LogInputs& inputs,
                               const std::exception* underlying = nullptr,
                               std::optional<QString> failedAPI = std::nullopt) {
    RuleLoggerDetails details = logDetails(inputs, nullptr, std::move(failedAPI));
    if (underlying) {
        details.insert_or_assign(
            QStringLiteral("sourceError"),
            redactedSourceErrorInfo(
                *underlying, QStringLiteral("The file write failed. Source messages may contain a path."))
                .logDetails());
    }
    return {QString::fromLatin1(code), sentenceNamingPath(QString::fromUtf8(message), inputs.path),
            std::move(details)};
}

/// The size of the item at `path` (following a link), or none.
QCoro::Task<std::optional<quint64>> fileByteSize(std::shared_ptr<FileSystem> files, QString path) {
    auto looking = files->itemAttributes(path);
    const std::optional<FileAttributes> attributes = co_await std::move(looking);
    co_return attributes ? std::optional(quint64(attributes->size)) : std::nullopt;
}

/// Throws the failing step's error, or CancellationError at the one check.
QCoro::Task<Observation> writeFileContents(std::shared_ptr<FileSystem> files, QByteArray bytes, QString path,
                                           Mode mode, CancellationToken token) {
    auto sizing = fileByteSize(files, path);
    const std::optional<quint64> before = co_await std::move(sizing);
    if (!before) {
        throw StorageFileError(StorageFileOperation::readAttributes, path, ENOENT);
    }
    Observation observation{apiName(mode), *before, quint64(bytes.size()), std::nullopt, false};
    if (mode == Mode::appendToEnd) {
        token.throwIfCancelled();
        if (*before > std::numeric_limits<quint64>::max() - quint64(bytes.size())) {
            throw StorageFileError(StorageFileOperation::write, path, EFBIG);
        }
        observation.expectedSize = *before + quint64(bytes.size());
        auto appending = files->appendToFile(path, bytes);
        co_await std::move(appending);
        auto sizingAfter = fileByteSize(files, path);
        observation.afterSize = co_await std::move(sizingAfter);
        observation.matched = observation.afterSize && *observation.afterSize >= observation.expectedSize;
        co_return observation;
    }
    const QString temporary = QFileInfo(path).absolutePath() + QStringLiteral("/.mivo-write-") +
                              QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // Noted first, so that the start after a kill removes what a write left.
    auto noting = files->noteTemporary(temporary, std::nullopt);
    const QString note = co_await std::move(noting);
    std::exception_ptr failed;
    bool leftOver = false;
    try {
        // The temporary write removes its own file when it fails; from then on it is ours to
        // remove.
        auto writing = files->writeNewFile(temporary, bytes, path);
        co_await std::move(writing);
        try {
            token.throwIfCancelled();
            auto replacing = files->replaceItem(temporary, path);
            co_await std::move(replacing);
        } catch (...) {
            failed = std::current_exception();
        }
        if (failed) {
            try {
                auto removing = files->removeTree(temporary);
                co_await std::move(removing);
            } catch (...) {
                // The failure of the write is what the run reports; a leftover keeps its name
                // and its note, for the next start to remove.
                leftOver = true;
            }
        }
    } catch (...) {
        failed = std::current_exception();
    }
    if (!leftOver) {
        auto forgetting = files->forgetTemporary(note);
        co_await std::move(forgetting);
    }
    if (failed) {
        std::rethrow_exception(failed);
    }
    auto sizingAfter = fileByteSize(files, path);
    observation.afterSize = co_await std::move(sizingAfter);
    observation.matched = observation.afterSize && *observation.afterSize == observation.expectedSize;
    co_return observation;
}

QString permissionMessage(const RuleTextCompositionResolutionError& error) {
    return error.permission() ? actionMessage(error.permission()->requirement) : QString();
}

} // namespace

WriteToFileActionError::WriteToFileActionError(QString stableCode, QString message, RuleLoggerDetails details)
    : RuleCodedError(std::move(stableCode), std::move(message), ruleLoggerDetailsToJson(details))
    , m_details(std::move(details)) {}

WriteToFileActionHandler::WriteToFileActionHandler(std::shared_ptr<FileSystem> files)
    : m_files(std::move(files)) {}

RuleComponentKey WriteToFileActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::fileWrite);
}

QCoro::Task<RuleActionExecutionResult> WriteToFileActionHandler::execute(RuleActionContext context) const {
    context.cancellation.throwIfCancelled();
    const RuleComponentKey key = componentKey();
    const RuleFileResourceConfiguration file =
        decodeFileResource(context.configuration, QStringLiteral("file"), key);
    RuleTextComposition content = RuleTextComposition::fromComponentValue(
        parameterValue(context.configuration, QStringLiteral("content")));
    if (content.fragments.size() != 1 || !content.fragments.front().isConfigured()) {
        throw RuleActionExecutionError::missingRequiredParameter(key, QStringLiteral("content"));
    }
    const QString* modeText = parameterValue(context.configuration, QStringLiteral("writingMode")).asString();
    const std::optional<Mode> mode = modeText ? fromRawValue<Mode>(*modeText) : std::nullopt;
    if (!mode) {
        throw RuleActionExecutionError::invalidParameterType(key, QStringLiteral("writingMode"),
                                                             QStringLiteral("file writing mode"));
    }

    QSet<RuleVariableReference> references;
    if (file.source == RuleFileResourceSource::variable && file.variable) {
        references.insert(*file.variable);
    }
    for (const RuleVariableReference& reference : content.variableReferences()) {
        references.insert(reference);
    }
    std::optional<RuleActionVariableResolver> resolver;
    if (!references.isEmpty()) {
        resolver = RuleActionVariableResolver::make(context, references);
    }
    LogInputs inputs{*mode, std::nullopt, std::nullopt};
    const CancellationToken token = context.cancellation;

    std::optional<RuleResolvedFileResource> resolved;
    std::optional<RuleFileResourceResolutionError> unresolved;
    try {
        auto resolving =
            RuleResolvedFileResource::resolve(file, resolver, RuleResolvedFileResource::Kind::file, token);
        resolved = co_await std::move(resolving);
    } catch (const RuleFileResourceResolutionError& error) {
        unresolved = error;
    }
    if (unresolved) {
        inputs.path = unresolved->path();
        switch (unresolved->kind()) {
        case RuleFileResourceResolutionError::Case::resourceUnavailable:
            throw failure("write_to_file_resource_unavailable", "The file could not be found.", inputs);
        case RuleFileResourceResolutionError::Case::resourceTypeMismatch:
            throw failure("write_to_file_type_mismatch", "The selected resource is not a file.", inputs);
        case RuleFileResourceResolutionError::Case::variableUnavailable:
            throw failure("write_to_file_variable_unavailable", "The selected File Variable is unavailable.",
                          inputs);
        }
    }
    const QString path = resolved->path();
    inputs.source = resolved->source;
    inputs.path = path;
    auto looking = m_files->entryAttributes(path);
    const std::optional<FileAttributes> entry = co_await std::move(looking);
    if (entry && entry->isSymbolicLink) {
        throw failure("write_to_file_symbolic_link_unsupported",
                      "Writing through a symbolic link is not supported.", inputs);
    }

    QString text;
    std::exception_ptr contentError;
    try {
        auto resolvingText =
            resolveTextComposition(std::move(content), context, RuleValueType::string, resolver);
        text = joinedText(co_await std::move(resolvingText));
    } catch (...) {
        contentError = std::current_exception();
    }
    if (contentError) {
        // The content is what could not be used here, not the file: its sentence names no path.
        LogInputs content = inputs;
        content.path.reset();
        try {
            std::rethrow_exception(contentError);
        } catch (const CancellationError&) {
            throw CancellationError();
        } catch (const RuleTextCompositionResolutionError& error) {
            const char* code = "write_to_file_content_unavailable";
            switch (error.kind()) {
            case RuleTextCompositionResolutionError::Case::sourceUnavailable:
                throw failure(code, "The selected String Variable is unavailable.", content);
            case RuleTextCompositionResolutionError::Case::permissionUnavailable:
                throw WriteToFileActionError(QString::fromLatin1(code), permissionMessage(error),
                                             logDetails(content, nullptr, std::nullopt));
            case RuleTextCompositionResolutionError::Case::valueTypeMismatch:
                throw failure(code, "The selected Variable did not produce a String value.", content);
            case RuleTextCompositionResolutionError::Case::unsupportedValueType:
                throw failure(code, "Only String Variables can be written to a file.", content);
            }
        } catch (const WriteToFileActionError&) {
            throw;
        } catch (const std::exception& error) {
            throw failure("write_to_file_content_unavailable", "The file content could not be resolved.",
                          content, &error);
        }
    }
    const QByteArray bytes = text.toUtf8();
    inputs.byteCount = bytes.size();
    token.throwIfCancelled();

    std::optional<Observation> observation;
    std::exception_ptr writeError;
    try {
        auto writing = writeFileContents(m_files, bytes, path, *mode, token);
        observation = co_await std::move(writing);
    } catch (...) {
        writeError = std::current_exception();
    }
    if (writeError) {
        try {
            std::rethrow_exception(writeError);
        } catch (const CancellationError&) {
            throw CancellationError();
        } catch (const std::exception& error) {
            throw failure("write_to_file_failed", "The file could not be written.", inputs, &error,
                          apiName(*mode));
        }
    }
    if (!observation->matched) {
        throw WriteToFileActionError(
            QStringLiteral("write_to_file_verification_failed"),
            sentenceNamingPath(QStringLiteral("The file contents could not be verified after writing."),
                               path),
            logDetails(inputs, &*observation, std::nullopt));
    }
    RuleComponentValue::Dictionary outputs;
    outputs.emplace(QStringLiteral("action.write-to-file.file"), RuleComponentValue::string(path));
    co_return RuleActionExecutionResult{
        std::move(outputs), logDetails(inputs, &*observation, std::nullopt),
        RuleActionOutcome::succeeded({*mode == Mode::appendToEnd
                                          ? QStringLiteral("file_contents_appended")
                                          : QStringLiteral("file_contents_overwritten"),
                                      {}})};
}

} // namespace mivo
