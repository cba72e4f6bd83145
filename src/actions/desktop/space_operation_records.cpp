#include "actions/desktop/space_operation_records.h"

#include <QSet>

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;

QString decimal(quint64 value) { return QString::number(value); }

} // namespace

QString spaceActionOperationName(SpaceActionOperation operation) {
    switch (operation) {
    case SpaceActionOperation::create:
        return QStringLiteral("createSpace");
    case SpaceActionOperation::remove:
        return QStringLiteral("removeSpace");
    case SpaceActionOperation::switchTo:
        break;
    }
    return QStringLiteral("switchSpace");
}

std::optional<SpaceActionOperation> spaceActionOperationFromName(const QString& name) {
    for (const SpaceActionOperation operation :
         {SpaceActionOperation::create, SpaceActionOperation::remove, SpaceActionOperation::switchTo}) {
        if (spaceActionOperationName(operation) == name) {
            return operation;
        }
    }
    return std::nullopt;
}

RuleLoggerDetails makeSpaceOperationLogDetails(const SpaceRecordNames& names, SpaceActionOperation operation,
                                               std::optional<qint64> desktopNumber) {
    V::Object request{{QStringLiteral("scope"), V::string(QStringLiteral("activeDisplay"))}};
    if (desktopNumber) {
        request.emplace(QStringLiteral("desktopNumber"), V::integer(*desktopNumber));
    }
    if (operation == SpaceActionOperation::create) {
        request.emplace(QStringLiteral("position"), V::string(QStringLiteral("end")));
        request.emplace(QStringLiteral("switchAfterCreation"), V::boolean(false));
    } else if (operation == SpaceActionOperation::remove) {
        request.emplace(QStringLiteral("windowHandling"), V::string(QStringLiteral("managedBySystem")));
    }
    return {{QStringLiteral("operation"), V::string(spaceActionOperationName(operation))},
            {QStringLiteral("mechanism"), V::string(names.mechanism)},
            {QStringLiteral("request"), V::object(std::move(request))},
            {QStringLiteral("target"),
             V::object({{QStringLiteral("scope"), V::string(QStringLiteral("activeDisplay"))},
                        {QStringLiteral("resolved"), V::boolean(false)}})},
            {QStringLiteral("apiCalled"), V::boolean(false)},
            {QStringLiteral("apiReturned"), V::string(QStringLiteral("not_called"))},
            {QStringLiteral("verification"),
             V::object({{QStringLiteral("status"), V::string(QStringLiteral("not_performed"))},
                        {QStringLiteral("stateAPI"), V::string(names.stateAPI)}})}};
}

RuleLoggerLoggedValue spaceTargetDetails(const SpaceTarget& target) {
    V::Object record{{QStringLiteral("scope"), V::string(QStringLiteral("activeDisplay"))},
                     {QStringLiteral("resolved"), V::boolean(target.resolved)},
                     {QStringLiteral("displayIdentifier"), V::string(target.displayIdentifier)},
                     {QStringLiteral("desktopCount"), V::integer(target.desktopCount)},
                     {QStringLiteral("focusedSpaceID"), V::string(decimal(target.focusedSpaceID))}};
    if (target.displayID) {
        record.emplace(QStringLiteral("displayID"), V::string(decimal(*target.displayID)));
    }
    if (target.desktopNumber) {
        record.emplace(QStringLiteral("desktopNumber"), V::integer(*target.desktopNumber));
    }
    if (target.spaceID) {
        record.emplace(QStringLiteral("spaceID"), V::string(decimal(*target.spaceID)));
    }
    if (target.managedSpaceIndex) {
        record.emplace(QStringLiteral("managedSpaceIndex"), V::integer(*target.managedSpaceIndex));
    }
    return V::object(std::move(record));
}

RuleLoggerLoggedValue expectedSpaceState(SpaceActionOperation operation, const SpaceSystemSnapshot& before,
                                         const QString& displayIdentifier,
                                         std::optional<quint64> targetSpaceID) {
    V::Object record{{QStringLiteral("operation"), V::string(spaceActionOperationName(operation))}};
    const SpaceDisplaySnapshot* display = before.display(displayIdentifier);
    if (display != nullptr) {
        const qint64 count = display->desktopSpaceIDs().size();
        switch (operation) {
        case SpaceActionOperation::create:
            record.emplace(QStringLiteral("desktopCount"), V::integer(count + 1));
            break;
        case SpaceActionOperation::remove:
            record.emplace(QStringLiteral("desktopCount"), V::integer(count - 1));
            if (targetSpaceID) {
                record.emplace(QStringLiteral("removedSpaceID"), V::string(decimal(*targetSpaceID)));
            }
            break;
        case SpaceActionOperation::switchTo:
            if (targetSpaceID) {
                record.emplace(QStringLiteral("focusedSpaceID"), V::string(decimal(*targetSpaceID)));
            }
            break;
        }
    }
    return V::object(std::move(record));
}

RuleLoggerLoggedValue spaceVerificationDetails(const SpaceRecordNames& names, const QString& status,
                                               qint64 attempts, qint64 timeoutMs,
                                               const RuleLoggerLoggedValue& expected,
                                               const SpaceSystemSnapshot& before,
                                               const std::optional<SpaceSystemSnapshot>& after,
                                               const QString& displayIdentifier) {
    return V::object(
        {{QStringLiteral("status"), V::string(status)},
         {QStringLiteral("stateAPI"), V::string(names.stateAPI)},
         {QStringLiteral("attempts"), V::integer(attempts)},
         {QStringLiteral("timeoutMs"), V::integer(timeoutMs)},
         {QStringLiteral("expected"), expected},
         {QStringLiteral("before"),
          spaceStateSummary(before.focusedSpaceID, before.displays, displayIdentifier)},
         {QStringLiteral("after"),
          after ? spaceStateSummary(after->focusedSpaceID, after->displays, displayIdentifier) : V::null()}});
}

bool isSpaceOperationConfirmed(SpaceActionOperation operation, const SpaceSystemSnapshot& before,
                               const SpaceSystemSnapshot& after, const QString& displayIdentifier,
                               std::optional<quint64> targetSpaceID) {
    const SpaceDisplaySnapshot* first = before.display(displayIdentifier);
    const SpaceDisplaySnapshot* second = after.display(displayIdentifier);
    if (first == nullptr || second == nullptr) {
        return false;
    }
    const QList<quint64> d0 = first->desktopSpaceIDs();
    const QList<quint64> d1 = second->desktopSpaceIDs();
    switch (operation) {
    case SpaceActionOperation::create:
        return d1.size() == d0.size() + 1 && d1.first(d0.size()) == d0 && !d0.contains(d1.last());
    case SpaceActionOperation::remove: {
        if (!targetSpaceID || !d0.contains(*targetSpaceID) || d1.size() != d0.size() - 1) {
            return false;
        }
        QSet<quint64> remaining(d0.begin(), d0.end());
        remaining.remove(*targetSpaceID);
        return QSet<quint64>(d1.begin(), d1.end()) == remaining;
    }
    case SpaceActionOperation::switchTo:
        break;
    }
    return targetSpaceID && d0.contains(*targetSpaceID) && d1.contains(*targetSpaceID) &&
           after.focusedSpaceID == *targetSpaceID;
}

} // namespace mivo
