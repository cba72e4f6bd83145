#pragma once

#include "engine/common_variables/common_variable_observation_center.h"
#include "platform/platform.h"
#include "platform/uuid_key.h"

#include <QHash>
#include <QMetaObject>
#include <QObject>

namespace mivo {

class BatteryPowerMonitor;
class ClipboardTextMirror;
class FocusedWindowMonitor;
class WorkspaceApplicationMonitor;

/// The observation centre's monitor families on the platform: application activations from
/// the workspace monitor, the focused window's changes from its monitor, the power state from
/// the battery monitor, the clipboard's changes once the mirror of its text has read them (so
/// that an observer reading the text on the event finds the new one), and the change signals
/// of the network, screens and audio services. A family whose service the platform lacks
/// cannot start. Main thread.
class PlatformCommonVariableChangeSources final : public QObject, public CommonVariableChangeSources {
    Q_OBJECT

public:
    /// Everything given must outlive this object.
    PlatformCommonVariableChangeSources(const Platform& platform, WorkspaceApplicationMonitor& applications,
                                        FocusedWindowMonitor& focusedWindow, BatteryPowerMonitor& battery,
                                        ClipboardTextMirror& clipboardText, QObject* parent = nullptr);
    ~PlatformCommonVariableChangeSources() override;

    QCoro::Task<std::optional<QUuid>> subscribe(CommonVariableFamily family, Handler handler) override;
    QCoro::Task<void> unsubscribe(CommonVariableFamily family, QUuid token) override;

private:
    std::optional<QMetaObject::Connection> connectService(CommonVariableFamily family,
                                                          const Handler& handler);

    Platform m_platform;
    WorkspaceApplicationMonitor& m_applications;
    FocusedWindowMonitor& m_focusedWindow;
    BatteryPowerMonitor& m_battery;
    ClipboardTextMirror& m_clipboardText;
    UuidHash<QMetaObject::Connection> m_connections;
};

} // namespace mivo
