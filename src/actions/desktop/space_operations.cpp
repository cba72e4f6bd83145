#include "actions/desktop/space_operations.h"

#include "platform/rule_coded_error.h"

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;
using Failure = SpaceActionFailure;

V executionGateBusy() {
    return V::object({{QStringLiteral("resource"), V::string(QStringLiteral("MissionControl"))},
                      {QStringLiteral("acquired"), V::boolean(false)},
                      {QStringLiteral("returned"), V::string(QStringLiteral("busy"))}});
}

/// A desktop: its position among all of the display's Spaces and its ID.
struct Desktop {
    qint64 index = 0;
    quint64 id = 0;
};

} // namespace

SpaceOperations::SpaceOperations(SpacesController& spaces, const Screens& screens, Clock& clock)
    : m_spaces(spaces)
    , m_screens(screens)
    , m_clock(clock) {}

SpaceRecordNames SpaceOperations::recordNames() const {
    const SpacesCallNames names = m_spaces.callNames();
    return {names.spaceMechanism, names.stateAPI};
}

QCoro::Task<SpaceActionOperationObservation>
SpaceOperations::performSpaceAction(SpaceActionOperation operation, std::optional<qint64> desktopNumber,
                                    CancellationToken cancellation) {
    if (!m_gate.tryAcquire()) {
        const SpaceRecordNames names = recordNames();
        RuleLoggerDetails details = makeSpaceOperationLogDetails(names, operation, desktopNumber);
        details[QStringLiteral("apiReturned")] = V::object(
            {{QStringLiteral("executionGate"), executionGateBusy()},
             {QStringLiteral("spaceAction"), notCalledSpaceActionDetails(m_spaces.callNames(), operation)}});
        details[QStringLiteral("verification")] =
            V::object({{QStringLiteral("status"), V::string(QStringLiteral("not_performed"))},
                       {QStringLiteral("reason"), V::string(QStringLiteral("resource_busy"))},
                       {QStringLiteral("stateAPI"), V::string(names.stateAPI)}});
        co_return SpaceActionOperationObservation{SpaceActionOutcome::failedWith(Failure::resourceBusy),
                                                  std::move(details)};
    }
    std::exception_ptr error;
    SpaceActionOperationObservation observation;
    try {
        observation = co_await runSpaceOperation(operation, desktopNumber, cancellation);
    } catch (...) {
        error = std::current_exception();
    }
    m_gate.release();
    if (error) {
        std::rethrow_exception(error);
    }
    co_return observation;
}

QCoro::Task<SpaceActionOperationObservation>
SpaceOperations::runSpaceOperation(SpaceActionOperation operation, std::optional<qint64> desktopNumber,
                                   CancellationToken cancellation) {
    cancellation.throwIfCancelled();
    const SpacesCallNames names = m_spaces.callNames();
    const SpaceRecordNames recordTexts = recordNames();
    RuleLoggerDetails logDetails = makeSpaceOperationLogDetails(recordTexts, operation, desktopNumber);
    RuleLoggerDetails returned{
        {QStringLiteral("spaceAction"), notCalledSpaceActionDetails(names, operation)}};
    const auto finish = [&](SpaceActionOutcome outcome) {
        logDetails[QStringLiteral("apiReturned")] = V::object(returned);
        return SpaceActionOperationObservation{outcome, logDetails};
    };
    const auto failed = [&](Failure failure) {
        return finish(SpaceActionOutcome::failedWith(failure));
    };

    // The state before, and the active display.
    const SpaceStateRead first = readSpaceState(m_spaces);
    returned[QStringLiteral("stateBefore")] = first.loggedState;
    logDetails[QStringLiteral("apiCalled")] = V::boolean(first.apiCalled);
    if (!first.snapshot) {
        co_return failed(first.failure.value_or(Failure::stateReadFailed));
    }
    const SpaceSystemSnapshot before = *first.snapshot;
    const SpaceDisplaySnapshot active = *before.display(before.focusedSpaceID);
    const QString identifier = active.identifier;
    const auto unperformed = [&](const char* status) {
        logDetails[QStringLiteral("verification")] =
            unperformedVerificationDetails(recordTexts.stateAPI, QString::fromLatin1(status),
                                           before.focusedSpaceID, before.displays, identifier);
    };
    const DisplayIDLookup lookup = resolveDisplayID(m_spaces, m_screens, identifier);
    returned[QStringLiteral("displayLookup")] = lookup.logged;

    QList<Desktop> desktops;
    for (qsizetype index = 0; index < active.spaces.size(); ++index) {
        if (active.spaces[index].type == 0) {
            desktops.append({index, active.spaces[index].id});
        }
    }
    SpaceTarget target;
    target.displayIdentifier = identifier;
    target.desktopCount = desktops.size();
    target.focusedSpaceID = before.focusedSpaceID;
    if (!lookup.displayID) {
        logDetails[QStringLiteral("target")] = spaceTargetDetails(target);
        unperformed("target_unavailable");
        co_return failed(Failure::activeDisplayUnavailable);
    }
    const quint32 displayID = *lookup.displayID;
    target.displayID = displayID;
    target.desktopNumber = desktopNumber;
    if (desktopNumber && desktops.size() < *desktopNumber) {
        logDetails[QStringLiteral("target")] = spaceTargetDetails(target);
        unperformed("target_unavailable");
        co_return failed(Failure::targetUnavailable);
    }
    std::optional<Desktop> chosen;
    if (desktopNumber) {
        chosen = desktops[qsizetype(*desktopNumber - 1)];
        target.spaceID = chosen->id;
        target.managedSpaceIndex = chosen->index;
    }
    target.resolved = true;
    logDetails[QStringLiteral("target")] = spaceTargetDetails(target);
    const std::optional<quint64> targetID = chosen ? std::optional<quint64>(chosen->id) : std::nullopt;
    const V expected = expectedSpaceState(operation, before, identifier, targetID);
    const auto judged = [&](const char* status, qint64 attempts, qint64 timeoutMs,
                            const std::optional<SpaceSystemSnapshot>& after) {
        logDetails[QStringLiteral("verification")] =
            spaceVerificationDetails(recordTexts, QString::fromLatin1(status), attempts, timeoutMs, expected,
                                     before, after, identifier);
    };
    if (operation == SpaceActionOperation::switchTo && chosen && chosen->id == before.focusedSpaceID) {
        judged("already_active", 1, 0, before);
        co_return finish({SpaceActionOutcome::Case::alreadySatisfied, std::nullopt});
    }
    if (operation == SpaceActionOperation::remove) {
        if (desktops.size() < 2) {
            unperformed("only_desktop");
            co_return failed(Failure::onlyDesktop);
        }
        if (chosen && chosen->id == before.focusedSpaceID) {
            unperformed("active_desktop");
            co_return failed(Failure::activeDesktop);
        }
    }

    // The overview: open it unless it shows.
    const SpacesDockLookup dock = m_spaces.dockLookup();
    if (!dock.processIdentifier) {
        returned[QStringLiteral("dockLookup")] =
            V::object({{QStringLiteral("api"), V::string(dock.api)},
                       {QStringLiteral("bundleID"), V::string(dock.name)},
                       {QStringLiteral("returned"), V::boolean(false)}});
        co_return failed(Failure::dockUnavailable);
    }
    const qint64 dockProcess = *dock.processIdentifier;
    returned[QStringLiteral("dockLookup")] =
        V::object({{QStringLiteral("api"), V::string(dock.api)},
                   {QStringLiteral("bundleID"), V::string(dock.name)},
                   {QStringLiteral("processIdentifier"), V::integer(dockProcess)},
                   {QStringLiteral("returned"), V::boolean(true)}});
    logDetails[QStringLiteral("apiCalled")] = V::boolean(true);
    const SpaceAXOpenState open = readMissionControlOpenState(m_spaces, dockProcess);
    returned[QStringLiteral("missionControlBefore")] = open.logDetails(names);
    if (!open.readSucceeded) {
        unperformed("mission_control_state_unavailable");
        co_return failed(Failure::missionControlStateUnavailable);
    }
    bool opened = false;
    if (!open.isOpen) {
        const SpaceNotificationResult request = SpaceNotificationResult::send(m_spaces);
        returned[QStringLiteral("missionControlOpen")] = request.logDetails(names);
        if (!request.available || request.code != 0) {
            co_return failed(Failure::missionControlRequestFailed);
        }
        opened = true;
    }
    const auto close = [&] {
        closeMissionControlIfOpened(m_spaces, dockProcess, opened, returned);
    };
    const auto throwIfCancelled = [&] {
        if (cancellation.isCancelled()) {
            close();
            throw CancellationError();
        }
    };
    // A sleep that ends by cancellation closes the overview before it throws.
    const auto pause = [&](Clock::Duration delay) -> QCoro::Task<void> {
        bool cancelled = false;
        try {
            co_await m_clock.sleep(delay, cancellation);
        } catch (const CancellationError&) {
            cancelled = true;
        }
        if (cancelled) {
            close();
            throw CancellationError();
        }
    };
    co_await pause(kSettle);

    // Check again now that the overview shows.
    throwIfCancelled();
    const SpaceStateRead second = readSpaceState(m_spaces);
    returned[QStringLiteral("stateBeforeAction")] = second.loggedState;
    if (!second.snapshot) {
        close();
        unperformed("state_unavailable_before_request");
        co_return failed(second.failure.value_or(Failure::stateReadFailed));
    }
    const SpaceSystemSnapshot& now = *second.snapshot;
    const SpaceDisplaySnapshot* nowActive = now.display(now.focusedSpaceID);
    const SpaceDisplaySnapshot* sameDisplay = now.display(identifier);
    if (nowActive == nullptr || nowActive->identifier != identifier || sameDisplay == nullptr ||
        sameDisplay->spaces != active.spaces) {
        close();
        judged("target_changed_before_request", 1, 0, now);
        co_return failed(Failure::targetChanged);
    }
    if (operation == SpaceActionOperation::switchTo && chosen && chosen->id == now.focusedSpaceID) {
        close();
        judged("already_active", 1, 0, now);
        co_return finish({SpaceActionOutcome::Case::alreadySatisfied, std::nullopt});
    }
    if (operation == SpaceActionOperation::remove && chosen && chosen->id == now.focusedSpaceID) {
        close();
        judged("active_desktop_before_request", 1, 0, now);
        co_return failed(Failure::activeDesktop);
    }

    // The request: retried only while its control cannot be found.
    const Clock::Duration requestDeadline = m_clock.continuousNow() + kRequestWindow;
    qint64 attempts = 1;
    throwIfCancelled();
    const std::optional<qint64> targetIndex = chosen ? std::optional<qint64>(chosen->index) : std::nullopt;
    SpaceAXActionAttempt attempt =
        performSpaceAXAction(m_spaces, operation, dockProcess, displayID, targetIndex, attempts);
    while (!attempt.actionCalled && m_clock.continuousNow() < requestDeadline) {
        co_await pause(kInterval);
        throwIfCancelled();
        attempt = performSpaceAXAction(m_spaces, operation, dockProcess, displayID, targetIndex, ++attempts);
    }
    returned[QStringLiteral("spaceAction")] = attempt.logDetails(names);
    if (!attempt.actionCalled) {
        close();
        unperformed("accessibility_target_unavailable");
        co_return failed(Failure::accessibilityTargetUnavailable);
    }

    // Verification against the first snapshot.
    const bool accepted = attempt.errorCode && *attempt.errorCode == 0;
    if (operation != SpaceActionOperation::switchTo || !accepted) {
        close();
    }
    const Clock::Duration verificationDeadline = m_clock.continuousNow() + kVerificationWindow;
    throwIfCancelled();
    qint64 reads = 0;
    std::optional<SpaceSystemSnapshot> lastGood;
    V latest;
    bool confirmed = false;
    for (;;) {
        ++reads;
        const SpaceStateRead read = readSpaceState(m_spaces);
        latest = read.loggedState;
        if (read.snapshot) {
            lastGood = read.snapshot;
            if (isSpaceOperationConfirmed(operation, before, *read.snapshot, identifier, targetID)) {
                confirmed = true;
                break;
            }
        }
        if (m_clock.continuousNow() >= verificationDeadline) {
            break;
        }
        co_await pause(kInterval);
        throwIfCancelled();
    }
    returned[QStringLiteral("stateAfter")] = latest;
    if (operation == SpaceActionOperation::switchTo) {
        close();
    }
    judged(confirmed  ? "confirmed"
           : lastGood ? "timed_out"
                      : "unavailable",
           reads, std::chrono::milliseconds(kVerificationWindow).count(), lastGood);
    SpaceActionOutcome outcome{SpaceActionOutcome::Case::confirmed, std::nullopt};
    if (!confirmed) {
        outcome = SpaceActionOutcome::failedWith(!accepted  ? Failure::accessibilityRequestFailed
                                                 : lastGood ? Failure::verificationTimedOut
                                                            : Failure::verificationUnavailable);
    }
    close();
    co_return finish(outcome);
}

RuleLoggerDetails SpaceOperations::makeMissionControlLogDetails() const {
    return {{QStringLiteral("operation"), V::string(QStringLiteral("toggleMissionControl"))},
            {QStringLiteral("mechanism"), V::string(m_spaces.callNames().toggleMechanism)},
            {QStringLiteral("request"),
             V::object({{QStringLiteral("operation"), V::string(QStringLiteral("toggle"))}})},
            {QStringLiteral("target"),
             V::object({{QStringLiteral("systemSurface"), V::string(QStringLiteral("MissionControl"))},
                        {QStringLiteral("resolved"), V::boolean(true)}})},
            {QStringLiteral("apiCalled"), V::boolean(false)},
            {QStringLiteral("apiReturned"), V::string(QStringLiteral("not_called"))},
            {QStringLiteral("verification"),
             V::object({{QStringLiteral("status"), V::string(QStringLiteral("not_performed"))},
                        {QStringLiteral("stateAPI"), V::string(QStringLiteral("not_checked"))}})}};
}

QCoro::Task<ToggleMissionControlObservation>
SpaceOperations::toggleMissionControl(CancellationToken cancellation) {
    if (!m_gate.tryAcquire()) {
        const SpacesCallNames names = m_spaces.callNames();
        RuleLoggerDetails details = makeMissionControlLogDetails();
        details[QStringLiteral("apiReturned")] =
            V::object({{QStringLiteral("executionGate"), executionGateBusy()},
                       {QStringLiteral("missionControlToggle"),
                        V::object({{QStringLiteral("api"), V::string(names.toggleAPI)},
                                   {QStringLiteral("notification"), V::string(names.toggleRequest)},
                                   {QStringLiteral("called"), V::boolean(false)},
                                   {QStringLiteral("returned"),
                                    V::string(QStringLiteral("not_called_resource_busy"))}})}});
        details[QStringLiteral("verification")] =
            V::object({{QStringLiteral("status"), V::string(QStringLiteral("not_performed"))},
                       {QStringLiteral("reason"), V::string(QStringLiteral("resource_busy"))},
                       {QStringLiteral("stateAPI"), V::string(QStringLiteral("not_checked"))}});
        co_return ToggleMissionControlObservation{ToggleMissionControlFailure::resourceBusy,
                                                  std::move(details)};
    }
    std::exception_ptr error;
    ToggleMissionControlObservation observation;
    try {
        observation = co_await performMissionControlToggle(cancellation);
    } catch (...) {
        error = std::current_exception();
    }
    m_gate.release();
    if (error) {
        std::rethrow_exception(error);
    }
    co_return observation;
}

QCoro::Task<ToggleMissionControlObservation>
SpaceOperations::performMissionControlToggle(CancellationToken cancellation) {
    cancellation.throwIfCancelled();
    const SpacesCallNames names = m_spaces.callNames();
    RuleLoggerDetails details = makeMissionControlLogDetails();
    const bool stateTold = !names.overviewStateAPI.isEmpty();
    // Named: GCC 12 destroys temporaries of a co_await expression twice.
    std::optional<bool> before;
    if (stateTold) {
        QCoro::Task<std::optional<bool>> reading = m_spaces.readOverviewShown();
        before = co_await reading;
        cancellation.throwIfCancelled();
    }
    QCoro::Task<SpacesOverviewRequest> requesting = m_spaces.toggleOverview();
    const SpacesOverviewRequest request = co_await requesting;
    const SpaceNotificationResult result{request.called, request.called ? request.code : std::nullopt,
                                         request.called ? request.description : std::nullopt};
    details[QStringLiteral("apiCalled")] = V::boolean(request.called);
    details[QStringLiteral("apiReturned")] = V::object(
        {{QStringLiteral("missionControlToggle"), result.logDetails(names.toggleAPI, names.toggleRequest)}});
    if (!request.called || request.code != 0) {
        details[QStringLiteral("verification")] =
            V::object({{QStringLiteral("status"), V::string(QStringLiteral("request_failed"))},
                       {QStringLiteral("stateAPI"), V::string(QStringLiteral("not_checked"))}});
        co_return ToggleMissionControlObservation{ToggleMissionControlFailure::requestFailed,
                                                  std::move(details)};
    }
    if (!stateTold) {
        details[QStringLiteral("verification")] =
            V::object({{QStringLiteral("status"), V::string(QStringLiteral("request_accepted"))},
                       {QStringLiteral("stateAPI"), V::string(QStringLiteral("not_checked"))},
                       {QStringLiteral("reason"), V::string(names.toggleUnverifiedReason)}});
        co_return ToggleMissionControlObservation{std::nullopt, std::move(details)};
    }
    // The overview's own state: the opposite of what it was, read until it shows or the
    // window ends (an overview that animates reports the change when it is done).
    std::optional<bool> after;
    qint64 attempts = 0;
    bool confirmed = false;
    if (before) {
        const Clock::Duration deadline = m_clock.continuousNow() + kVerificationWindow;
        while (true) {
            QCoro::Task<std::optional<bool>> reading = m_spaces.readOverviewShown();
            after = co_await reading;
            ++attempts;
            confirmed = after && *after != *before;
            if (confirmed || m_clock.continuousNow() >= deadline) {
                break;
            }
            co_await m_clock.sleep(kInterval, cancellation);
        }
    }
    const auto shown = [](const std::optional<bool>& state) {
        return state ? V::boolean(*state) : V::null();
    };
    details[QStringLiteral("verification")] = V::object(
        {{QStringLiteral("status"), V::string(confirmed ? QStringLiteral("confirmed")
                                              : before  ? QStringLiteral("timed_out")
                                                       : QStringLiteral("state_unavailable_before_request"))},
         {QStringLiteral("stateAPI"), V::string(names.overviewStateAPI)},
         {QStringLiteral("attempts"), V::integer(attempts)},
         {QStringLiteral("timeoutMs"),
          V::integer(before
                         ? std::chrono::duration_cast<std::chrono::milliseconds>(kVerificationWindow).count()
                         : 0)},
         {QStringLiteral("before"), shown(before)},
         {QStringLiteral("after"), shown(after)}});
    if (!confirmed) {
        co_return ToggleMissionControlObservation{ToggleMissionControlFailure::requestFailed,
                                                  std::move(details)};
    }
    co_return ToggleMissionControlObservation{std::nullopt, std::move(details)};
}

} // namespace mivo
