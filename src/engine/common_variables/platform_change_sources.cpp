#include "engine/common_variables/platform_change_sources.h"

#include "engine/common_variables/battery_power_monitor.h"
#include "engine/common_variables/clipboard_text_mirror.h"
#include "engine/common_variables/focused_window_monitor.h"
#include "engine/common_variables/workspace_application_monitor.h"
#include "platform/audio_system.h"
#include "platform/network_monitor.h"
#include "platform/screens.h"

namespace mivo {

PlatformCommonVariableChangeSources::PlatformCommonVariableChangeSources(
    const Platform& platform, WorkspaceApplicationMonitor& applications, FocusedWindowMonitor& focusedWindow,
    BatteryPowerMonitor& battery, ClipboardTextMirror& clipboardText, QObject* parent)
    : QObject(parent)
    , m_platform(platform)
    , m_applications(applications)
    , m_focusedWindow(focusedWindow)
    , m_battery(battery)
    , m_clipboardText(clipboardText) {}

PlatformCommonVariableChangeSources::~PlatformCommonVariableChangeSources() {
    for (const QMetaObject::Connection& connection : std::as_const(m_connections)) {
        disconnect(connection);
    }
}

std::optional<QMetaObject::Connection>
PlatformCommonVariableChangeSources::connectService(CommonVariableFamily family, const Handler& handler) {
    const auto follow = [&](auto* service, auto signal) -> std::optional<QMetaObject::Connection> {
        if (service == nullptr) {
            return std::nullopt;
        }
        return connect(service, signal, this, handler);
    };
    switch (family) {
    case CommonVariableFamily::network:
        return follow(m_platform.network, &NetworkMonitor::changed);
    case CommonVariableFamily::display:
        return follow(m_platform.screens, &Screens::changed);
    case CommonVariableFamily::audio:
        return follow(m_platform.audio, &AudioSystem::changed);
    case CommonVariableFamily::clipboard:
        // The mirror reads the text after each change; told before that read, an observer
        // would find the text from before the change.
        if (m_platform.clipboard == nullptr) {
            return std::nullopt;
        }
        return follow(&m_clipboardText, &ClipboardTextMirror::settled);
    default:
        return std::nullopt;
    }
}

QCoro::Task<std::optional<QUuid>> PlatformCommonVariableChangeSources::subscribe(CommonVariableFamily family,
                                                                                 Handler handler) {
    if (family == CommonVariableFamily::application) {
        co_return m_applications.subscribe(WorkspaceApplicationEvent::didActivate,
                                           [handler](const RunningApplication&) { handler(); });
    }
    if (family == CommonVariableFamily::focusedWindow) {
        using Type = FocusedWindowMonitor::EventType;
        co_return m_focusedWindow.subscribe({Type::focusChanged, Type::titleChanged, Type::frameChanged},
                                            [handler](const FocusedWindowMonitor::Event&) { handler(); });
    }
    if (family == CommonVariableFamily::battery) {
        using Type = BatteryPowerMonitor::EventType;
        std::set<Type> types{Type::powerStateChanged, Type::lowPowerModeChanged};
        // Named: GCC 12 mishandles temporaries made inside a co_await expression.
        auto subscribing = m_battery.subscribe(std::move(types),
                                               [handler](const BatteryPowerMonitor::Event&) { handler(); });
        co_return co_await subscribing;
    }
    const std::optional<QMetaObject::Connection> connection = connectService(family, handler);
    if (!connection) {
        co_return std::nullopt;
    }
    const QUuid token = QUuid::createUuid();
    m_connections.insert(token, *connection);
    co_return token;
}

QCoro::Task<void> PlatformCommonVariableChangeSources::unsubscribe(CommonVariableFamily family, QUuid token) {
    if (family == CommonVariableFamily::application) {
        m_applications.removeSubscription(token);
    } else if (family == CommonVariableFamily::focusedWindow) {
        m_focusedWindow.unsubscribe(token);
    } else if (family == CommonVariableFamily::battery) {
        m_battery.unsubscribe(token);
    } else if (const auto connection = m_connections.take(token)) {
        disconnect(connection);
    }
    co_return;
}

} // namespace mivo
