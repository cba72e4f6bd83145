#pragma once

#include "platform/workspace_open.h"

#include <QDebug>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

namespace mivo {

/// The system permissions the program reads. The translation Shortcut is not one of them: it
/// is a question for the ScriptHost.
enum class ProbedPermission {
    Accessibility,
    Bluetooth,
    LaunchAtLogin,
    Notifications,
    ScreenRecording,
    AutomationSystemEvents,
    AutomationGoogleChrome,
    AutomationSafari,
};
inline constexpr int kProbedPermissionCount = 8;

enum class ProbedStatus { Allowed, NotDetermined, Denied, Unsupported };

/// Names for logs ("screen recording", "allowed"): a log line never shows a bare enum number.
QString probedPermissionName(ProbedPermission permission);
QString probedStatusName(ProbedStatus status);
QDebug operator<<(QDebug debug, ProbedPermission permission);
QDebug operator<<(QDebug debug, ProbedStatus status);

/// The answer to a request for permission to automate an application.
enum class AutomationAnswer { Allowed, NotDetermined, Denied, Unsupported, TargetNotRunning };

/// Application ids of the three automation targets.
inline const QString kSystemEventsApplicationID = QStringLiteral("com.apple.systemevents");
inline const QString kGoogleChromeApplicationID = QStringLiteral("com.google.Chrome");
inline const QString kSafariApplicationID = QStringLiteral("com.apple.Safari");

/// Reads the state of each system permission without ever prompting, and asks for one where
/// the system has a prompt. Backends keep their states current from system events, so reading
/// a state is a memory read.
///
/// Lives on the main thread; `status` may be called from any thread.
class PermissionProbe : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// Completes once every state has had its first reading. Main thread.
    virtual QCoro::Task<void> settled() = 0;

    /// The state as last read. For an automation target that is not running the state is
    /// `Allowed`: the question can only be asked of a running target. Thread-safe.
    virtual ProbedStatus status(ProbedPermission permission) const = 0;

    /// Asks the user to allow notifications (the system may show its prompt). Main thread.
    virtual QCoro::Task<void> requestNotificationAuthorization() = 0;
    /// Asks for screen capture access; gives whether it is granted. Main thread.
    virtual QCoro::Task<bool> requestScreenCaptureAccess() = 0;
    /// Makes the system ask the user for Bluetooth access; the answer arrives as a change of
    /// the Bluetooth state. Main thread.
    virtual void requestBluetoothAuthorization() = 0;

    // Automation targets: applications that scripting commands are sent to.
    virtual bool isAutomationTargetRunning(const QString& applicationID) const = 0;
    /// Whether the target is installed, so that it can be opened.
    virtual bool canOpenAutomationTarget(const QString& applicationID) const = 0;
    /// Starts the target without bringing it to the front; `completion` gets the answer.
    virtual void openAutomationTargetInBackground(const QString& applicationID,
                                                  WorkspaceOpenCompletion completion) = 0;
    /// Asks for permission to automate the target; the system may show its consent prompt
    /// and the answer then waits for the user. Main thread.
    virtual QCoro::Task<AutomationAnswer> askAutomationPermission(const QString& applicationID) = 0;

    /// Whether the permission exists on this system at all, whatever its state now: a component
    /// that needs one that does not is unsupported. Fixed for the program's run once the
    /// platform is composed. By default a permission exists unless its state is `Unsupported`.
    /// Thread-safe.
    virtual bool isAvailable(ProbedPermission permission) const {
        return status(permission) != ProbedStatus::Unsupported;
    }

    /// What a rule that needs the permission says while its state keeps the rule from running,
    /// where the system has its own words for it; empty: the permission's usual message.
    /// Thread-safe.
    virtual QString statusMessage(ProbedPermission permission) const {
        (void)permission;
        return {};
    }

    /// Whether every change of every state is announced through `changed`, so that nobody
    /// needs to read the states again and again to notice one.
    virtual bool announcesEveryChange() const { return false; }

signals:
    /// A state changed. Emitted on the main thread.
    void changed(mivo::ProbedPermission permission);
};

} // namespace mivo
