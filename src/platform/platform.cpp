#include "platform/platform.h"

#include "platform/clock.h"
#include "platform/linux/file_settings.h"
#include "platform/linux/linux_input_sources.h"
#include "platform/linux/system_clock.h"
#include "platform/notification_hub.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_input_sources.h"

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
    } else {
        s.clock = std::make_unique<SystemClock>();
        s.settings = std::make_unique<FileSettings>();
        s.inputSources = std::make_unique<LinuxInputSources>();
    }
    s.notifications = std::make_unique<NotificationHub>();
    m_platform.clock = s.clock.get();
    m_platform.settings = s.settings.get();
    m_platform.notifications = s.notifications.get();
    m_platform.inputSources = s.inputSources.get();
}

PlatformHost::~PlatformHost() = default;

} // namespace mivo
