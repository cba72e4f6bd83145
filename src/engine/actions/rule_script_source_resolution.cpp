#include "engine/actions/rule_script_source_resolution.h"

#include "engine/actions/rule_action_execution_error.h"
#include "shared/user_path.h"

#include <QFile>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrent>
#include <qcoro/qcorofuture.h>
#include <variant>

namespace mivo {

namespace {

using Case = RuleScriptSourceResolutionError::Case;

QString messageOf(Case kind) {
    switch (kind) {
    case Case::invalidMode:
        return QStringLiteral("The script source mode is unsupported.");
    case Case::emptyText:
        return QStringLiteral("The script source is empty.");
    case Case::fileUnavailable:
        return QStringLiteral("The script file is unavailable.");
    case Case::fileUnreadable:
        return QStringLiteral("The script file could not be read.");
    case Case::unsupportedFormat:
        return QStringLiteral("The script file format is unsupported.");
    case Case::fileTooLarge:
        return QStringLiteral("The script file exceeds the 1 MiB limit.");
    case Case::invalidEncoding:
        return QStringLiteral("The script file is not valid UTF-8 text.");
    }
    return {};
}

/// The file's first bytes up to one past the limit, or why there are none.
std::variant<QByteArray, Case> readScriptFile(const QString& path, RuleScriptFileFormat format) {
    switch (RuleScriptSourceConfiguration::fileStatus(path, format)) {
    case RuleScriptFileStatus::valid:
        break;
    case RuleScriptFileStatus::wrongExtension:
        return Case::unsupportedFormat;
    case RuleScriptFileStatus::missingPath:
    case RuleScriptFileStatus::unavailable:
    case RuleScriptFileStatus::unreadable:
        return Case::fileUnavailable;
    }
    QFile file(expandedUserPath(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return Case::fileUnreadable;
    }
    QByteArray bytes;
    bytes.resize(kScriptFileByteLimit + 1);
    qint64 total = 0;
    while (total < bytes.size()) {
        const qint64 read = file.read(bytes.data() + total, bytes.size() - total);
        if (read < 0) {
            return Case::fileUnreadable;
        }
        if (read == 0) {
            break;
        }
        total += read;
    }
    bytes.truncate(total);
    return bytes;
}

} // namespace

RuleScriptSourceResolutionError::RuleScriptSourceResolutionError(Case kind)
    : RuleCodedError(QStringLiteral("script_source_unavailable"), messageOf(kind))
    , m_kind(kind) {}

QCoro::Task<RuleResolvedScriptSource> resolveScriptSource(RuleScriptSourceConfiguration source,
                                                          RuleScriptFileFormat format,
                                                          CancellationToken cancellation) {
    cancellation.throwIfCancelled();
    if (!source.hasValidMode) {
        throw RuleScriptSourceResolutionError(Case::invalidMode);
    }
    if (source.mode == RuleScriptSourceMode::text) {
        if (source.text.trimmed().isEmpty()) {
            throw RuleScriptSourceResolutionError(Case::emptyText);
        }
        co_return RuleResolvedScriptSource{source.text, source.text.toUtf8().size()};
    }
    const std::variant<QByteArray, Case> read =
        co_await QtConcurrent::run(&readScriptFile, source.filePath, format);
    cancellation.throwIfCancelled();
    if (const Case* failure = std::get_if<Case>(&read)) {
        throw RuleScriptSourceResolutionError(*failure);
    }
    const QByteArray& bytes = std::get<QByteArray>(read);
    if (bytes.size() > kScriptFileByteLimit) {
        throw RuleScriptSourceResolutionError(Case::fileTooLarge);
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        throw RuleScriptSourceResolutionError(Case::invalidEncoding);
    }
    if (text.trimmed().isEmpty()) {
        throw RuleScriptSourceResolutionError(Case::emptyText);
    }
    co_return RuleResolvedScriptSource{text, bytes.size()};
}

RuleScriptActionRuntimeConfiguration
RuleScriptActionRuntimeConfiguration::make(const RuleTypedConfiguration& configuration,
                                           const RuleComponentKey& componentKey) {
    // Before a run the values are completed with defaults and typed, so only the timeout's
    // range is left to fail here; whatever fails is reported against it.
    const auto unreadable = [&componentKey] {
        return RuleActionExecutionError::missingRequiredParameter(componentKey, QStringLiteral("timeout"));
    };
    const RuleComponentValue* script = configuration.value(QStringLiteral("script"));
    if (script == nullptr) {
        throw unreadable();
    }
    const RuleComponentValue* timeoutValue = configuration.value(QStringLiteral("timeout"));
    const qint64* integer = timeoutValue ? timeoutValue->asInteger() : nullptr;
    const double* number = timeoutValue ? timeoutValue->asNumber() : nullptr;
    const double timeout = integer ? static_cast<double>(*integer) : number ? *number : 0;
    if (!(timeout >= 1 && timeout <= 86400)) {
        throw unreadable();
    }
    const RuleComponentValue* stops = configuration.value(QStringLiteral("stopsFlowWhenUnsuccessful"));
    if (stops == nullptr || !stops->asBoolean()) {
        throw unreadable();
    }
    const RuleComponentValue* inputs = configuration.value(QStringLiteral("inputs"));
    return RuleScriptActionRuntimeConfiguration{RuleScriptSourceConfiguration::fromComponentValue(*script),
                                                inputs ? RuleTextComposition::fromComponentValue(*inputs)
                                                       : RuleTextComposition{},
                                                timeout, *stops->asBoolean()};
}

RuleLoggerLoggedValue scriptSourceLogDetails(RuleScriptSourceMode mode, bool hasValidMode) {
    const QString modeText = !hasValidMode                        ? QStringLiteral("invalid")
                             : mode == RuleScriptSourceMode::text ? QStringLiteral("text-script")
                                                                  : QStringLiteral("script-file");
    return RuleLoggerLoggedValue::object({{QStringLiteral("mode"), RuleLoggerLoggedValue::string(modeText)},
                                          {QStringLiteral("byteCount"), RuleLoggerLoggedValue::null()}});
}

} // namespace mivo
