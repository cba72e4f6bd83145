#include "actions/scripts/shortcut_action_handler.h"

#include "engine/actions/rule_action_execution_error.h"
#include "engine/actions/rule_numeric_value_resolution.h"
#include "engine/process/rule_action_process_runner.h"
#include "model/catalog/action_keys.h"
#include "model/configurations/rule_sourced_value.h"
#include "platform/file_access.h"
#include "shared/rule_shortcut_catalog_snapshot.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;
using Operation = RuleShortcutActionOperation;

/// The tool the script host runs Shortcuts with, as errors without a process name it.
const QString kShortcutsTool = QStringLiteral("/usr/bin/shortcuts");
const QString kResultOutput = QStringLiteral("action.run-shortcut.result");

QString operationName(Operation operation) {
    return operation == Operation::run ? QStringLiteral("run_shortcut") : QStringLiteral("edit_shortcut");
}

QJsonObject commonDetails(const QString& code, const QString& message, Operation operation,
                          const QString& name, bool apiCalled, const QString& apiReturned) {
    return {
        {QStringLiteral("errorCode"), code},
        {QStringLiteral("errorMessage"), message},
        {QStringLiteral("operation"), operationName(operation)},
        {QStringLiteral("target"), QJsonObject{{QStringLiteral("shortcut"), name}}},
        {QStringLiteral("apiCalled"), apiCalled},
        {QStringLiteral("apiReturned"), apiReturned},
    };
}

/// The details of a failure found after the tool ran and exited 0.
QJsonObject outputDetails(const QString& code, const QString& message, const QString& name,
                          const RuleActionProcessResult& process) {
    QJsonObject details = commonDetails(code, message, Operation::run, name, true, QStringLiteral("success"));
    details.insert(QStringLiteral("api"), process.executablePath);
    details.insert(QStringLiteral("terminationStatus"), process.terminationStatus);
    return details;
}

/// What a successful request to the tool logs.
RuleLoggerDetails successDetails(Operation operation, const QString& name,
                                 const RuleActionProcessResult& result, qint64 timeoutSeconds,
                                 const QString& verification) {
    return {
        {QStringLiteral("operation"), V::string(operationName(operation))},
        {QStringLiteral("target"), V::object({{QStringLiteral("shortcut"), V::string(name)}})},
        {QStringLiteral("api"), V::string(result.executablePath)},
        {QStringLiteral("apiCalled"), V::boolean(true)},
        {QStringLiteral("apiReturned"), V::string(QStringLiteral("success"))},
        {QStringLiteral("processIdentifier"), V::integer(result.processIdentifier)},
        {QStringLiteral("terminationStatus"), V::integer(result.terminationStatus)},
        {QStringLiteral("timeoutSeconds"), V::number(static_cast<double>(timeoutSeconds))},
        {QStringLiteral("verification"), V::string(verification)},
    };
}

/// What a run left in its result file.
struct OutputFile {
    enum class State { missing, tooLarge, unreadable, notText, text };
    State state = State::missing;
    qint64 size = 0;
    QString text;
};

/// Reads the result file when `reads`, then removes it (a failed removal is ignored). Blocking.
OutputFile takeOutputFile(const QString& path, bool reads) {
    OutputFile output;
    if (reads && QFileInfo::exists(path)) {
        output.size = QFileInfo(path).size();
        QFile file(path);
        if (output.size > ShortcutActionHandler::kOutputByteLimit) {
            output.state = OutputFile::State::tooLarge;
        } else if (!file.open(QIODevice::ReadOnly)) {
            output.state = OutputFile::State::unreadable;
        } else {
            // One byte past the limit tells a file that grew since its size was read.
            const QByteArray bytes = file.read(ShortcutActionHandler::kOutputByteLimit + 1);
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            output.text = decoder.decode(bytes);
            if (file.error() != QFileDevice::NoError) {
                output.state = OutputFile::State::unreadable;
            } else if (bytes.size() > ShortcutActionHandler::kOutputByteLimit) {
                output.size = bytes.size();
                output.state = OutputFile::State::tooLarge;
            } else if (decoder.hasError()) {
                output.state = OutputFile::State::notText;
            } else {
                output.state = OutputFile::State::text;
            }
        }
    }
    QFile::remove(path);
    return output;
}

/// Throws the error a failed request to the tool ends the action with.
[[noreturn]] void throwRequestFailure(Operation operation, const QString& name, std::exception_ptr thrown) {
    try {
        std::rethrow_exception(thrown);
    } catch (const CancellationError&) {
        throw;
    } catch (const ShortcutActionError&) {
        throw;
    } catch (const std::exception& error) {
        throw ShortcutActionError::processFailed(operation, name, RuleLoggerErrorInfo::make(error));
    }
}

} // namespace

ShortcutActionError::ShortcutActionError(Case kind, const QString& code, const QString& message,
                                         QJsonObject details)
    : RuleCodedError(code, message, std::move(details))
    , m_kind(kind) {}

ShortcutActionError ShortcutActionError::shortcutUnavailable(Operation operation, const QString& name) {
    const QString code = QStringLiteral("shortcut_unavailable");
    const QString message = QStringLiteral("The selected Shortcut is no longer available.");
    return {Case::shortcutUnavailable, code, message,
            commonDetails(code, message, operation, name, false, QStringLiteral("not_called"))};
}

ShortcutActionError ShortcutActionError::catalogUnavailable(Operation operation, const QString& name) {
    const QString code = QStringLiteral("shortcut_catalog_unavailable");
    const QString message = QStringLiteral("Shortcuts could not be checked.");
    return {Case::catalogUnavailable, code, message,
            commonDetails(code, message, operation, name, false, QStringLiteral("not_called"))};
}

ShortcutActionError ShortcutActionError::invalidTimeout(const QString& name) {
    const QString code = QStringLiteral("shortcut_timeout_invalid");
    const QString message = QStringLiteral("Set a Shortcut timeout from 1 to 86400 seconds.");
    return {Case::invalidTimeout, code, message,
            commonDetails(code, message, Operation::run, name, false, QStringLiteral("not_called"))};
}

ShortcutActionError ShortcutActionError::commandFailed(Operation operation, const QString& name,
                                                       const RuleActionProcessResult& process) {
    const QString code = QStringLiteral("shortcut_command_failed");
    const QString message =
        QStringLiteral("The Shortcuts command failed with status %1.").arg(process.terminationStatus);
    QJsonObject details = commonDetails(code, message, operation, name, true, QStringLiteral("nonzero_exit"));
    details.insert(QStringLiteral("api"), process.executablePath);
    details.insert(QStringLiteral("processIdentifier"), process.processIdentifier);
    details.insert(QStringLiteral("terminationStatus"), process.terminationStatus);
    details.insert(QStringLiteral("stderrLength"), process.standardErrorLength());
    return {Case::commandFailed, code, message, std::move(details)};
}

ShortcutActionError ShortcutActionError::processFailed(Operation operation, const QString& name,
                                                       const RuleLoggerErrorInfo& error) {
    const QString code = QStringLiteral("shortcut_process_failed");
    // The tool was started only when it was the time-out that ended it.
    const bool called = error.stableCode == QStringLiteral("action_process_timeout");
    QJsonObject details =
        commonDetails(code, error.message, operation, name, called, QStringLiteral("error"));
    details.insert(QStringLiteral("api"), kShortcutsTool);
    details.insert(QStringLiteral("processError"), error.logDetails().toJson());
    return {Case::processFailed, code, error.message, std::move(details)};
}

ShortcutActionError ShortcutActionError::outputTooLarge(const QString& name, qint64 size,
                                                        const RuleActionProcessResult& process) {
    const QString code = QStringLiteral("shortcut_output_too_large");
    const QString message = QStringLiteral("The Shortcut returned more than 1 MB of text.");
    QJsonObject details = outputDetails(code, message, name, process);
    details.insert(QStringLiteral("outputBytes"), size);
    return {Case::outputTooLarge, code, message, std::move(details)};
}

ShortcutActionError ShortcutActionError::unsupportedOutput(const QString& name,
                                                           const RuleActionProcessResult& process) {
    const QString code = QStringLiteral("shortcut_output_not_text");
    const QString message = QStringLiteral("The Shortcut result is not text.");
    return {Case::unsupportedOutput, code, message, outputDetails(code, message, name, process)};
}

ShortcutActionError ShortcutActionError::outputUnreadable(const QString& name,
                                                          const RuleActionProcessResult& process) {
    const QString code = QStringLiteral("shortcut_output_unreadable");
    const QString message = QStringLiteral("The Shortcut result could not be read.");
    return {Case::outputUnreadable, code, message, outputDetails(code, message, name, process)};
}

ShortcutActionHandler::ShortcutActionHandler(Operation operation,
                                             std::shared_ptr<RuleActionProcessRunner> runner,
                                             RuleShortcutCatalog& catalog, QString folder)
    : m_operation(operation)
    , m_runner(std::move(runner))
    , m_catalog(catalog)
    , m_folder(std::move(folder)) {}

RuleComponentKey ShortcutActionHandler::componentKey() const {
    return RuleComponentKey(m_operation == Operation::run ? ActionKeys::runShortcut
                                                          : ActionKeys::editShortcut);
}

QCoro::Task<RuleActionExecutionResult> ShortcutActionHandler::execute(RuleActionContext context) const {
    context.cancellation.throwIfCancelled();
    const RuleComponentValue* stored = context.configuration.value(QStringLiteral("shortcut"));
    const QString* text = stored ? stored->asString() : nullptr;
    const QString name = text ? text->trimmed() : QString();
    if (name.isEmpty()) {
        throw RuleActionExecutionError::missingRequiredParameter(componentKey(), QStringLiteral("shortcut"));
    }
    // A timeout stored in another form is a fault of the action, whichever operation it is.
    std::optional<RuleComponentValue> timeout;
    if (const RuleComponentValue* value = context.configuration.value(QStringLiteral("timeout"))) {
        if (!sourcedNumber(*value) && !sourcedVariableReference(*value)) {
            throw ShortcutActionError::invalidTimeout(name);
        }
        timeout = *value;
    }

    // Listed afresh: a Shortcut renamed or deleted since the last look is caught here.
    auto loading = m_catalog.load();
    const RuleShortcutCatalogSnapshot catalog = co_await std::move(loading);
    context.cancellation.throwIfCancelled();
    if (catalog.state.kind != RuleShortcutCatalogSnapshot::Kind::available) {
        throw ShortcutActionError::catalogUnavailable(m_operation, name);
    }
    if (!catalog.names.contains(name)) {
        throw ShortcutActionError::shortcutUnavailable(m_operation, name);
    }

    if (m_operation == Operation::edit) {
        auto editing = editShortcut(std::move(context), name);
        co_return co_await std::move(editing);
    }
    if (!timeout) {
        throw ShortcutActionError::invalidTimeout(name);
    }
    auto running = runShortcut(std::move(context), name, std::move(*timeout));
    co_return co_await std::move(running);
}

QCoro::Task<RuleActionExecutionResult>
ShortcutActionHandler::runShortcut(RuleActionContext context, QString name,
                                   RuleComponentValue timeoutValue) const {
    const CancellationToken cancellation = context.cancellation;
    std::optional<qint64> seconds;
    try {
        auto resolving = resolveNumericValue(std::move(timeoutValue), std::move(context));
        seconds = co_await std::move(resolving);
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception&) {
        seconds.reset();
    }
    if (!seconds || *seconds < 1 || *seconds > 86400) {
        throw ShortcutActionError::invalidTimeout(name);
    }

    const QString path = m_folder + QStringLiteral("/mivo-shortcut-output-") +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    QFuture<bool> preparing =
        QtConcurrent::run([folder = m_folder] { return makeOwnerOnlyFolder(folder) == 0; });
    // Without the folder the Shortcut could not leave its result, which would read as empty.
    if (!co_await preparing) {
        throw ShortcutActionError::processFailed(
            Operation::run, name,
            RuleLoggerErrorInfo::make(RuleCodedError(QStringLiteral("private_folder_unavailable"),
                                                     QStringLiteral("The private folder could not be made."),
                                                     {{QStringLiteral("path"), m_folder}})));
    }

    std::optional<RuleActionProcessResult> result;
    std::exception_ptr thrown;
    try {
        auto requesting =
            m_runner->runShortcut(ShortcutRunRequest{name, {}, path, ShortcutRunRequest::Operation::run},
                                  kStandardOutputLimit, std::chrono::seconds(*seconds), cancellation);
        result = co_await std::move(requesting);
    } catch (...) {
        thrown = std::current_exception();
    }
    // The file goes whatever happened: read first when the run gave a result.
    const bool reads = result && result->terminationStatus == 0;
    QFuture<OutputFile> taking = QtConcurrent::run(&takeOutputFile, path, reads);
    const OutputFile output = co_await taking;
    if (thrown) {
        throwRequestFailure(Operation::run, name, thrown);
    }
    if (result->terminationStatus != 0) {
        throw ShortcutActionError::commandFailed(Operation::run, name, *result);
    }
    switch (output.state) {
    case OutputFile::State::tooLarge:
        throw ShortcutActionError::outputTooLarge(name, output.size, *result);
    case OutputFile::State::unreadable:
        throw ShortcutActionError::outputUnreadable(name, *result);
    case OutputFile::State::notText:
        throw ShortcutActionError::unsupportedOutput(name, *result);
    case OutputFile::State::missing:
    case OutputFile::State::text:
        break;
    }

    RuleLoggerDetails details =
        successDetails(Operation::run, name, *result, *seconds, QStringLiteral("shortcut_process_completed"));
    details.insert_or_assign(QStringLiteral("outputLength"), V::integer(characterCount(output.text)));
    RuleActionExecutionResult done{
        {{kResultOutput, RuleComponentValue::string(output.text)}},
        std::move(details),
        RuleActionOutcome::succeeded({QStringLiteral("shortcut_completed"), {}}),
    };
    co_return done;
}

QCoro::Task<RuleActionExecutionResult> ShortcutActionHandler::editShortcut(RuleActionContext context,
                                                                           QString name) const {
    std::optional<RuleActionProcessResult> result;
    std::exception_ptr thrown;
    try {
        auto requesting =
            m_runner->runShortcut(ShortcutRunRequest{name, {}, {}, ShortcutRunRequest::Operation::view},
                                  kStandardOutputLimit, kEditTimeout, context.cancellation);
        result = co_await std::move(requesting);
    } catch (...) {
        thrown = std::current_exception();
    }
    if (thrown) {
        throwRequestFailure(Operation::edit, name, thrown);
    }
    if (result->terminationStatus != 0) {
        throw ShortcutActionError::commandFailed(Operation::edit, name, *result);
    }
    RuleActionExecutionResult done{
        {},
        successDetails(Operation::edit, name, *result, kEditTimeout.count(),
                       QStringLiteral("edit_request_accepted_not_verified")),
        RuleActionOutcome::succeeded({QStringLiteral("shortcut_edit_requested"), {}}),
    };
    co_return done;
}

} // namespace mivo
