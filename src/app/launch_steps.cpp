#include "app/launch_steps.h"

#include "platform/settings.h"
#include "platform/updater.h"

namespace mivo {

void switchOffTextSubstitutions(Settings& settings) {
    for (const char* key : kTextSubstitutionDefaults) {
        settings.setValue(QString::fromLatin1(key), false);
    }
}

void startSoftwareUpdater(Updater& updater) {
    if (!updater.isSupported()) {
        return;
    }
    updater.startUpdater();
    if (updater.automaticallyDownloadsUpdates() && !updater.automaticallyChecksForUpdates()) {
        updater.setAutomaticallyChecksForUpdates(true);
    }
    if (!updater.hasLaunchedBefore()) {
        updater.setHasLaunchedBefore();
        updater.setAutomaticallyChecksForUpdates(true);
        updater.setAutomaticallyDownloadsUpdates(false);
    }
    if (updater.automaticallyChecksForUpdates()) {
        updater.checkForUpdates(updater.automaticallyDownloadsUpdates() ? Updater::Check::background
                                                                        : Updater::Check::interactive);
    }
}

} // namespace mivo
