#pragma once

#include "platform/spaces_controller.h"

#include <QHash>
#include <functional>

namespace mivo {

/// Desktops and an overview as a test sets them up: displays with Spaces of several types, an
/// overview that opens and closes, a Dock whose tree mirrors the displays while the overview
/// shows, missing functions, failing reads, rejected actions and effects that show late.
class SimulatedSpacesController final : public SpacesController {
public:
    struct Space {
        quint64 id = 0;
        qint64 type = 0;
    };
    struct Display {
        QString identifier;
        /// What the display's group answers for "AXDisplayID"; none: no value.
        std::optional<quint32> displayID;
        QList<Space> spaces;
    };
    /// An action the Dock received.
    struct PerformedAction {
        QString action;
        QString targetIdentifier;
        /// The button's position in its list, for Space buttons.
        std::optional<int> index;
    };

    SimulatedSpacesController();

    bool canToggleMissionControl() const override { return m_missionControlSupported; }
    SpacesCallNames callNames() const override;
    QStringList missingStateFunctions() const override { return m_missing; }
    SpacesStateRead readSpaceState() override;
    std::optional<int> sendExposeNotification() override;
    /// The open state, while it is reported (`setOverviewStateReported`).
    QCoro::Task<std::optional<bool>> readOverviewShown() override;
    SpacesDockLookup dockLookup() const override;
    SpacesChildrenRead children(qint64 processIdentifier, SpacesElement element) const override;
    SpacesAttributeRead attribute(qint64 processIdentifier, SpacesElement element,
                                  const QString& name) const override;
    int performAction(qint64 processIdentifier, SpacesElement element, const QString& action) override;
    std::optional<int> sendShowDesktopNotification() override;
    SpacesFallbackKey postShowDesktopFallbackKey() override;

    // Set-up.
    /// Tells the handler when the answer changes.
    void setMissionControlSupported(bool supported) {
        const bool changed = supported != m_missionControlSupported;
        m_missionControlSupported = supported;
        if (changed && m_missionControlChanged) {
            m_missionControlChanged();
        }
    }
    void setMissionControlChangedHandler(std::function<void()> handler) override {
        m_missionControlChanged = std::move(handler);
    }
    void setDisplays(QList<Display> displays) { m_displays = std::move(displays); }
    void setFocusedSpace(quint64 id) { m_focused = id; }
    /// The state functions' answer is this list instead of the displays.
    void setRawDisplays(std::optional<QVariantList> raw) { m_raw = std::move(raw); }
    void setMissingStateFunctions(QStringList names) { m_missing = std::move(names); }
    /// The next `count` reads answer with no list.
    void failNextReads(int count) { m_failingReads = count; }
    /// Every read answers with no list from the `index`-th read on (counted from 1).
    void failReadsFrom(int index) { m_failReadsFrom = index; }
    void setMissionControlOpen(bool open) { m_open = open; }
    /// Whether the overview's state can be read (`callNames().overviewStateAPI`); after a toggle
    /// the first `lateBy` reads still report the state before it.
    void setOverviewStateReported(bool reported, int lateBy = 0) {
        m_stateReported = reported;
        m_overviewLateBy = lateBy;
    }
    int overviewStateReads() const { return m_overviewStateReads; }
    /// The overview request: none when unavailable, else its result (0 toggles the overview).
    void setExposeResult(std::optional<int> result) { m_exposeResult = result; }
    void setDockProcess(std::optional<qint64> processIdentifier) { m_dock = processIdentifier; }
    /// The Dock's children cannot be read: the error of every read.
    void setDockChildrenError(std::optional<int> error) { m_dockChildrenError = error; }
    /// The overview shows no Spaces bar.
    void setSpacesBarHidden(bool hidden) { m_spacesBarHidden = hidden; }
    /// The Spaces bar appears only after this many attempts to find it.
    void setSpacesBarLateBy(int lookups) { m_spacesBarLateBy = lookups; }
    /// Every action answers `code`; a non-zero code has no effect.
    void setActionResult(int code) { m_actionResult = code; }
    /// An accepted action shows in the state after this many more reads.
    void setEffectDelay(int reads) { m_effectDelay = reads; }
    /// Runs while an accepted action takes effect, before the state changes.
    void setOnAction(std::function<void()> hook) { m_onAction = std::move(hook); }
    void setShowDesktopResult(std::optional<int> result) { m_showDesktopResult = result; }
    void setFallbackKey(SpacesFallbackKey result) { m_fallback = result; }

    // What happened.
    const QList<Display>& displays() const { return m_displays; }
    quint64 focusedSpace() const { return m_focused; }
    bool isMissionControlOpen() const { return m_open; }
    int exposeRequests() const { return m_exposeRequests; }
    int stateReads() const { return m_reads; }
    const QList<PerformedAction>& actions() const { return m_actions; }
    int showDesktopRequests() const { return m_showDesktopRequests; }
    int fallbackKeys() const { return m_fallbackKeys; }

private:
    enum Kind { dock, group, display, bar, add, list, button, other };
    struct Node {
        Kind kind = other;
        int display = -1;
        int index = -1;
    };
    Node node(SpacesElement element) const;
    void applyPending();

    bool m_missionControlSupported = true;
    std::function<void()> m_missionControlChanged;
    bool m_stateReported = false;
    int m_overviewLateBy = 0;
    int m_lateReadsLeft = 0;
    int m_overviewStateReads = 0;
    QList<Display> m_displays;
    quint64 m_focused = 0;
    std::optional<QVariantList> m_raw;
    QStringList m_missing;
    int m_failingReads = 0;
    int m_failReadsFrom = 0;
    bool m_open = false;
    std::optional<int> m_exposeResult = 0;
    std::optional<qint64> m_dock = 500;
    std::optional<int> m_dockChildrenError;
    bool m_spacesBarHidden = false;
    mutable int m_spacesBarLateBy = 0;
    int m_actionResult = 0;
    int m_effectDelay = 0;
    std::function<void()> m_onAction;
    std::optional<int> m_showDesktopResult = 0;
    SpacesFallbackKey m_fallback = SpacesFallbackKey::posted;

    int m_exposeRequests = 0;
    int m_reads = 0;
    QList<PerformedAction> m_actions;
    QList<std::pair<int, std::function<void()>>> m_pending;
    int m_showDesktopRequests = 0;
    int m_fallbackKeys = 0;
    quint64 m_nextSpaceID = 1000;
};

} // namespace mivo
