#include "platform/sim/simulated_spaces_controller.h"

#include <QVariantMap>

namespace mivo {

namespace {

// Element numbers: the Dock 0, the overview's group 1, then by display and position.
constexpr SpacesElement kGroup = 1;
constexpr SpacesElement kDisplays = 10;
constexpr SpacesElement kBars = 100;
constexpr SpacesElement kAdds = 200;
constexpr SpacesElement kLists = 300;
constexpr SpacesElement kButtons = 10000;
constexpr SpacesElement kButtonsPerDisplay = 1000;

} // namespace

SimulatedSpacesController::SimulatedSpacesController() {
    m_displays = {{QStringLiteral("Main"), 1, {{1, 0}, {2, 0}}}};
    m_focused = 1;
}

SpacesCallNames SimulatedSpacesController::callNames() const {
    return {.stateGroup = QStringLiteral("SkyLight Space state"),
            .stateAPI = QStringLiteral("SLSCopyManagedDisplaySpaces/SLSGetActiveSpace"),
            .exposeAPI = QStringLiteral("CoreDockSendNotification"),
            .exposeNotification = QStringLiteral("com.apple.expose.awake"),
            .showDesktopAPI = QStringLiteral("CoreDockSendNotification"),
            .showDesktopNotification = QStringLiteral("com.apple.showdesktop.awake"),
            .accessibilityRead = QStringLiteral("AXUIElementCopyAttributeValue"),
            .accessibilityAction = QStringLiteral("AXUIElementPerformAction"),
            .spaceMechanism = QStringLiteral("MissionControlAccessibility"),
            .toggleMechanism = QStringLiteral("CoreDockNotification"),
            .toggleAPI = QStringLiteral("CoreDockSendNotification"),
            .toggleRequest = QStringLiteral("com.apple.expose.awake"),
            .overviewStateAPI =
                m_stateReported ? QStringLiteral("AXUIElementCopyAttributeValue(mc)") : QString(),
            .toggleUnverifiedReason =
                QStringLiteral("CoreDock notification does not report the resulting Mission Control state"),
            .displayLookup = QStringLiteral("NSScreen.main/CGMainDisplayID"),
            .fallbackSource = QStringLiteral("CGEventSource"),
            .fallbackEvents = QStringLiteral("CGEvent"),
            .fallbackPost = QStringLiteral("CGEvent.post")};
}

SpacesStateRead SimulatedSpacesController::readSpaceState() {
    ++m_reads;
    applyPending();
    SpacesStateRead read{.connectionID = 1, .focusedSpaceID = m_focused, .managedDisplaySpaces = {}};
    if (m_failingReads > 0) {
        --m_failingReads;
        return read;
    }
    if (m_failReadsFrom > 0 && m_reads >= m_failReadsFrom) {
        return read;
    }
    if (m_raw) {
        read.managedDisplaySpaces = m_raw;
        return read;
    }
    QVariantList displays;
    for (const Display& display : std::as_const(m_displays)) {
        QVariantList spaces;
        for (const Space& space : display.spaces) {
            spaces.append(QVariantMap{{QStringLiteral("ManagedSpaceID"), QVariant::fromValue(space.id)},
                                      {QStringLiteral("type"), QVariant::fromValue(space.type)}});
        }
        displays.append(QVariantMap{{QStringLiteral("Display Identifier"), display.identifier},
                                    {QStringLiteral("Spaces"), spaces}});
    }
    read.managedDisplaySpaces = displays;
    return read;
}

std::optional<int> SimulatedSpacesController::sendExposeNotification() {
    if (!m_exposeResult) {
        return std::nullopt;
    }
    ++m_exposeRequests;
    if (*m_exposeResult == 0) {
        m_open = !m_open;
        m_lateReadsLeft = m_overviewLateBy;
    }
    return m_exposeResult;
}

QCoro::Task<std::optional<bool>> SimulatedSpacesController::readOverviewShown() {
    if (!m_stateReported) {
        co_return std::nullopt;
    }
    ++m_overviewStateReads;
    if (m_lateReadsLeft > 0) {
        --m_lateReadsLeft;
        co_return !m_open;
    }
    co_return m_open;
}

SpacesDockLookup SimulatedSpacesController::dockLookup() const {
    return {m_dock, QStringLiteral("NSRunningApplication.runningApplications"),
            QStringLiteral("com.apple.dock")};
}

SimulatedSpacesController::Node SimulatedSpacesController::node(SpacesElement element) const {
    const auto inRange = [&](SpacesElement base) {
        return element >= base && element < base + SpacesElement(m_displays.size());
    };
    if (element == kSpacesApplicationElement) {
        return {dock};
    }
    if (element == kGroup) {
        return {group};
    }
    if (inRange(kDisplays)) {
        return {display, int(element - kDisplays)};
    }
    if (inRange(kBars)) {
        return {bar, int(element - kBars)};
    }
    if (inRange(kAdds)) {
        return {add, int(element - kAdds)};
    }
    if (inRange(kLists)) {
        return {list, int(element - kLists)};
    }
    if (element >= kButtons) {
        const int displayIndex = int((element - kButtons) / kButtonsPerDisplay);
        const int index = int((element - kButtons) % kButtonsPerDisplay);
        if (displayIndex < m_displays.size() && index < m_displays[displayIndex].spaces.size()) {
            return {button, displayIndex, index};
        }
    }
    return {other};
}

SpacesChildrenRead SimulatedSpacesController::children(qint64 processIdentifier,
                                                       SpacesElement element) const {
    if (!m_dock || processIdentifier != *m_dock) {
        return {SpacesAccessibilityError::cannotComplete, std::nullopt};
    }
    const Node at = node(element);
    QList<SpacesElement> found;
    switch (at.kind) {
    case dock:
        if (m_dockChildrenError) {
            return {*m_dockChildrenError, std::nullopt};
        }
        if (m_open) {
            found.append(kGroup);
        }
        break;
    case group:
        for (qsizetype index = 0; index < m_displays.size(); ++index) {
            found.append(kDisplays + SpacesElement(index));
        }
        break;
    case display:
        if (m_spacesBarHidden) {
            break;
        }
        if (m_spacesBarLateBy > 0) {
            --m_spacesBarLateBy;
            break;
        }
        found.append(kBars + SpacesElement(at.display));
        break;
    case bar:
        found = {kAdds + SpacesElement(at.display), kLists + SpacesElement(at.display)};
        break;
    case list:
        for (qsizetype index = 0; index < m_displays[at.display].spaces.size(); ++index) {
            found.append(kButtons + SpacesElement(at.display) * kButtonsPerDisplay + SpacesElement(index));
        }
        break;
    case add:
    case button:
    case other:
        break;
    }
    return {SpacesAccessibilityError::success, found};
}

SpacesAttributeRead SimulatedSpacesController::attribute(qint64, SpacesElement element,
                                                         const QString& name) const {
    const Node at = node(element);
    if (name == QLatin1String("AXDisplayID")) {
        if (at.kind == display && m_displays[at.display].displayID) {
            return {SpacesAccessibilityError::success,
                    QVariant::fromValue(*m_displays[at.display].displayID)};
        }
        return {SpacesAccessibilityError::noValue, {}};
    }
    static const QHash<int, QString> identifiers{{group, QStringLiteral("mc")},
                                                 {display, QStringLiteral("mc.display")},
                                                 {bar, QStringLiteral("mc.spaces")},
                                                 {add, QStringLiteral("mc.spaces.add")},
                                                 {list, QStringLiteral("mc.spaces.list")}};
    const auto identifier = identifiers.constFind(at.kind);
    if (identifier == identifiers.constEnd()) {
        return {SpacesAccessibilityError::noValue, {}};
    }
    return {SpacesAccessibilityError::success, *identifier};
}

int SimulatedSpacesController::performAction(qint64, SpacesElement element, const QString& action) {
    const Node at = node(element);
    if (at.kind != add && at.kind != button) {
        return SpacesAccessibilityError::actionUnsupported;
    }
    m_actions.append({action,
                      at.kind == add ? QStringLiteral("mc.spaces.add") : QStringLiteral("mc.spaces.list"),
                      at.kind == button ? std::optional<int>(at.index) : std::nullopt});
    if (m_actionResult != 0) {
        return m_actionResult;
    }
    std::function<void()> effect;
    if (at.kind == add && action == QLatin1String("AXPress")) {
        const int displayIndex = at.display;
        const quint64 id = m_nextSpaceID++;
        effect = [this, displayIndex, id] {
            m_displays[displayIndex].spaces.append({id, 0});
        };
    } else if (at.kind == button && action == QLatin1String("AXPress")) {
        const quint64 id = m_displays[at.display].spaces[at.index].id;
        effect = [this, id] {
            m_focused = id;
        };
    } else if (at.kind == button && action == QLatin1String("AXRemoveDesktop")) {
        const quint64 id = m_displays[at.display].spaces[at.index].id;
        const int displayIndex = at.display;
        effect = [this, displayIndex, id] {
            m_displays[displayIndex].spaces.removeIf([id](const Space& space) { return space.id == id; });
        };
    } else {
        return SpacesAccessibilityError::actionUnsupported;
    }
    if (m_onAction) {
        m_onAction();
    }
    if (m_effectDelay == 0) {
        effect();
    } else {
        m_pending.append({m_effectDelay, std::move(effect)});
    }
    return SpacesAccessibilityError::success;
}

void SimulatedSpacesController::applyPending() {
    for (qsizetype index = 0; index < m_pending.size();) {
        if (m_pending[index].first <= 0) {
            const auto effect = std::move(m_pending[index].second);
            m_pending.removeAt(index);
            effect();
        } else {
            --m_pending[index].first;
            ++index;
        }
    }
}

std::optional<int> SimulatedSpacesController::sendShowDesktopNotification() {
    if (!m_showDesktopResult) {
        return std::nullopt;
    }
    ++m_showDesktopRequests;
    return m_showDesktopResult;
}

SpacesFallbackKey SimulatedSpacesController::postShowDesktopFallbackKey() {
    if (m_fallback == SpacesFallbackKey::posted) {
        m_fallbackKeys += 2;
    }
    return m_fallback;
}

} // namespace mivo
