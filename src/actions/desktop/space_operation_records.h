#pragma once

#include "actions/desktop/space_state.h"

namespace mivo {

/// The three Space operations, by their logged names.
enum class SpaceActionOperation { create, remove, switchTo };

/// "createSpace", "removeSpace", "switchSpace".
QString spaceActionOperationName(SpaceActionOperation operation);
std::optional<SpaceActionOperation> spaceActionOperationFromName(const QString& name);

/// The texts a Space operation's records hold for the backend's calls.
struct SpaceRecordNames {
    QString mechanism;
    QString stateAPI;
};

/// The initial log details of an operation.
RuleLoggerDetails makeSpaceOperationLogDetails(const SpaceRecordNames& names, SpaceActionOperation operation,
                                               std::optional<qint64> desktopNumber);

/// The target record; the optional members only when given.
struct SpaceTarget {
    bool resolved = false;
    QString displayIdentifier;
    qint64 desktopCount = 0;
    quint64 focusedSpaceID = 0;
    std::optional<quint32> displayID;
    std::optional<qint64> desktopNumber;
    std::optional<quint64> spaceID;
    std::optional<qint64> managedSpaceIndex;
};
RuleLoggerLoggedValue spaceTargetDetails(const SpaceTarget& target);

/// What the operation expects to see afterwards.
RuleLoggerLoggedValue expectedSpaceState(SpaceActionOperation operation, const SpaceSystemSnapshot& before,
                                         const QString& displayIdentifier,
                                         std::optional<quint64> targetSpaceID);

/// The verification record of a judgement.
RuleLoggerLoggedValue spaceVerificationDetails(const SpaceRecordNames& names, const QString& status,
                                               qint64 attempts, qint64 timeoutMs,
                                               const RuleLoggerLoggedValue& expected,
                                               const SpaceSystemSnapshot& before,
                                               const std::optional<SpaceSystemSnapshot>& after,
                                               const QString& displayIdentifier);

/// Whether `after` shows the operation's change against the operation's first snapshot.
bool isSpaceOperationConfirmed(SpaceActionOperation operation, const SpaceSystemSnapshot& before,
                               const SpaceSystemSnapshot& after, const QString& displayIdentifier,
                               std::optional<quint64> targetSpaceID);

} // namespace mivo
