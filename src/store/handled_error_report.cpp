#include "store/handled_error_report.h"

#include "model/document/rule_repository_error.h"
#include "platform/reader_names.h"
#include "storage/storage_file_error.h"
#include "store/rule_persistence_coordinator.h"

#include <typeinfo>

namespace mivo {

namespace {

QString unqualified(const QString& type) {
    const auto separator = type.lastIndexOf(QStringLiteral("::"));
    return separator < 0 ? type : type.mid(separator + 2);
}

/// The case number of the program's own errors that have cases.
qint64 caseNumber(const std::exception& error) {
    if (const auto* repository = dynamic_cast<const RuleRepositoryError*>(&error)) {
        return qint64(repository->kind());
    }
    if (const auto* persistence = dynamic_cast<const RulePersistenceCoordinatorError*>(&error)) {
        return qint64(persistence->kind());
    }
    if (const auto* file = dynamic_cast<const StorageFileError*>(&error)) {
        return qint64(file->operation());
    }
    return 0;
}

} // namespace

HandledErrorIdentity HandledErrorIdentity::of(const std::exception_ptr& error) {
    HandledErrorIdentity identity;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        identity.type = qualifiedTypeName(typeid(caught));
        identity.domain = unqualified(identity.type);
        identity.code = caseNumber(caught);
        if (const auto* coded = dynamic_cast<const RuleCodedError*>(&caught)) {
            identity.message = coded->code();
        }
        if (const auto* file = dynamic_cast<const StorageFileError*>(&caught)) {
            identity.underlying =
                Underlying{QStringLiteral("errno"), QStringLiteral("POSIX"), file->errorNumber()};
        }
    } catch (...) {
        identity.type = QStringLiteral("unknown");
        identity.domain = QStringLiteral("unknown");
    }
    if (identity.message.isEmpty()) {
        identity.message = identity.domain + u'.' + QString::number(identity.code);
    }
    return identity;
}

ErrorReporter::Report handledErrorReport(const std::exception_ptr& error, const QString& scope,
                                         const QString& operation, std::source_location location) {
    return handledErrorReport(HandledErrorIdentity::of(error), scope, operation,
                              HandledErrorCodeForm::domainAndNumber, location);
}

ErrorReporter::Report handledErrorReport(const HandledErrorIdentity& identity, const QString& scope,
                                         const QString& operation, HandledErrorCodeForm form,
                                         std::source_location location) {
    const QString errorCode = form == HandledErrorCodeForm::codedErrorCode
                                  ? identity.message
                                  : identity.domain + u'.' + QString::number(identity.code);
    auto report = ErrorReporter::Report::at(location);
    report.message = QStringLiteral("Handled app error");
    report.tags = {{QStringLiteral("error_scope"), scope},
                   {QStringLiteral("operation"), operation},
                   {QStringLiteral("error_code"), errorCode},
                   {QStringLiteral("error_type"), identity.type}};
    report.diagnostics = {{QStringLiteral("error_type"), identity.type},
                          {QStringLiteral("error_message"), identity.message},
                          {QStringLiteral("error_domain"), identity.domain},
                          {QStringLiteral("error_code_numeric"), identity.code}};
    if (identity.underlying) {
        report.diagnostics.insert(QStringLiteral("underlying_error_type"), identity.underlying->type);
        report.diagnostics.insert(QStringLiteral("underlying_error_domain"), identity.underlying->domain);
        report.diagnostics.insert(QStringLiteral("underlying_error_code"), identity.underlying->code);
    }
    report.fingerprint = {scope, operation, errorCode};
    return report;
}

} // namespace mivo
