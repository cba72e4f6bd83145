#pragma once

#include "engine/records/rule_logger_logged_value.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace mivo {

class Screens;
class SpacesController;

/// Why a Space operation failed.
enum class SpaceActionFailure {
    stateAPIUnavailable,
    stateReadFailed,
    activeDisplayUnavailable,
    targetUnavailable,
    targetChanged,
    resourceBusy,
    onlyDesktop,
    activeDesktop,
    dockUnavailable,
    missionControlStateUnavailable,
    missionControlRequestFailed,
    accessibilityTargetUnavailable,
    accessibilityRequestFailed,
    verificationUnavailable,
    verificationTimedOut,
};

/// One Space: type 0 is a desktop; any other type (a full-screen Space) is not.
struct SpaceSnapshot {
    quint64 id = 0;
    qint64 type = 0;
    friend bool operator==(const SpaceSnapshot&, const SpaceSnapshot&) = default;
};

/// One display and its Spaces in the system's order (never empty).
struct SpaceDisplaySnapshot {
    QString identifier;
    QList<SpaceSnapshot> spaces;

    /// The IDs of the desktops (type 0), in order.
    QList<quint64> desktopSpaceIDs() const;
    friend bool operator==(const SpaceDisplaySnapshot&, const SpaceDisplaySnapshot&) = default;
};

/// The Spaces of every display and the focused one, which occurs exactly once.
struct SpaceSystemSnapshot {
    quint64 focusedSpaceID = 0;
    QList<SpaceDisplaySnapshot> displays;

    const SpaceDisplaySnapshot* display(quint64 containingSpaceID) const;
    const SpaceDisplaySnapshot* display(const QString& withIdentifier) const;
};

/// One state read: the snapshot when it succeeded, whether the state functions were called,
/// the failure and the read's logged form.
struct SpaceStateRead {
    std::optional<SpaceSystemSnapshot> snapshot;
    bool apiCalled = false;
    std::optional<SpaceActionFailure> failure;
    RuleLoggerLoggedValue loggedState;
};

/// The parsed displays (none on a failure), the list's element count and the failure reason.
struct ParsedManagedDisplays {
    std::optional<QList<SpaceDisplaySnapshot>> displays;
    qint64 count = 0;
    std::optional<QString> failure;
};

/// Strict parsing of the state functions' list: the first malformed, missing or repeated
/// member ends it with its reason ("display_0_space_1_invalid").
ParsedManagedDisplays parseManagedDisplaySpaces(const QVariantList& displays);
/// A Space ID: a number (not a Boolean) above 0 that an unsigned 64-bit integer holds exactly.
std::optional<quint64> parseSpaceID(const QVariant& value);

/// Reads and checks the Space state through `spaces`.
SpaceStateRead readSpaceState(SpacesController& spaces);

/// The display ID of a managed display: for "Main" the primary monitor's, else the monitor of
/// that name (ignoring case); with the logged lookup.
struct DisplayIDLookup {
    std::optional<quint32> displayID;
    RuleLoggerLoggedValue logged;
};
DisplayIDLookup resolveDisplayID(const SpacesController& spaces, const Screens& screens,
                                 const QString& identifier);

/// The logged summary of a state for one display.
RuleLoggerLoggedValue spaceStateSummary(quint64 focusedSpaceID, const QList<SpaceDisplaySnapshot>& displays,
                                        const std::optional<QString>& identifier);
/// The verification record of an operation that made no request.
RuleLoggerLoggedValue unperformedVerificationDetails(const QString& stateAPI, const QString& status,
                                                     quint64 focusedSpaceID,
                                                     const QList<SpaceDisplaySnapshot>& displays,
                                                     const std::optional<QString>& identifier);

} // namespace mivo
