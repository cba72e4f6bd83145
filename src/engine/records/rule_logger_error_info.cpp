#include "engine/records/rule_logger_error_info.h"

#include "model/json/json_coding.h"
#include "model/json/json_writer.h"
#include "platform/reader_names.h"
#include "platform/rule_coded_error.h"
#include "storage/storage_file_error.h"

#include <QDir>
#include <QFileInfo>
#include <memory>
#include <system_error>
#include <typeinfo>

namespace mivo {

namespace {

using Value = RuleLoggerLoggedValue;

// Errors past this depth of a chain are only summarised.
constexpr int kMaximumDescribedDepth = 8;

QString typeName(const std::exception& error) {
    QString name = qualifiedTypeName(typeid(error));
    // std::throw_with_nested wraps the thrown type in a library type of its own; the error is
    // the wrapped one.
    const QString nestedPrefix = QStringLiteral("std::_Nested_exception<");
    if (name.startsWith(nestedPrefix) && name.endsWith(u'>')) {
        name = name.mid(nestedPrefix.size(), name.size() - nestedPrefix.size() - 1);
        if (name.endsWith(QStringLiteral(" const"))) {
            name.chop(6);
        }
    }
    return name;
}

struct PlatformCode {
    QString domain;
    qint64 code = 0;
};

std::optional<PlatformCode> platformCode(const std::exception& error) {
    if (const auto* file = dynamic_cast<const StorageFileError*>(&error)) {
        return PlatformCode{QStringLiteral("POSIX"), file->errorNumber()};
    }
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        const std::error_category& category = system->code().category();
        const bool isErrno = category == std::generic_category() || category == std::system_category();
        return PlatformCode{isErrno ? QStringLiteral("POSIX") : QString::fromUtf8(category.name()),
                            system->code().value()};
    }
    return std::nullopt;
}

QString messageOf(const std::exception& error) {
    if (const auto* coded = dynamic_cast<const RuleCodedError*>(&error)) {
        return coded->message();
    }
    return QString::fromUtf8(error.what());
}

void setSource(RuleLoggerErrorInfo& info, std::optional<std::source_location> location) {
    if (location) {
        // Folder and file name only: the full path names the build machine.
        const QFileInfo file(QString::fromUtf8(location->file_name()));
        info.sourceFile = file.dir().dirName() + u'/' + file.fileName();
        info.sourceLine = location->line();
        // The function's name, not the compiler's signature (which, inside a lambda, is the
        // lambda's).
        info.sourceFunction = readerFunctionName(location->function_name());
    }
}

RuleLoggerErrorInfo describe(const std::exception& error, int depth,
                             std::optional<std::source_location> location);

/// The compact form of the error nested in `error`, or its summary past the depth limit; none
/// when nothing (or nothing that is a std::exception) is nested.
std::optional<Value> underlyingErrorDetails(const std::exception& error, int depth) {
    const auto* nested = dynamic_cast<const std::nested_exception*>(&error);
    if (!nested || !nested->nested_ptr()) {
        return std::nullopt;
    }
    try {
        std::rethrow_exception(nested->nested_ptr());
    } catch (const std::exception& underlying) {
        if (depth >= kMaximumDescribedDepth) {
            Value::Object summary{
                {QStringLiteral("message"), Value::string(messageOf(underlying))},
                {QStringLiteral("truncated"), Value::boolean(true)},
            };
            if (const std::optional<PlatformCode> platform = platformCode(underlying)) {
                summary.emplace(QStringLiteral("domain"), Value::string(platform->domain));
                summary.emplace(QStringLiteral("code"), Value::integer(platform->code));
            }
            return Value::object(std::move(summary));
        }
        return describe(underlying, depth + 1, std::nullopt).logDetails();
    } catch (...) {
    }
    return std::nullopt;
}

RuleLoggerErrorInfo describe(const std::exception& error, int depth,
                             std::optional<std::source_location> location) {
    RuleLoggerErrorInfo info;
    info.type = typeName(error);
    info.message = messageOf(error);
    if (const std::optional<PlatformCode> platform = platformCode(error)) {
        info.domain = platform->domain;
        info.code = platform->code;
    }
    if (const auto* coded = dynamic_cast<const RuleCodedError*>(&error)) {
        info.stableCode = coded->code();
        info.details = *Value::fromJson(coded->details()).asObject();
    }
    // The error's own details win over the underlying error.
    if (!info.details.contains(QStringLiteral("underlyingError"))) {
        if (std::optional<Value> underlying = underlyingErrorDetails(error, depth)) {
            info.details.emplace(QStringLiteral("underlyingError"), std::move(*underlying));
        }
    }
    setSource(info, location);
    return info;
}

} // namespace

RuleLoggerErrorInfo RuleLoggerErrorInfo::make(const std::exception& error,
                                              std::optional<std::source_location> location) {
    return describe(error, 0, location);
}

RuleLoggerErrorInfo RuleLoggerErrorInfo::make(const std::exception_ptr& error,
                                              std::optional<std::source_location> location) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return describe(caught, 0, location);
    } catch (...) {
    }
    RuleLoggerErrorInfo info;
    info.type = QStringLiteral("unknown");
    info.message = QStringLiteral("An unknown error occurred.");
    setSource(info, location);
    return info;
}

RuleLoggerLoggedValue RuleLoggerErrorInfo::logDetails() const {
    Value::Object members{
        {QStringLiteral("type"), Value::string(type)},
        {QStringLiteral("message"), Value::string(message)},
    };
    if (stableCode) {
        members.emplace(QStringLiteral("stableCode"), Value::string(*stableCode));
    }
    if (domain) {
        members.emplace(QStringLiteral("domain"), Value::string(*domain));
    }
    if (code) {
        members.emplace(QStringLiteral("code"), Value::integer(*code));
    }
    if (!details.empty()) {
        members.emplace(QStringLiteral("details"), Value::object(details));
    }
    return Value::object(std::move(members));
}

RuleLoggerErrorInfo RuleLoggerErrorInfo::addingDetails(const RuleLoggerDetails& extra) const {
    RuleLoggerErrorInfo copy = *this;
    copy.details = extra;
    for (const auto& [key, value] : details) {
        copy.details.insert_or_assign(key, value);
    }
    return copy;
}

QJsonObject RuleLoggerErrorInfo::toJson() const {
    QJsonObject json{
        {QStringLiteral("type"), type},
        {QStringLiteral("message"), message},
        {QStringLiteral("details"), ruleLoggerDetailsToJson(details)},
    };
    if (domain) {
        json.insert(QStringLiteral("domain"), *domain);
    }
    if (code) {
        json.insert(QStringLiteral("code"), *code);
    }
    if (stableCode) {
        json.insert(QStringLiteral("stableCode"), *stableCode);
    }
    if (sourceFile) {
        json.insert(QStringLiteral("sourceFile"), *sourceFile);
    }
    if (sourceLine) {
        json.insert(QStringLiteral("sourceLine"), *sourceLine);
    }
    if (sourceFunction) {
        json.insert(QStringLiteral("sourceFunction"), *sourceFunction);
    }
    return json;
}

void RuleLoggerErrorInfo::writeJson(JsonTextWriter& writer) const {
    // The keys of toJson, in code-point order.
    writer.beginObject();
    if (code) {
        writer.key(QLatin1String("code"));
        writer.integer(*code);
    }
    writer.key(QLatin1String("details"));
    writeRuleLoggerDetails(writer, details);
    if (domain) {
        writer.key(QLatin1String("domain"));
        writer.string(*domain);
    }
    writer.key(QLatin1String("message"));
    writer.string(message);
    if (sourceFile) {
        writer.key(QLatin1String("sourceFile"));
        writer.string(*sourceFile);
    }
    if (sourceFunction) {
        writer.key(QLatin1String("sourceFunction"));
        writer.string(*sourceFunction);
    }
    if (sourceLine) {
        writer.key(QLatin1String("sourceLine"));
        writer.integer(*sourceLine);
    }
    if (stableCode) {
        writer.key(QLatin1String("stableCode"));
        writer.string(*stableCode);
    }
    writer.key(QLatin1String("type"));
    writer.string(type);
    writer.endObject();
}

RuleLoggerErrorInfo RuleLoggerErrorInfo::fromJson(const QJsonValue& json) {
    const JsonObjectReader reader(json);
    return RuleLoggerErrorInfo{
        .type = reader.read(QStringLiteral("type"), stringFromJson),
        .domain = reader.readOptional(QStringLiteral("domain"), stringFromJson),
        .code = reader.readOptional(QStringLiteral("code"), integerFromJson),
        .stableCode = reader.readOptional(QStringLiteral("stableCode"), stringFromJson),
        .message = reader.read(QStringLiteral("message"), stringFromJson),
        .details = reader.read(QStringLiteral("details"), ruleLoggerDetailsFromJson),
        .sourceFile = reader.readOptional(QStringLiteral("sourceFile"), stringFromJson),
        .sourceLine = reader.readOptional(QStringLiteral("sourceLine"), integerFromJson),
        .sourceFunction = reader.readOptional(QStringLiteral("sourceFunction"), stringFromJson),
    };
}

} // namespace mivo
