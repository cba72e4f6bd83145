#pragma once

#include "engine/actions/rule_common_variable_resolver.h"
#include "engine/common_variables/battery_power_monitor.h"
#include "engine/common_variables/clipboard_text_mirror.h"
#include "engine/common_variables/common_variable_observation_center.h"
#include "engine/common_variables/common_variable_source.h"
#include "engine/common_variables/focused_window_monitor.h"
#include "engine/common_variables/network_connection_monitor.h"
#include "engine/common_variables/platform_change_sources.h"
#include "engine/common_variables/workspace_application_monitor.h"

#include <QObject>
#include <QUuid>

namespace mivo {

/// The live common variables of the application, built once by the composition: the shared
/// workspace and focused-window monitors, the history of the focused window (kept from the
/// start, so that the previously focused window is known), the clipboard's text, the value
/// source and the observation centre. The resolver it gives reads the source; every object
/// here lives as long as this one. Main thread.
class LiveCommonVariables final : public QObject {
    Q_OBJECT

public:
    /// `platform` needs a clock and a workspace; its services must outlive this object.
    /// `localeName` as for PlatformCommonVariableSource.
    explicit LiveCommonVariables(const Platform& platform, QString localeName = {},
                                 QObject* parent = nullptr);
    ~LiveCommonVariables() override;

    /// A resolver over the live values; `catalog` names the trigger behind
    /// "common.trigger-name". Valid while this object lives.
    RuleCommonVariableResolver resolver(std::optional<RuleComponentCatalog> catalog = std::nullopt) const;

    /// Makes these values the live hook that every resolver without a snapshot or a provider
    /// reads (the engine's own resolver among them), until this object goes.
    void installLiveValueProvider();

    const CommonVariableSource& source() const { return m_source; }
    CommonVariableObservationCenter& observationCenter() { return m_center; }
    WorkspaceApplicationMonitor& applicationMonitor() { return m_applications; }
    FocusedWindowMonitor& focusedWindowMonitor() { return m_focusedWindow; }
    BatteryPowerMonitor& batteryMonitor() { return m_battery; }
    const FocusedWindowHistoryStore& focusedWindowHistory() const { return m_history; }
    /// The network's connections and disconnections, for the network triggers.
    NetworkConnectionMonitor& networkConnectionMonitor() { return m_networkConnections; }

private:
    FocusedWindowHistoryStore m_history;
    WorkspaceApplicationMonitor m_applications;
    FocusedWindowMonitor m_focusedWindow;
    ClipboardTextMirror m_clipboard;
    BatteryPowerMonitor m_battery;
    PlatformCommonVariableSource m_source;
    PlatformCommonVariableChangeSources m_changeSources;
    CommonVariableObservationCenter m_center;
    NetworkConnectionMonitor m_networkConnections;
    QUuid m_historyToken;
    bool m_installed = false;
};

} // namespace mivo
