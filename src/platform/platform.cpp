#include "platform/platform.h"

#include "platform/clock.h"
#include "platform/input_injector.h"
#include "platform/linux/file_settings.h"
#include "platform/linux/linux_input_sources.h"
#include "platform/linux/linux_permission_probe.h"
#include "platform/linux/linux_script_host.h"
#include "platform/linux/linux_spaces_controller.h"
#include "platform/linux/portal_appearance.h"
#include "platform/linux/system_clock.h"
#include "platform/linux/xtest_input_injector.h"
#include "platform/notification_hub.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_appearance.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_input_injector.h"
#include "platform/sim/simulated_input_sources.h"
#include "platform/sim/simulated_permission_probe.h"
#include "platform/sim/simulated_script_host.h"
#include "platform/sim/simulated_spaces_controller.h"

#include <QtGlobal>

namespace mivo {

PlatformBackend platformBackendFromEnvironment() {
    return qEnvironmentVariable("MIVO_PLATFORM").trimmed().toLower() == u"simulated"
               ? PlatformBackend::Simulated
               : PlatformBackend::Linux;
}

QString platformBackendName(PlatformBackend backend) {
    return backend == PlatformBackend::Simulated ? QStringLiteral("simulated") : QStringLiteral("linux");
}

struct PlatformHost::Services {
    std::unique_ptr<Clock> clock;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<NotificationHub> notifications;
    std::unique_ptr<InputSources> inputSources;
    std::unique_ptr<PermissionProbe> permissions;
    std::unique_ptr<ScriptHost> scripts;
    std::unique_ptr<Appearance> appearance;
    std::unique_ptr<SpacesController> spaces;
    std::unique_ptr<InputInjector> input;
};

PlatformHost::PlatformHost(PlatformBackend backend)
    : m_backend(backend)
    , m_services(std::make_unique<Services>()) {
    auto& s = *m_services;
    if (backend == PlatformBackend::Simulated) {
        // The simulated desktop keeps real time running so that the application stays usable by
        // hand; tests build a SimulatedClock of their own.
        s.clock = std::make_unique<SystemClock>();
        s.settings = std::make_unique<MemorySettings>();
        s.inputSources = std::make_unique<SimulatedInputSources>();
        s.permissions = std::make_unique<SimulatedPermissionProbe>();
        s.scripts = std::make_unique<SimulatedScriptHost>(*s.clock);
        s.appearance = std::make_unique<SimulatedAppearance>();
        s.spaces = std::make_unique<SimulatedSpacesController>();
        s.input = std::make_unique<SimulatedInputInjector>();
    } else {
        s.clock = std::make_unique<SystemClock>();
        s.settings = std::make_unique<FileSettings>();
        s.permissions = std::make_unique<LinuxPermissionProbe>(*s.clock);
        s.scripts = std::make_unique<LinuxScriptHost>();
        s.appearance = std::make_unique<PortalAppearance>();
        s.inputSources = std::make_unique<LinuxInputSources>();
        s.spaces = std::make_unique<LinuxSpacesController>();
        s.input = std::make_unique<XTestInputInjector>();
    }
    s.notifications = std::make_unique<NotificationHub>();
    m_platform.clock = s.clock.get();
    m_platform.settings = s.settings.get();
    m_platform.notifications = s.notifications.get();
    m_platform.inputSources = s.inputSources.get();
    m_platform.permissions = s.permissions.get();
    m_platform.scripts = s.scripts.get();
    m_platform.appearance = s.appearance.get();
    m_platform.spaces = s.spaces.get();
    m_platform.input = s.input.get();
}

PlatformHost::~PlatformHost() = default;

} // namespace mivo
