#pragma once

#include "platform/clock.h"
#include "platform/script_host.h"

#include <QStringList>

namespace mivo {

/// A Shortcuts host whose listing a test sets: a list of names, or the tool's raw output.
class SimulatedScriptHost final : public ScriptHost {
public:
    explicit SimulatedScriptHost(Clock& clock)
        : m_clock(clock) {}

    bool canRunShortcuts() const override { return m_supported; }
    QCoro::Task<std::optional<QString>> listShortcuts(CancellationToken token) override;
    QCoro::Task<void> importShortcut(const QString& filePath) override;

    void setSupported(bool supported) { m_supported = supported; }
    void setShortcutNames(const QStringList& names) { m_output = names.join(u'\n'); }
    /// The listing output as the tool would print it.
    void setListingOutput(const QString& output) { m_output = output; }
    /// A listing that fails (the tool is missing or exits with an error).
    void setListingFails(bool fails) { m_fails = fails; }
    /// How long a listing takes on the simulated clock.
    void setListingDuration(Clock::Duration duration) { m_duration = duration; }

    int listingCount() const { return m_listings; }
    const QStringList& importedFiles() const { return m_imported; }

private:
    Clock& m_clock;
    bool m_supported = true;
    bool m_fails = false;
    QString m_output;
    Clock::Duration m_duration{0};
    int m_listings = 0;
    QStringList m_imported;
};

} // namespace mivo
