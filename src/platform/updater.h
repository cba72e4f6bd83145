#pragma once

#include <vector>

namespace mivo {

/// The software updater: its two user choices, the launched-before flag and the checks.
/// Linux installs update Mivo through the distribution's packages, so the Linux backend is
/// `UnsupportedUpdater`; the simulated desktop keeps everything in memory. Main thread.
class Updater {
public:
    enum class Check {
        /// Checks and downloads quietly.
        background,
        /// Checks and shows the progress and the result.
        interactive,
    };

    virtual ~Updater() = default;

    virtual bool isSupported() const = 0;
    /// Creates the updater and starts it at once.
    virtual void startUpdater() = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    virtual bool automaticallyDownloadsUpdates() const = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool on) = 0;
    /// Set by the first launch that started the updater.
    virtual bool hasLaunchedBefore() const = 0;
    virtual void setHasLaunchedBefore() = 0;
    virtual void checkForUpdates(Check check) = 0;
};

/// No updater: every choice reads off and nothing is ever checked.
class UnsupportedUpdater final : public Updater {
public:
    bool isSupported() const override { return false; }
    void startUpdater() override {}
    bool automaticallyChecksForUpdates() const override { return false; }
    void setAutomaticallyChecksForUpdates(bool) override {}
    bool automaticallyDownloadsUpdates() const override { return false; }
    void setAutomaticallyDownloadsUpdates(bool) override {}
    bool hasLaunchedBefore() const override { return false; }
    void setHasLaunchedBefore() override {}
    void checkForUpdates(Check) override {}
};

} // namespace mivo
