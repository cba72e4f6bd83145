#pragma once

#include "platform/notification_hub.h"
#include "platform/platform.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_audio_system.h"
#include "platform/sim/simulated_clipboard.h"
#include "platform/sim/simulated_appearance.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_network_monitor.h"
#include "platform/sim/simulated_permission_probe.h"
#include "platform/sim/simulated_power_source.h"
#include "platform/sim/simulated_screens.h"
#include "platform/sim/simulated_script_host.h"
#include "platform/sim/simulated_window_system.h"
#include "platform/sim/simulated_workspace.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace mivo::test {

/// The simulated services every permission test needs, wired into a Platform.
struct SimulatedPlatform {
    SimulatedClock clock;
    MemorySettings settings;
    NotificationHub hub;
    SimulatedPermissionProbe probe;
    SimulatedScriptHost scripts{clock};
    SimulatedAppearance appearance;
    SimulatedWorkspace workspace{clock};
    SimulatedWindowSystem windowSystem;
    SimulatedClipboard clipboard;
    SimulatedScreens screens;
    SimulatedAudioSystem audio;
    SimulatedPowerSource power;
    SimulatedNetworkMonitor network;
    Platform platform{.clock = &clock,
                      .settings = &settings,
                      .notifications = &hub,
                      .permissions = &probe,
                      .scripts = &scripts,
                      .appearance = &appearance,
                      .workspace = &workspace,
                      .windows = &windowSystem,
                      .clipboard = &clipboard,
                      .screens = &screens,
                      .audio = &audio,
                      .power = &power,
                      .network = &network};
};

/// Counts the notifications of one name and checks that each arrives on the main thread.
class NotificationCounter {
public:
    NotificationCounter(NotificationHub& hub, const QString& name) {
        hub.observe(name, &m_context, [this](const QVariantMap&) {
            ++m_count;
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        });
    }
    int count() const { return m_count; }

private:
    QObject m_context;
    int m_count = 0;
};

/// Runs the calls queued to the main loop (refreshes start on a later turn).
inline void runQueuedCalls() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
}

} // namespace mivo::test
