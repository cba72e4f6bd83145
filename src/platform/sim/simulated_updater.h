#pragma once

#include "platform/updater.h"

#include <vector>

namespace mivo {

/// An updater whose choices live in memory and whose checks are recorded.
class SimulatedUpdater final : public Updater {
public:
    bool isSupported() const override { return true; }
    void startUpdater() override { ++starts; }
    bool automaticallyChecksForUpdates() const override { return automaticChecks; }
    void setAutomaticallyChecksForUpdates(bool on) override { automaticChecks = on; }
    bool automaticallyDownloadsUpdates() const override { return automaticDownloads; }
    void setAutomaticallyDownloadsUpdates(bool on) override { automaticDownloads = on; }
    bool hasLaunchedBefore() const override { return launchedBefore; }
    void setHasLaunchedBefore() override { launchedBefore = true; }
    void checkForUpdates(Check check) override { checks.push_back(check); }

    bool automaticChecks = false;
    bool automaticDownloads = false;
    bool launchedBefore = false;
    int starts = 0;
    std::vector<Check> checks;
};

} // namespace mivo
