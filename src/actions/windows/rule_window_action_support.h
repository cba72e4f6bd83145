#pragma once

#include "actions/windows/rule_window_action_error.h"
#include "actions/windows/window_action_runtime_configuration.h"
#include "engine/actions/rule_action_handler.h"
#include "engine/applications/rule_application_runtime_support.h"
#include "engine/common_variables/application_window_snapshot.h"
#include "platform/clock.h"
#include "platform/window_system.h"

#include <QList>
#include <QRectF>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

class PermissionProbe;
class Screens;
class WindowSwitcherPresenter;

/// The window system's evidence of which window of a process is in front: its first shown
/// window on layer 0.
struct FrontmostWindowEvidence {
    QString identifier;
    std::optional<QRectF> bounds;
};

/// The window operations of the window actions: turning a window target into windows, finding
/// each window again, changing it (activate, minimise, full screen, move to a screen, close)
/// and confirming the change by watching the window system, each wait bounded on the clock.
///
/// A window is named by its process and an identifier text: its X window id in decimal (or, on
/// desktops that do not tell window numbers, a hash standing for it). Frames are outer frames in
/// desktop pixels, top-left origin; two frames are the same window's when each value differs by
/// at most 1 pixel. The window switcher's panel, while it is up, is in none of the lists. Holds
/// no state between calls; the services must outlive it. Main thread.
class RuleWindowActionSupport final {
public:
    RuleWindowActionSupport(Workspace& workspace, WindowSystem& windows, const Screens& screens, Clock& clock,
                            const PermissionProbe* permissions, const WindowSwitcherPresenter* switcher);

    // Target resolution.

    /// The windows the target names, possibly none. Never throws.
    QCoro::Task<QList<ApplicationWindowSnapshot>> targetWindows(RuleWindowTarget target,
                                                                RuleActionContext context) const;
    QList<ApplicationWindowSnapshot> applicationWindows(const RuleApplicationReference& reference,
                                                        RuleWindowTargetScope scope) const;
    std::optional<ApplicationWindowSnapshot> lastUsedWindow(const RunningApplication& application) const;
    /// The shown windows of regular applications (of `application` only, when given) matched one
    /// to one with the applications' windows, front to back; with `includeAll` also minimised
    /// ones and windows the list did not match.
    QList<ApplicationWindowSnapshot> listedWindows(const std::optional<RunningApplication>& application,
                                                   bool includeAll) const;
    bool isOwnSwitcherPanel(const ApplicationWindowSnapshot& window) const;
    /// The rectangle in the frame model of the window operations: desktop pixels from the top-left
    /// corner, which is what the window system reports; none without screens.
    std::optional<QRectF> windowServerFrame(const QRectF& rectangle) const;
    static std::optional<ApplicationWindowSnapshot> fromVariableValue(const RuleComponentValue& value);
    std::optional<FrontmostWindowEvidence> frontmostWindowEvidence(qint64 processIdentifier) const;
    /// Succeeded with "window_state_confirmed", {"verification", "confirmed": true} and `extra`;
    /// "apiCalled" true and "apiReturned" in the log details when a return value is given.
    static RuleActionExecutionResult confirmedResult(const QString& verification,
                                                     std::optional<RuleLoggerLoggedValue> apiReturned,
                                                     const RuleLoggerDetails& extra = {});

    // Dispatch.

    /// The whole window action once its configuration was read and checked.
    QCoro::Task<RuleActionExecutionResult> perform(RuleWindowActionOperation operation,
                                                   WindowActionRuntimeConfiguration configuration,
                                                   RuleActionContext context) const;
    /// One window directly; several one after another, their results combined. A cancellation
    /// ends the walk at once and is passed on.
    QCoro::Task<RuleActionExecutionResult> performOnWindows(RuleWindowActionOperation operation,
                                                            QList<ApplicationWindowSnapshot> windows,
                                                            std::optional<QString> screenID,
                                                            CancellationToken token) const;
    QCoro::Task<RuleActionExecutionResult> performOperation(RuleWindowActionOperation operation,
                                                            ApplicationWindowSnapshot window,
                                                            std::optional<QString> screenID,
                                                            CancellationToken token) const;

    /// The identifier of a window of the desktop in the form snapshots carry.
    static QString identifierOf(const DesktopWindow& window);
    /// The process's window with this identifier.
    std::optional<DesktopWindow> windowElementMatchingIdentifier(qint64 processIdentifier,
                                                                 const QString& identifier) const;
    /// The process's one window whose frame lies within 1 pixel of `frame`; none for none or
    /// several.
    std::optional<DesktopWindow> windowMatchingFrame(qint64 processIdentifier,
                                                     const ApplicationWindowFrame& frame) const;

    /// Checks at once, then after each `interval` until `checks` checks failed (the last one
    /// followed by a final interval). Throws CancellationError.
    QCoro::Task<bool> poll(Clock::Duration interval, int checks, std::function<bool()> check,
                           CancellationToken token) const;

private:
    bool accessibilityTrusted() const;
    QList<ApplicationWindowSnapshot> elementSnapshots(const RunningApplication& application) const;
    /// A record of a request: "api", `nameKey` = `name`, "code", "description"; throws the
    /// request's failure when the code is not 0.
    RuleLoggerLoggedValue requestRecord(WindowRequest request, const DesktopWindow& element,
                                        const QString& nameKey, const QString& name,
                                        QPoint position = {}) const;

    QCoro::Task<RuleActionExecutionResult> activate(RunningApplication application,
                                                    ApplicationWindowSnapshot window, DesktopWindow element,
                                                    CancellationToken token) const;
    QCoro::Task<RuleActionExecutionResult> verifyFrontmostWindow(RunningApplication application,
                                                                 ApplicationWindowSnapshot window,
                                                                 DesktopWindow element,
                                                                 RuleLoggerLoggedValue apiReturned,
                                                                 CancellationToken token) const;
    QCoro::Task<RuleActionExecutionResult> activateOwnWindow(ApplicationWindowSnapshot window,
                                                             CancellationToken token) const;
    QCoro::Task<RuleActionExecutionResult> moveToScreen(ApplicationWindowSnapshot window,
                                                        DesktopWindow element,
                                                        std::optional<QString> screenID,
                                                        CancellationToken token) const;
    QCoro::Task<RuleActionExecutionResult>
    verifyWindowFrame(qint64 processIdentifier, QString identifier, ApplicationWindowFrame expected,
                      QString verification, RuleLoggerLoggedValue apiReturned, CancellationToken token) const;
    QCoro::Task<RuleActionExecutionResult> toggleMinimize(DesktopWindow element,
                                                          CancellationToken token) const;
    QCoro::Task<RuleActionExecutionResult> toggleFullScreen(DesktopWindow element,
                                                            CancellationToken token) const;
    QCoro::Task<RuleActionExecutionResult> close(DesktopWindow element, CancellationToken token) const;

    Workspace& m_workspace;
    WindowSystem& m_windows;
    const Screens& m_screens;
    Clock& m_clock;
    const PermissionProbe* m_permissions;
    const WindowSwitcherPresenter* m_switcher;
    RuleApplicationRuntimeSupport m_applications;
};

/// The details of a verification that ran out of checks: "reason"
/// "window_state_verification_timed_out", "apiCalled", "verification" {"state", "confirmed": false}
/// and "apiReturned" (the return value, else "not_called").
RuleWindowActionError windowVerificationTimedOutError(const QString& verification,
                                                      std::optional<RuleLoggerLoggedValue> apiReturned);

} // namespace mivo
