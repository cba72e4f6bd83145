#pragma once

#include "platform/workspace_open.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace mivo {

/// How an application takes part in the desktop: `regular` shows windows of its own in the
/// task list, `accessory` only panels, docks or windows kept off the task list, `prohibited`
/// no windows at all.
enum class ApplicationActivationPolicy { regular, accessory, prohibited };

/// One running application as the workspace last saw it. On Linux an application is the set of
/// windows of one process; its identifier is the desktop-file id ("org.gnome.Terminal") and its
/// path the .desktop file, or the executable for an application without one.
struct RunningApplication {
    qint64 processIdentifier = 0;
    std::optional<QString> bundleIdentifier;
    std::optional<QString> bundlePath;
    std::optional<QString> localizedName;
    ApplicationActivationPolicy activationPolicy = ApplicationActivationPolicy::regular;

    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

/// An application the user can choose: its name in the user's language, its identifier (on
/// Linux the desktop-file id), its path (the .desktop file) and the icon its entry names (a
/// theme icon name or an image file; empty without one).
struct InstalledApplication {
    QString name;
    std::optional<QString> bundleIdentifier;
    QString path;
    QString iconName;

    friend bool operator==(const InstalledApplication&, const InstalledApplication&) = default;
};

/// The requests that bring an application forward, in the order an activation may make them.
enum class ActivationStep {
    /// This program brings itself forward.
    activateSelf,
    /// This program hands the focus over to the target before asking for it.
    yieldActivation,
    /// The target is asked to come forward with all its windows.
    activate,
    /// A second, stronger request, made when the first was refused.
    activateWithOptions,
    /// The request made after opening the target again.
    activateAfterOpen,
};

/// What one activation request answered.
enum class ActivationReply {
    /// This desktop has no such request; nothing was done and nothing is logged.
    notMade,
    /// The request was made and returns no answer.
    returnedNothing,
    accepted,
    refused,
};

/// A request made to one running application as a whole.
enum class ApplicationRequest {
    /// Asks it to quit, as closing each of its windows does (it may ask the user first); it is
    /// never forced.
    terminate,
    /// Hides every window of it.
    hide,
    /// Shows its hidden windows again.
    unhide,
};

/// The application the desktop opens an item or a link with: its name in the user's language,
/// its identifier (on Linux the desktop-file id) and its path (the .desktop file).
struct DefaultApplication {
    QString name;
    QString bundleIdentifier;
    QString path;

    friend bool operator==(const DefaultApplication&, const DefaultApplication&) = default;
};

/// The requests on items and links that actions log, each under the name of the call this
/// desktop makes for it.
enum class WorkspaceItemRequest {
    /// Opening items with a chosen application (as the object "api" names it).
    openWithApplication,
    /// The same, as its log line names it.
    openWithApplicationLine,
    /// Opening an item or link with its default application.
    openWithDefault,
    /// Showing an item selected in the file manager.
    reveal,
    /// Opening the item's folder when no file manager took the reveal.
    revealWithOpener,
    /// The mechanism the requests go through, as logs name it.
    mechanism,
    /// The file manager's name and identifier, as a reveal's target names it.
    fileManagerName,
    fileManagerIdentifier,
};

/// How a reveal went: whether anything took it, and which request did.
struct WorkspaceRevealReply {
    bool taken = false;
    WorkspaceItemRequest request = WorkspaceItemRequest::reveal;
};

/// The running applications of the desktop, the frontmost one, and opening and activating
/// applications. Answers come from memory, kept current from the desktop's own events; every
/// call returns at once. Main thread.
class Workspace : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    /// The applications with windows, in the order they first appeared.
    virtual QList<RunningApplication> runningApplications() const = 0;

    /// The process of the application that holds the active window, if any.
    virtual std::optional<qint64> frontmostProcessIdentifier() const = 0;

    /// Whether the application of this process holds the active window.
    bool isActive(qint64 processIdentifier) const {
        return frontmostProcessIdentifier() == processIdentifier;
    }

    /// The path that opens the application with this identifier, if the system knows one.
    virtual std::optional<QString> applicationPath(const QString& bundleIdentifier) const = 0;

    /// Every application installed for the user, in no particular order, found afresh. Blocking
    /// file reads: call it off the main thread (safe from any thread). None by default.
    virtual QList<InstalledApplication> installedApplications() const { return {}; }
    /// The icon that the application at `path` names (see `InstalledApplication::iconName`);
    /// empty when it names none or cannot be read. Blocking, any thread.
    virtual QString applicationIconName(const QString& path) const {
        Q_UNUSED(path);
        return {};
    }

    /// The name under which the log records a request; empty for a request this desktop never
    /// makes.
    virtual QString callName(ActivationStep step) const = 0;

    /// Makes one activation request for the application of `processIdentifier` (ignored by
    /// `activateSelf`). The answer says whether the request was sent, not whether it took effect:
    /// that shows in `isActive` once the desktop has acted on it.
    virtual ActivationReply requestActivation(ActivationStep step, qint64 processIdentifier) = 0;

    /// The name under which the log records an open request.
    virtual QString openCallName() const = 0;

    /// Opens the application at `path` and brings it forward. `completion` is called once, on the
    /// main thread, with the application once it runs, or with an error text; it may never be
    /// called, so callers bound the wait.
    virtual void openApplication(const QString& path, WorkspaceOpenCompletion completion) = 0;

    /// The name under which the log records `request` made to the application of
    /// `processIdentifier`.
    virtual QString callName(ApplicationRequest request, qint64 processIdentifier) const = 0;
    /// Makes the request; false when the application did not take it (on X11: it has no window
    /// to send it to). The effect shows later in `isHidden` and `isTerminated`.
    virtual bool request(ApplicationRequest request, qint64 processIdentifier) = 0;
    /// Whether every window of the application is hidden; false for one without windows.
    virtual bool isHidden(qint64 processIdentifier) const = 0;
    /// Whether the process has ended.
    virtual bool isTerminated(qint64 processIdentifier) const = 0;

    /// Shows the file manager with the item at the absolute `path` selected. Returns at once;
    /// when no file manager answers, or it answers with an error, the item's folder is opened
    /// with the desktop's default opener instead. `completion`, when given, is called once on
    /// the main thread with whether the file manager or the opener took the request.
    virtual void revealItem(const QString& path,
                            std::function<void(WorkspaceRevealReply)> completion = {}) = 0;

    /// The name under which logs record `request`.
    virtual QString itemRequestName(WorkspaceItemRequest request) const = 0;
    /// The application that opens `url` by default: a local file's by its type, a folder's as
    /// "inode/directory", any other link's by its scheme. `completion` is called once, on the
    /// main thread, with none when no application claims it.
    virtual void defaultApplication(const QUrl& url,
                                    std::function<void(std::optional<DefaultApplication>)> completion) = 0;
    /// Opens `url` with its default application; `completion` is called once, on the main
    /// thread, with whether the request was accepted (the application's process started).
    virtual void openWithDefault(const QUrl& url, std::function<void(bool accepted)> completion) = 0;
    /// As `openApplication`, handing the application `items` to open (as arguments, never
    /// through a shell).
    virtual void openItems(const QString& path, const QList<QUrl>& items,
                           WorkspaceOpenCompletion completion) = 0;
    /// Opens the folder at the absolute `path` in the file manager, or with the desktop's
    /// default opener when no file manager answers. Returns at once.
    virtual void openFolder(const QString& path) = 0;
    /// Opens a web or mail link with the desktop's program for it. Returns at once;
    /// `completion` is called once, on the main thread, with whether a program took the link.
    virtual void openURL(const QUrl& url, std::function<void(bool opened)> completion) = 0;

signals:
    /// The list of running applications changed (one started, ended or changed its windows).
    void runningApplicationsChanged();
    /// Another application (or none) holds the active window.
    void frontmostApplicationChanged();
};

} // namespace mivo
