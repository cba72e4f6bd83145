#pragma once

#include "platform/clock.h"
#include "platform/script_host.h"

#include <QByteArray>
#include <QStringList>
#include <exception>
#include <optional>

namespace mivo {

/// A script host whose answers a test sets: the Shortcuts listing (a list of names, or the
/// tool's raw output), and what runs of scripts and Shortcuts print. Every run is recorded.
class SimulatedScriptHost final : public ScriptHost {
public:
    /// A file as a run found it: its bytes and permission bits.
    struct InputFile {
        QByteArray bytes;
        std::optional<uint> mode;
        friend bool operator==(const InputFile&, const InputFile&) = default;
    };

    /// One run asked of the host.
    struct Run {
        enum class Kind { appleScript, shortcut };
        Kind kind = Kind::appleScript;
        QString script;
        QStringList arguments;
        ShortcutRunRequest shortcut;
        /// For a Shortcut request with an input path: the file as it was when the run started
        /// (none: there was no file to read).
        std::optional<InputFile> input;
        friend bool operator==(const Run&, const Run&) = default;
    };

    explicit SimulatedScriptHost(Clock& clock)
        : m_clock(clock) {}

    bool canRunShortcuts() const override { return m_supported; }
    bool canRunAppleScript() const override { return m_appleScriptSupported; }
    QCoro::Task<std::optional<QString>> listShortcuts(CancellationToken token) override;
    QCoro::Task<void> importShortcut(const QString& filePath) override;
    QCoro::Task<ScriptRunOutput> runAppleScript(const QString& script, const QStringList& arguments,
                                                CancellationToken token) override;
    QCoro::Task<ScriptRunOutput> runShortcut(const ShortcutRunRequest& request,
                                             CancellationToken token) override;

    void setSupported(bool supported) { m_supported = supported; }
    void setAppleScriptSupported(bool supported) { m_appleScriptSupported = supported; }
    void setShortcutNames(const QStringList& names) { m_output = names.join(u'\n'); }
    /// The listing output as the tool would print it.
    void setListingOutput(const QString& output) { m_output = output; }
    /// A listing that fails (the tool is missing or exits with an error).
    void setListingFails(bool fails) { m_fails = fails; }
    /// How long a listing takes on the simulated clock.
    void setListingDuration(Clock::Duration duration) { m_duration = duration; }

    /// What every later run answers, after `setRunDuration` on the simulated clock.
    void setRunOutput(ScriptRunOutput output) { m_runOutput = std::move(output); }
    /// An error every later run throws instead of answering.
    void setRunError(std::exception_ptr error) { m_runError = std::move(error); }
    void setRunDuration(Clock::Duration duration) { m_runDuration = duration; }
    /// The bytes a Shortcut run writes to its request's output path as it starts (none:
    /// nothing is written), so that a run that never ends still leaves its file behind.
    void setShortcutOutputFile(std::optional<QByteArray> bytes) { m_outputFile = std::move(bytes); }
    const QList<Run>& runs() const { return m_runs; }

    int listingCount() const { return m_listings; }
    const QStringList& importedFiles() const { return m_imported; }

private:
    Clock& m_clock;
    bool m_supported = true;
    bool m_appleScriptSupported = true;
    bool m_fails = false;
    QString m_output;
    Clock::Duration m_duration{0};
    int m_listings = 0;
    QStringList m_imported;
    ScriptRunOutput m_runOutput;
    std::exception_ptr m_runError;
    Clock::Duration m_runDuration{0};
    std::optional<QByteArray> m_outputFile;
    QList<Run> m_runs;

    QCoro::Task<ScriptRunOutput> answerRun(Run run, bool supported, CancellationToken token);
};

} // namespace mivo
