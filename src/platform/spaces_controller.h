#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

/// One element of the overview's accessibility tree; `kSpacesApplicationElement` is the
/// overview owner's application element, where every walk starts.
using SpacesElement = quint64;
inline constexpr SpacesElement kSpacesApplicationElement = 0;

/// Accessibility error codes the overview's tree answers with.
namespace SpacesAccessibilityError {
inline constexpr int success = 0;
inline constexpr int actionUnsupported = -25206;
inline constexpr int noValue = -25212;
inline constexpr int cannotComplete = -25204;
} // namespace SpacesAccessibilityError

/// An attribute read: `error` 0 and the value, or the error and no value.
struct SpacesAttributeRead {
    int error = SpacesAccessibilityError::success;
    QVariant value;
};

/// A children read: `error` 0 and the children, or the error and none.
struct SpacesChildrenRead {
    int error = SpacesAccessibilityError::success;
    std::optional<QList<SpacesElement>> children;
};

/// The untyped answer of the Space state functions, parsed and judged by the callers: the
/// managed displays as a list of maps ("Display Identifier", "Spaces": a list of maps with
/// "ManagedSpaceID" and "type"), none when the read failed, and the focused Space.
struct SpacesStateRead {
    qint64 connectionID = 0;
    quint64 focusedSpaceID = 0;
    std::optional<QVariantList> managedDisplaySpaces;
};

/// Who owns the overview (the "Dock"): its process, the call that found it and its name.
struct SpacesDockLookup {
    std::optional<qint64> processIdentifier;
    QString api;
    QString name;
};

/// How the show-desktop key fallback went.
enum class SpacesFallbackKey { sourceUnavailable, eventsUnavailable, posted };

/// The names the records give to this backend's calls.
struct SpacesCallNames {
    /// The state functions as a group, and the state read.
    QString stateGroup;
    QString stateAPI;
    /// The request that opens or closes the overview, and its notification.
    QString exposeAPI;
    QString exposeNotification;
    /// The show-desktop request and its notification.
    QString showDesktopAPI;
    QString showDesktopNotification;
    /// The accessibility attribute read and action.
    QString accessibilityRead;
    QString accessibilityAction;
    /// How Space operations reach the system, and the overview toggle.
    QString spaceMechanism;
    QString toggleMechanism;
    /// The overview toggle's request and what it asks; where the overview's state is read
    /// (empty: the system does not tell), or else why the toggle is not verified.
    QString toggleAPI;
    QString toggleRequest;
    QString overviewStateAPI;
    QString toggleUnverifiedReason;
    /// The display-ID lookup.
    QString displayLookup;
    /// The key fallback of show desktop: its event source, events and post.
    QString fallbackSource;
    QString fallbackEvents;
    QString fallbackPost;
};

/// One request to show or hide the overview.
struct SpacesOverviewRequest {
    /// Whether the request was made; its result code (0: accepted) and its description.
    bool called = false;
    std::optional<int> code;
    std::optional<QString> description;
};

/// The desktops ("Spaces") of the session and the overview of all windows and desktops
/// (Mission Control), as a layer the Space operations drive: the state functions, the overview
/// request, its owner's process and its accessibility tree, and the show-desktop request. It
/// reports and requests; parsing, the walk, waits and judging belong to the callers. Every call
/// answers at once from state kept current in the background. Main thread.
class SpacesController {
public:
    virtual ~SpacesController() = default;

    /// Whether the system has an overview of windows and desktops (Mission Control) that a
    /// program can show and hide. It may change while the program runs (a desktop shell that
    /// starts or ends); any thread.
    virtual bool canToggleMissionControl() const = 0;
    /// Calls `handler` on the main thread whenever `canToggleMissionControl` changed; one
    /// handler, replacing an earlier one. A backend whose answer never changes never calls it.
    virtual void setMissionControlChangedHandler(std::function<void()> handler) { (void)handler; }

    /// Asks the overview to show when hidden and to hide when shown, once (`toggleAPI`); by
    /// default the overview request `sendExposeNotification`. Never throws.
    virtual QCoro::Task<SpacesOverviewRequest> toggleOverview();
    /// Whether the overview shows, where the system tells (`overviewStateAPI` is named); none
    /// when it cannot be read. Never throws.
    virtual QCoro::Task<std::optional<bool>> readOverviewShown();

    virtual SpacesCallNames callNames() const = 0;
    /// A stable text for a request's result code.
    virtual QString describeResult(int code) const;

    /// The names of the Space state functions that are missing, in call order; empty when the
    /// state can be read.
    virtual QStringList missingStateFunctions() const = 0;
    /// Reads the Space state; only while no state function is missing.
    virtual SpacesStateRead readSpaceState() = 0;

    /// Asks the overview to open when closed and to close when open; the result code, none
    /// when the request is unavailable.
    virtual std::optional<int> sendExposeNotification() = 0;
    /// The overview's owner.
    virtual SpacesDockLookup dockLookup() const = 0;

    /// The overview's accessibility tree of the owner `processIdentifier`.
    virtual SpacesChildrenRead children(qint64 processIdentifier, SpacesElement element) const = 0;
    /// "AXIdentifier" (a text) or "AXDisplayID" (a number).
    virtual SpacesAttributeRead attribute(qint64 processIdentifier, SpacesElement element,
                                          const QString& name) const = 0;
    /// "AXPress" or "AXRemoveDesktop"; the accessibility result.
    virtual int performAction(qint64 processIdentifier, SpacesElement element, const QString& action) = 0;

    /// Asks to show the desktop, or to restore the windows when it shows; the result code, none
    /// when the request is unavailable.
    virtual std::optional<int> sendShowDesktopNotification() = 0;
    /// The key that asks the same when the request fails.
    virtual SpacesFallbackKey postShowDesktopFallbackKey() = 0;
};

} // namespace mivo
