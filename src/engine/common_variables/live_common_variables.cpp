#include "engine/common_variables/live_common_variables.h"

namespace mivo {

LiveCommonVariables::LiveCommonVariables(const Platform& platform, QString localeName, QObject* parent)
    : QObject(parent)
    , m_applications(*platform.workspace)
    , m_focusedWindow(platform.windows, platform.workspace, m_applications, m_history, platform.permissions)
    , m_clipboard(platform.clipboard)
    , m_battery(platform.power)
    , m_source(platform, std::move(localeName), &m_history, &m_clipboard)
    , m_changeSources(platform, m_applications, m_focusedWindow, m_battery, m_clipboard)
    , m_center(*platform.clock, m_changeSources)
    , m_networkConnections(platform.network, *platform.clock) {
    // The history is written only while the focus is followed.
    m_historyToken = m_focusedWindow.subscribe({FocusedWindowMonitor::EventType::focusChanged},
                                               [](const FocusedWindowMonitor::Event&) {});
}

LiveCommonVariables::~LiveCommonVariables() {
    if (m_installed) {
        RuleCommonVariableResolver::setLiveValueProvider({});
    }
    m_focusedWindow.unsubscribe(m_historyToken);
}

void LiveCommonVariables::installLiveValueProvider() {
    RuleCommonVariableResolver::setLiveValueProvider(m_source.asValueProvider());
    m_installed = true;
}

RuleCommonVariableResolver LiveCommonVariables::resolver(std::optional<RuleComponentCatalog> catalog) const {
    RuleCommonVariableResolver resolver;
    resolver.valueProvider = m_source.asValueProvider();
    resolver.catalog = std::move(catalog);
    return resolver;
}

} // namespace mivo
