#pragma once

#include "model/document/rule_application_reference.h"
#include "model/document/rule_component_value.h"
#include "platform/window_system.h"
#include "platform/workspace.h"

#include <QString>
#include <optional>

namespace mivo {

/// The application of `processIdentifier` among the workspace's running applications.
std::optional<RunningApplication> runningApplication(const Workspace& workspace, qint64 processIdentifier);

/// The text trimmed of white space and line breaks; none when absent or blank.
std::optional<QString> trimmedNonEmptyText(const std::optional<QString>& text);

/// A reference whose three members are the given texts trimmed, each absent when blank.
RuleApplicationReference normalizedApplicationReference(const std::optional<QString>& name,
                                                        const std::optional<QString>& bundleIdentifier,
                                                        const std::optional<QString>& path);

/// What rules read of a running application: "application" (its normalised reference),
/// "appName" and "bundleID" (untrimmed, "" when unknown) and "processID".
RuleComponentValue::Dictionary applicationPayloadValues(const RunningApplication& application);

/// A running application as it was when read.
struct RunningApplicationSnapshot {
    /// The localised name, "" without one.
    QString appName;
    /// The identifier (desktop-file id), "" without one.
    QString bundleIdentifier;
    std::optional<QString> applicationPath;
    qint64 processIdentifier = 0;

    friend bool operator==(const RunningApplicationSnapshot&, const RunningApplicationSnapshot&) = default;

    static RunningApplicationSnapshot make(const RunningApplication& application);
    /// The normalised reference of the application.
    RuleApplicationReference reference() const;
};

/// "application" and "appName" of the new frontmost application, "previousApplication" and
/// "previousAppName" of the one before.
RuleComponentValue::Dictionary frontmostChangePayload(const RunningApplicationSnapshot& current,
                                                      const RunningApplicationSnapshot& previous);

/// The place and size of a window, in desktop pixels.
struct ApplicationWindowFrame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    friend bool operator==(const ApplicationWindowFrame&, const ApplicationWindowFrame&) = default;
};

/// One window of a running application, as it was when read.
struct ApplicationWindowSnapshot {
    QString appName;
    QString bundleIdentifier;
    std::optional<QString> applicationPath;
    qint64 processIdentifier = 0;
    QString windowTitle;
    /// The window's number as decimal text (an X window id); see `make`.
    QString windowIdentifier;
    /// Four zeros when the window's frame could not be read.
    ApplicationWindowFrame frame;
    bool isMinimized = false;

    friend bool operator==(const ApplicationWindowSnapshot&, const ApplicationWindowSnapshot&) = default;

    /// The snapshot as one value: a dictionary of "application", "appName", "bundleID",
    /// "processID", "windowTitle", "windowID", "windowX", "windowY", "windowWidth",
    /// "windowHeight" and "isMinimized".
    RuleComponentValue payloadValues() const;
    /// "application", "appName", "bundleID", "processID", "window" (`payloadValues`) and
    /// "windowTitle".
    RuleComponentValue::Dictionary payload() const;
    /// `payload` plus "windowX", "windowY", "windowWidth" and "windowHeight".
    RuleComponentValue::Dictionary payloadWithFrame() const;

    /// `window` of `application`, under `identifier`.
    static ApplicationWindowSnapshot make(const RunningApplication& application, const DesktopWindow& window,
                                          const QString& identifier);
    /// `window` of `application`, under its number.
    static ApplicationWindowSnapshot of(const DesktopWindow& window, const RunningApplication& application);

    /// The application's focused window: the active window when it is the application's, else
    /// its frontmost ordinary window. A window without a number takes the number of the one
    /// on-screen window of the application its frame matches; none when that is not settled.
    static std::optional<ApplicationWindowSnapshot> focusedWindow(const WindowSystem& windows,
                                                                  const RunningApplication& application);
    /// The application's main window, chosen as the focused one; a window without a number is
    /// identified by its element hash.
    static std::optional<ApplicationWindowSnapshot> mainWindow(const WindowSystem& windows,
                                                               const RunningApplication& application);

    /// The focused window of the application that holds the active window; none without an
    /// active window, or when its process is not one of the workspace's applications.
    static std::optional<ApplicationWindowSnapshot> focusedWindow(const WindowSystem* windows,
                                                                  const Workspace* workspace);
};

/// `payloadWithFrame` plus "windowID", "eventKind" and, with a count, "windowCount" (a negative
/// count as 0).
RuleComponentValue::Dictionary windowLifecyclePayload(const ApplicationWindowSnapshot& snapshot,
                                                      const QString& eventKind,
                                                      std::optional<qint64> windowCount);

/// `payloadWithFrame` plus "previousWindowX", "previousWindowY", "previousWindowWidth" and
/// "previousWindowHeight".
RuleComponentValue::Dictionary windowFrameChangePayload(const ApplicationWindowSnapshot& snapshot,
                                                        const ApplicationWindowFrame& previous);

/// The number, in decimal, of the one entry of `windows` that belongs to `processIdentifier`,
/// lies on layer 0 and whose bounds are within 1 pixel of `frame` in each of the four values;
/// none when no entry or several do.
std::optional<QString> matchingWindowListIdentifier(const QList<OnScreenWindow>& windows,
                                                    qint64 processIdentifier,
                                                    const ApplicationWindowFrame& frame);

/// The application a subscription signature names: it must start with "application=", whose
/// value, up to the next parameter, splits at unescaped "|" into at least three pieces:
/// identifier, path and name, each unescaped, an empty piece absent. None otherwise.
std::optional<RuleApplicationReference> parseApplicationTarget(const QString& signature);

/// Whether `application` is one the signature's target names: always without a target or for
/// the any-application sentinel; else by identifier, then path, then name, each compared in
/// lower case and only where the target has it (the name decides alone once reached).
bool matchesApplicationTarget(const QString& signature, const RunningApplication& application);

} // namespace mivo
