#include "actions/files/filesystem_mutation_action_error.h"

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;

RuleLoggerDetails baseDetails(FilesystemMutationOperation operation) {
    return filesystemMutationLogDetails(std::nullopt, QStringLiteral("not_called"),
                                        QStringLiteral("not_started"), std::nullopt, operation);
}

} // namespace

QString filesystemMutationOperationLogName(FilesystemMutationOperation operation) {
    switch (operation) {
    case FilesystemMutationOperation::createFolder:
        return QStringLiteral("createFolder");
    case FilesystemMutationOperation::createFile:
        return QStringLiteral("createFile");
    case FilesystemMutationOperation::moveFileOrFolder:
        return QStringLiteral("moveFileOrFolder");
    case FilesystemMutationOperation::renameFileOrFolder:
        return QStringLiteral("renameFileOrFolder");
    case FilesystemMutationOperation::copyFile:
        return QStringLiteral("copyFile");
    case FilesystemMutationOperation::trashFileOrFolder:
        return QStringLiteral("trashFileOrFolder");
    }
    return {};
}

FilesystemMutationActionError::FilesystemMutationActionError(QString stableCode, RuleLoggerDetails details,
                                                             std::optional<QString> path)
    : RuleCodedError(stableCode, sentenceNamingPath(messageFor(stableCode), path),
                     ruleLoggerDetailsToJson(details))
    , m_details(std::move(details))
    , m_path(std::move(path)) {}

FilesystemMutationActionError FilesystemMutationActionError::base(QString stableCode,
                                                                  FilesystemMutationOperation operation) {
    return {std::move(stableCode), baseDetails(operation)};
}

FilesystemMutationActionError FilesystemMutationActionError::wrapping(QString stableCode,
                                                                      FilesystemMutationOperation operation,
                                                                      const std::exception& underlying) {
    RuleLoggerDetails details = baseDetails(operation);
    details.insert_or_assign(QStringLiteral("sourceError"),
                             filesystemSourceErrorInfo(underlying).logDetails());
    return {std::move(stableCode), std::move(details)};
}

FilesystemMutationActionError
FilesystemMutationActionError::processFailure(QString stableCode, const RuleActionProcessResult& result,
                                              const QString& api, FilesystemMutationOperation operation) {
    RuleLoggerDetails details = baseDetails(operation);
    details.insert_or_assign(QStringLiteral("apiCalled"), V::boolean(true));
    details.insert_or_assign(QStringLiteral("apiReturned"),
                             V::object({
                                 {QStringLiteral("api"), V::string(api)},
                                 {QStringLiteral("terminationStatus"), V::integer(result.terminationStatus)},
                                 {QStringLiteral("terminationReason"), V::string(result.terminationReason)},
                                 {QStringLiteral("stderrLength"), V::integer(result.standardErrorLength())},
                                 {QStringLiteral("stderrRedacted"), V::boolean(true)},
                             }));
    return {std::move(stableCode), std::move(details)};
}

QString FilesystemMutationActionError::messageFor(const QString& stableCode) {
    if (stableCode == u"filesystem_resource_unavailable") {
        return QStringLiteral("The original file or folder could not be found.");
    }
    if (stableCode == u"filesystem_destination_exists") {
        return QStringLiteral("A file or folder with that name already exists.");
    }
    if (stableCode == u"filesystem_name_collision_limit") {
        return QStringLiteral("An available numbered name could not be found.");
    }
    if (stableCode == u"create_file_failed") {
        return QStringLiteral("The file could not be created.");
    }
    if (stableCode == u"create_file_existing_item_type_mismatch") {
        return QStringLiteral("A folder with that name already exists.");
    }
    if (stableCode == u"create_file_verification_failed") {
        return QStringLiteral("The created file could not be verified.");
    }
    return QStringLiteral("The file or folder operation failed.");
}

FilesystemMutationActionError
FilesystemMutationActionError::taggedWith(RuleFilesystemNameConflictPolicy policy) const {
    RuleLoggerDetails details = m_details;
    details.insert_or_assign(QStringLiteral("nameConflictPolicy"), V::string(rawValue(policy)));
    return {code(), std::move(details), m_path};
}

FilesystemMutationActionError
FilesystemMutationActionError::naming(const std::optional<QString>& path) const {
    return {code(), m_details, m_path ? m_path : path};
}

RuleLoggerDetails filesystemMutationLogDetails(std::optional<QString> resourceKind, const QString& api,
                                               const QString& verificationStatus,
                                               std::optional<RuleFilesystemNameConflictPolicy> policy,
                                               FilesystemMutationOperation operation) {
    const bool called = api != u"not_called";
    return {
        {QStringLiteral("operation"), V::string(filesystemMutationOperationLogName(operation))},
        {QStringLiteral("resourceKind"), resourceKind ? V::string(*resourceKind) : V::null()},
        {QStringLiteral("nameConflictPolicy"), policy ? V::string(rawValue(*policy)) : V::null()},
        {QStringLiteral("apiCalled"), V::boolean(called)},
        {QStringLiteral("apiReturned"),
         V::object({{QStringLiteral("api"), V::string(api)},
                    {QStringLiteral("return"), V::string(called ? QStringLiteral("success") : api)}})},
        {QStringLiteral("verification"),
         V::object({{QStringLiteral("status"), V::string(verificationStatus)}})},
    };
}

RuleLoggerErrorInfo filesystemSourceErrorInfo(const std::exception& underlying) {
    return redactedSourceErrorInfo(
        underlying, QStringLiteral("The filesystem operation failed. Source messages may contain a path."));
}

RuleLoggerErrorInfo redactedSourceErrorInfo(const std::exception& underlying, QString message) {
    const RuleLoggerErrorInfo described = RuleLoggerErrorInfo::make(underlying, std::nullopt);
    RuleLoggerErrorInfo info;
    info.type = described.type;
    info.domain = described.domain;
    info.code = described.code;
    info.message = std::move(message);
    info.details = {{QStringLiteral("sourceMessageRedacted"), V::boolean(true)}};
    return info;
}

} // namespace mivo
