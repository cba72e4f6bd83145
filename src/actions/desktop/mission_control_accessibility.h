#pragma once

#include "actions/desktop/space_operation_records.h"
#include "platform/spaces_controller.h"

namespace mivo {

/// The result of one overview request: whether it could be made, and its result.
struct SpaceNotificationResult {
    bool available = false;
    std::optional<qint64> code;
    std::optional<QString> description;

    static SpaceNotificationResult send(SpacesController& spaces);
    /// As the overview request's (`exposeAPI`, `exposeNotification`).
    RuleLoggerLoggedValue logDetails(const SpacesCallNames& names) const;
    RuleLoggerLoggedValue logDetails(const QString& api, const QString& notification) const;
};

/// Whether the overview shows, and whether that could be told.
struct SpaceAXOpenState {
    bool isOpen = false;
    bool readSucceeded = false;
    QString stage;
    std::optional<qint64> errorCode;

    RuleLoggerLoggedValue logDetails(const SpacesCallNames& names) const;
};

/// One attempt to reach and act on a control of the overview's Spaces bar.
struct SpaceAXActionAttempt {
    bool actionCalled = false;
    QString action;
    QString targetIdentifier = QStringLiteral("unresolved");
    std::optional<qint64> targetIndex;
    QString stage;
    qint64 attempts = 0;
    std::optional<qint64> errorCode;

    RuleLoggerLoggedValue logDetails(const SpacesCallNames& names) const;
};

/// A found element, or none with the error the search recorded.
struct SpaceAXSearch {
    std::optional<SpacesElement> element;
    std::optional<qint64> errorCode;
};

/// The first of `elements` whose "AXIdentifier" is `identifier`; "no value" answers are not
/// errors here.
SpaceAXSearch childElement(const SpacesController& spaces, qint64 dock, const QString& identifier,
                           const QList<SpacesElement>& elements);
/// The first "mc.display" of `elements` whose "AXDisplayID" is `displayID`; every failed read
/// is recorded, "no value" included.
SpaceAXSearch displayElement(const SpacesController& spaces, qint64 dock, quint32 displayID,
                             const QList<SpacesElement>& elements);

SpaceAXOpenState readMissionControlOpenState(const SpacesController& spaces, qint64 dock);

/// One walk down to the control of `operation` and its action; `targetIndex` is the target's
/// position among the display's Spaces (remove and switch).
SpaceAXActionAttempt performSpaceAXAction(SpacesController& spaces, SpaceActionOperation operation,
                                          qint64 dock, quint32 displayID, std::optional<qint64> targetIndex,
                                          qint64 attempt);

/// The record of an attempt never made.
RuleLoggerLoggedValue notCalledSpaceActionDetails(const SpacesCallNames& names,
                                                  SpaceActionOperation operation);

/// Closes the overview when this operation opened it and it still shows, records what it saw
/// and sent in `returned`, and clears `openedByOperation`.
void closeMissionControlIfOpened(SpacesController& spaces, qint64 dock, bool& openedByOperation,
                                 RuleLoggerDetails& returned);

} // namespace mivo
