#include "platform/sim/simulated_script_host.h"

#include "platform/rule_coded_error.h"

#include <QFile>
#include <sys/stat.h>

namespace mivo {

QCoro::Task<std::optional<QString>> SimulatedScriptHost::listShortcuts(CancellationToken token) {
    ++m_listings;
    if (!m_supported) {
        co_return std::nullopt;
    }
    // Taken now: a listing reports what the tool printed when it ran.
    const bool fails = m_fails;
    const QString output = m_output;
    if (m_duration > Clock::Duration::zero()) {
        try {
            co_await m_clock.sleep(m_duration, token);
        } catch (const CancellationError&) {
            co_return std::nullopt;
        }
    }
    if (fails) {
        co_return std::nullopt;
    }
    co_return output;
}

QCoro::Task<void> SimulatedScriptHost::importShortcut(const QString& filePath) {
    m_imported.append(filePath);
    co_return;
}

QCoro::Task<ScriptRunOutput> SimulatedScriptHost::runAppleScript(const QString& script,
                                                                 const QStringList& arguments,
                                                                 CancellationToken token) {
    return answerRun(Run{Run::Kind::appleScript, script, arguments, {}, std::nullopt}, m_appleScriptSupported,
                     std::move(token));
}

QCoro::Task<ScriptRunOutput> SimulatedScriptHost::runShortcut(const ShortcutRunRequest& request,
                                                              CancellationToken token) {
    Run run{Run::Kind::shortcut, {}, {}, request, std::nullopt};
    if (m_supported) {
        // Small files a test made: read and written here, as the tool would when it starts.
        if (!request.inputPath.isEmpty()) {
            QFile file(request.inputPath);
            if (file.open(QIODevice::ReadOnly)) {
                InputFile input{file.readAll(), std::nullopt};
                struct stat status {};
                if (::stat(QFile::encodeName(request.inputPath).constData(), &status) == 0) {
                    input.mode = status.st_mode & 07777;
                }
                run.input = std::move(input);
            }
        }
        if (m_outputFile && !request.outputPath.isEmpty()) {
            QFile file(request.outputPath);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                file.write(*m_outputFile);
            }
        }
    }
    return answerRun(std::move(run), m_supported, std::move(token));
}

QCoro::Task<ScriptRunOutput> SimulatedScriptHost::answerRun(Run run, bool supported,
                                                            CancellationToken token) {
    const Run::Kind kind = run.kind;
    m_runs.append(std::move(run));
    if (!supported) {
        throw ScriptHostUnsupportedError(kind == Run::Kind::appleScript
                                             ? ScriptHostUnsupportedError::Kind::appleScript
                                             : ScriptHostUnsupportedError::Kind::shortcuts);
    }
    // Taken now: a run answers what was set when it started.
    const ScriptRunOutput output = m_runOutput;
    const std::exception_ptr error = m_runError;
    token.throwIfCancelled();
    if (m_runDuration > Clock::Duration::zero()) {
        co_await m_clock.sleep(m_runDuration, token);
    }
    if (error) {
        std::rethrow_exception(error);
    }
    co_return output;
}

} // namespace mivo
