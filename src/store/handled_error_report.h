#pragma once

#include "shared/error_reporter.h"

#include <QString>
#include <exception>
#include <optional>
#include <source_location>

namespace mivo {

/// How a handled error is named in a report. For the program's own errors the domain is the
/// class name and the code the number of the case ("RuleRepositoryError" 0 for an unsupported
/// schema version); other errors have code 0.
struct HandledErrorIdentity {
    struct Underlying {
        QString type;
        QString domain;
        qint64 code = 0;
    };

    /// The qualified name of the error's dynamic type ("mivo::RuleRepositoryError").
    QString type;
    QString domain;
    qint64 code = 0;
    /// A coded error's code; otherwise "<domain>.<code>".
    QString message;
    /// The system error a file error wraps.
    std::optional<Underlying> underlying;

    static HandledErrorIdentity of(const std::exception_ptr& error);
};

/// Which text names the error in the "error_code" tag and the fingerprint.
enum class HandledErrorCodeForm {
    /// "<domain>.<code>".
    domainAndNumber,
    /// A coded error's own code, else "<domain>.<code>" (the identity's `message`).
    codedErrorCode,
};

/// The report of an error handled in `scope` while doing `operation`: message "Handled app
/// error", tags and diagnostics naming the error, a fingerprint of scope, operation and
/// "<domain>.<code>", and the caller's source location.
ErrorReporter::Report handledErrorReport(const std::exception_ptr& error, const QString& scope,
                                         const QString& operation,
                                         std::source_location location = std::source_location::current());
/// The same for an error already named, with the code in the given form.
ErrorReporter::Report handledErrorReport(const HandledErrorIdentity& identity, const QString& scope,
                                         const QString& operation, HandledErrorCodeForm form,
                                         std::source_location location = std::source_location::current());

} // namespace mivo
