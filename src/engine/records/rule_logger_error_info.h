#pragma once

#include "engine/records/rule_logger_logged_value.h"

#include <exception>
#include <optional>
#include <source_location>

namespace mivo {

class JsonTextWriter;

/// The loggable description of an error.
///
/// Built from any exception: a `RuleCodedError` gives its code as `stableCode` and its details;
/// an error that carries an errno (`StorageFileError`, `std::system_error` of the generic or
/// system category) gives the domain "POSIX" and the errno as `code`. The underlying error is
/// the one nested with `std::throw_with_nested`; a chain is described in full for nine errors,
/// the tenth as a truncated summary, and not further.
struct RuleLoggerErrorInfo {
    /// The error's C++ type ("mivo::StorageFileError").
    QString type{};
    std::optional<QString> domain{};
    std::optional<qint64> code{};
    std::optional<QString> stableCode{};
    /// The error's sentence, whole.
    QString message{};
    RuleLoggerDetails details{};
    /// Folder and file name ("engine/rule_executor.cpp"), line and function of the code that
    /// described the error.
    std::optional<QString> sourceFile{};
    std::optional<qint64> sourceLine{};
    std::optional<QString> sourceFunction{};

    /// Describes `error`; the source location defaults to the caller's. Never throws.
    static RuleLoggerErrorInfo
    make(const std::exception& error,
         std::optional<std::source_location> location = std::source_location::current());
    /// The same for a caught exception of any type; one that is not a std::exception is
    /// described as an unknown error.
    static RuleLoggerErrorInfo
    make(const std::exception_ptr& error,
         std::optional<std::source_location> location = std::source_location::current());

    /// The compact form logged inside details: "type", "message", and "stableCode", "domain",
    /// "code" and "details" where present (details only when not empty); never the source.
    RuleLoggerLoggedValue logDetails() const;
    /// A copy whose details are `extra` overlaid with this error's own details (its own
    /// values win on equal keys).
    [[nodiscard]] RuleLoggerErrorInfo addingDetails(const RuleLoggerDetails& extra) const;

    /// Absent members are left out; "details" is always written and required on reading.
    QJsonObject toJson() const;
    /// Writes what `toJson` holds, as the writer writes it, without making it first.
    void writeJson(JsonTextWriter& writer) const;
    /// Throws RuleDecodingError.
    static RuleLoggerErrorInfo fromJson(const QJsonValue& json);

    friend bool operator==(const RuleLoggerErrorInfo&, const RuleLoggerErrorInfo&) = default;
};

} // namespace mivo
