#include "actions/files/filesystem_mutation_action_handler.h"

#include "actions/files/file_resource_parameter.h"
#include "actions/files/filesystem_mutation_steps.h"
#include "actions/files/filesystem_numbered_names.h"
#include "engine/actions/rule_action_execution_error.h"
#include "engine/actions/rule_action_variable_resolver.h"
#include "engine/actions/rule_text_composition_resolution.h"
#include "model/catalog/action_keys.h"
#include "shared/file_names.h"

#include <QDir>
#include <QSet>

namespace mivo {

namespace {

using Operation = FilesystemMutationOperation;
using Policy = RuleFilesystemNameConflictPolicy;
using Kind = RuleResolvedFileResource::Kind;

/// The decoded parameters of one run.
struct RuntimeConfiguration {
    /// "parentFolder", "fileOrFolder" or "file".
    RuleFileResourceConfiguration item;
    /// Move and copy.
    std::optional<RuleFileResourceConfiguration> destinationFolder;
    /// Create and rename: exactly one configured fragment.
    std::optional<RuleTextComposition> name;
    /// All but trash.
    std::optional<Policy> policy;

    QSet<RuleVariableReference> variableReferences() const {
        QSet<RuleVariableReference> references;
        for (const RuleFileResourceConfiguration* resource :
             {&item, destinationFolder ? &*destinationFolder : nullptr}) {
            if (resource && resource->source == RuleFileResourceSource::variable && resource->variable) {
                references.insert(*resource->variable);
            }
        }
        if (name) {
            for (const RuleVariableReference& reference : name->variableReferences()) {
                references.insert(reference);
            }
        }
        return references;
    }
};

bool creates(Operation operation) {
    return operation == Operation::createFolder || operation == Operation::createFile;
}

QString itemParameterID(Operation operation) {
    if (creates(operation)) {
        return QStringLiteral("parentFolder");
    }
    return operation == Operation::copyFile ? QStringLiteral("file") : QStringLiteral("fileOrFolder");
}

std::optional<Kind> itemKind(Operation operation) {
    if (creates(operation)) {
        return Kind::folder;
    }
    if (operation == Operation::copyFile) {
        return Kind::file;
    }
    return std::nullopt;
}

RuntimeConfiguration decode(const RuleTypedConfiguration& configuration, Operation operation,
                            const RuleComponentKey& key) {
    RuntimeConfiguration decoded;
    decoded.item = decodeFileResource(configuration, itemParameterID(operation), key);
    if (creates(operation) || operation == Operation::renameFileOrFolder) {
        const QString id =
            operation == Operation::renameFileOrFolder ? QStringLiteral("newName") : QStringLiteral("name");
        RuleTextComposition name = RuleTextComposition::fromComponentValue(parameterValue(configuration, id));
        if (name.fragments.size() != 1 || !name.fragments.front().isConfigured()) {
            throw RuleActionExecutionError::missingRequiredParameter(key, id);
        }
        decoded.name = std::move(name);
    }
    if (operation == Operation::moveFileOrFolder || operation == Operation::copyFile) {
        decoded.destinationFolder =
            decodeFileResource(configuration, QStringLiteral("destinationFolder"), key);
    }
    if (operation != Operation::trashFileOrFolder) {
        const QString id = QStringLiteral("nameConflict");
        const QString* text = parameterValue(configuration, id).asString();
        const std::optional<Policy> policy = text ? fromRawValue<Policy>(*text) : std::nullopt;
        if (!policy || (*policy == Policy::useExisting && !creates(operation))) {
            throw RuleActionExecutionError::invalidParameterType(
                key, id, QStringLiteral("filesystem name conflict policy"));
        }
        decoded.policy = policy;
    }
    return decoded;
}

/// The resolved item with its path cleaned of "." and ".." components, checked not to be a
/// symbolic link itself (links among the folders above it are followed).
QCoro::Task<RuleResolvedFileResource> resolveItem(FilesystemMutationRun run,
                                                  RuleFileResourceConfiguration configuration,
                                                  std::optional<RuleActionVariableResolver> resolver,
                                                  std::optional<Kind> expected) {
    std::optional<RuleResolvedFileResource> resolved;
    std::optional<RuleFileResourceResolutionError> unresolved;
    try {
        auto resolving =
            RuleResolvedFileResource::resolve(configuration, resolver, expected, run.cancellation);
        resolved = co_await std::move(resolving);
    } catch (const RuleFileResourceResolutionError& error) {
        unresolved = error;
    }
    if (unresolved) {
        const auto named = [&unresolved, &run](const char* code) {
            return baseFailure(run, QString::fromLatin1(code)).naming(unresolved->path());
        };
        switch (unresolved->kind()) {
        case RuleFileResourceResolutionError::Case::resourceUnavailable:
            throw named("filesystem_resource_unavailable");
        case RuleFileResourceResolutionError::Case::resourceTypeMismatch:
            throw named("filesystem_resource_type_mismatch");
        case RuleFileResourceResolutionError::Case::variableUnavailable:
            throw named("filesystem_resource_variable_unavailable");
        }
    }
    const QString path = QDir::cleanPath(resolved->path());
    auto checking = isSymbolicLink(run, path);
    if (co_await std::move(checking)) {
        throw baseFailure(run, QStringLiteral("filesystem_symbolic_link_unsupported")).naming(path);
    }
    const bool isFolder = resolved->kind == Kind::folder;
    resolved->url = QUrl::fromLocalFile(isFolder && path != u"/" ? path + u'/' : path);
    co_return std::move(*resolved);
}

bool isValidName(const QString& name) {
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(QChar(0)) && utf8Length(name) <= kFilesystemNameByteLimit;
}

QCoro::Task<QString> resolveName(FilesystemMutationRun run, RuleTextComposition composition,
                                 std::optional<RuleActionVariableResolver> resolver,
                                 RuleActionContext context) {
    QList<RuleResolvedTextFragment> fragments;
    std::exception_ptr error;
    try {
        auto resolving = resolveTextComposition(std::move(composition), std::move(context),
                                                RuleValueType::string, std::move(resolver));
        fragments = co_await std::move(resolving);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        if (isCancellation(error)) {
            throw CancellationError();
        }
        throw wrappedFailure(run, QStringLiteral("filesystem_name_resolution_failed"), error);
    }
    const QString name = joinedText(fragments).trimmed();
    if (!isValidName(name)) {
        throw baseFailure(run, QStringLiteral("filesystem_name_invalid"));
    }
    co_return name;
}

QCoro::Task<RuleActionExecutionResult> perform(FilesystemMutationRun run, RuntimeConfiguration configuration,
                                               std::optional<RuleActionVariableResolver> resolver,
                                               RuleActionContext context) {
    auto resolvingItem = resolveItem(run, configuration.item, resolver, itemKind(run.operation));
    const RuleResolvedFileResource item = co_await std::move(resolvingItem);
    // The path a later failure is about when it names none of its own: the item, or the item
    // to be created.
    QString about = item.path();
    try {
        if (configuration.name) {
            auto resolvingName = resolveName(run, *configuration.name, resolver, std::move(context));
            const QString name = co_await std::move(resolvingName);
            if (run.operation == Operation::renameFileOrFolder) {
                auto renaming = performRename(run, item, name);
                co_return co_await std::move(renaming);
            }
            about = childPath(item.path(), name);
            auto creating = performCreate(run, item.path(), name);
            co_return co_await std::move(creating);
        }
        if (configuration.destinationFolder) {
            auto resolvingDestination =
                resolveItem(run, *configuration.destinationFolder, resolver, Kind::folder);
            const RuleResolvedFileResource destination = co_await std::move(resolvingDestination);
            if (run.operation == Operation::copyFile) {
                auto copying = performCopy(run, item, destination.path());
                co_return co_await std::move(copying);
            }
            auto moving = performMove(run, item, destination.path());
            co_return co_await std::move(moving);
        }
        auto trashing = performTrash(run, item);
        co_return co_await std::move(trashing);
    } catch (const FilesystemMutationActionError& error) {
        throw error.naming(about);
    }
}

} // namespace

RuleComponentKey filesystemMutationComponentKey(FilesystemMutationOperation operation) {
    switch (operation) {
    case Operation::createFolder:
        return RuleComponentKey(ActionKeys::folderCreate);
    case Operation::createFile:
        return RuleComponentKey(ActionKeys::fileCreate);
    case Operation::moveFileOrFolder:
        return RuleComponentKey(ActionKeys::fileMove);
    case Operation::renameFileOrFolder:
        return RuleComponentKey(ActionKeys::fileRename);
    case Operation::copyFile:
        return RuleComponentKey(ActionKeys::fileCopy);
    case Operation::trashFileOrFolder:
        return RuleComponentKey(ActionKeys::fileTrash);
    }
    return RuleComponentKey(QString());
}

FilesystemMutationActionHandler::FilesystemMutationActionHandler(FilesystemMutationOperation operation,
                                                                 std::shared_ptr<FileSystem> files)
    : m_operation(operation)
    , m_files(std::move(files)) {}

RuleComponentKey FilesystemMutationActionHandler::componentKey() const {
    return filesystemMutationComponentKey(m_operation);
}

QCoro::Task<RuleActionExecutionResult>
FilesystemMutationActionHandler::execute(RuleActionContext context) const {
    context.cancellation.throwIfCancelled();
    const RuntimeConfiguration configuration = decode(context.configuration, m_operation, componentKey());
    const QSet<RuleVariableReference> references = configuration.variableReferences();
    std::optional<RuleActionVariableResolver> resolver;
    if (!references.isEmpty()) {
        resolver = RuleActionVariableResolver::make(context, references);
    }
    const FilesystemMutationRun run{m_files, context.cancellation, m_operation, configuration.policy};
    try {
        auto performing = perform(run, configuration, std::move(resolver), std::move(context));
        co_return co_await std::move(performing);
    } catch (const FilesystemMutationActionError& error) {
        // Every failure of an operation with a policy names it.
        if (configuration.policy) {
            throw error.taggedWith(*configuration.policy);
        }
        throw;
    }
}

} // namespace mivo
