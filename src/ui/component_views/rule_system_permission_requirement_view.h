#pragma once

#include "shared/rule_system_permission_requirement.h"
#include "shared/telemetry_value.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace mivo {

class AnalyticsTracker;
class AutomationLinkButton;
class NotificationHub;
class RuleSystemPermissionCache;
class RuleSystemPermissionMessageView;

/// "accessibility", "launch_at_login", … as usage events name a permission.
QString permissionAnalyticsKey(RuleSystemPermissionRequirement requirement);
/// "install" for the translation Shortcut, "request" when not determined, else
/// "open_system_settings".
QString permissionActionKey(const RuleSystemPermissionState& state);

/// Reads which of the requirements are not granted (not determined, denied or unsupported, in
/// the order asked) without blocking, and calls `done` on the main thread with the result.
using RuleSystemPermissionStateReader =
    std::function<void(QList<RuleSystemPermissionRequirement> requirements,
                       std::function<void(QList<RuleSystemPermissionState>)> done)>;
/// The cache's unsatisfied states, read on the thread pool.
RuleSystemPermissionStateReader unsatisfiedPermissionStateReader(RuleSystemPermissionCache& cache);

/// What a permission note needs of the application.
struct RuleSystemPermissionServices {
    RuleSystemPermissionStateReader read;
    /// Starts the step that lets the user grant a requirement; returns at once.
    std::function<void(RuleSystemPermissionRequirement)> performResolution;
    /// Announces permission, launch-at-login and open-settings changes; may be null.
    NotificationHub* hub = nullptr;
};

/// Where a use of the note's button is reported. Inside a picker only the picker's event is
/// sent; in an editor the editor's; with neither, none. Each receives the extra properties
/// "permission" and "action". A view given none reports through the analytics contexts of its
/// environment.
struct RuleSystemPermissionActionReporting {
    /// Sends "Component Picker - Click Permission Action" through the picker's context.
    std::function<void(const TelemetryProperties&)> picker;
    /// Sends "Component Editor - Click Permission Action" with the editor context's properties.
    std::function<void(const TelemetryProperties&)> editor;
};

/// Reporting through `tracker`: the picker's event with `pickerProperties` (the picker
/// context's own) when given, else the editor's with `editorProperties` when given, the extra
/// properties merged over them.
RuleSystemPermissionActionReporting
permissionActionReporting(AnalyticsTracker& tracker, std::optional<TelemetryProperties> pickerProperties,
                          std::optional<TelemetryProperties> editorProperties);

/// The missing permissions of a component, read anew for every refresh request
/// (requirements, token). Readings may finish in any order: only the one for the newest
/// request is kept.
class RuleSystemPermissionRequirementStates final : public QObject {
    Q_OBJECT
public:
    struct RefreshRequest {
        QList<RuleSystemPermissionRequirement> requirements;
        int token = 0;
        bool operator==(const RefreshRequest&) const = default;
    };

    RuleSystemPermissionRequirementStates(QList<RuleSystemPermissionRequirement> requirements,
                                          RuleSystemPermissionStateReader reader, QObject* parent = nullptr);

    const QList<RuleSystemPermissionRequirement>& requirements() const { return m_request.requirements; }
    void setRequirements(QList<RuleSystemPermissionRequirement> requirements);
    const QList<RuleSystemPermissionState>& permissionStates() const { return m_states; }
    int refreshToken() const { return m_request.token; }

    /// Starts a reading for the current request (nothing without requirements).
    void refresh();
    /// Raises the token by one and reads again.
    void bumpRefreshToken();

signals:
    void permissionStatesChanged();

private:
    RefreshRequest m_request;
    RuleSystemPermissionStateReader m_reader;
    QList<RuleSystemPermissionState> m_states;
    std::shared_ptr<RefreshRequest> m_latest = std::make_shared<RefreshRequest>();
};

/// The note under a component that still needs a permission: a divider, the sentence naming
/// the missing permissions and one link that starts granting the first of them. Draws nothing
/// while every requirement is granted (or not read yet). Reads again when the application
/// becomes active, on the permission, launch-at-login and open-settings notifications, and
/// after its own button.
class RuleSystemPermissionRequirementView final : public QWidget {
    Q_OBJECT
public:
    struct Configuration {
        QList<RuleSystemPermissionRequirement> requirements;
        qreal actionSpacing = 4;
        bool appliesHorizontalPadding = false;
        bool appliesBottomPadding = false;
        qreal topPadding = 0;
        /// Told (permission key, action key) of every use of the button.
        std::function<void(const QString&, const QString&)> onPermissionAction;
    };

    RuleSystemPermissionRequirementView(Configuration configuration, RuleSystemPermissionServices services,
                                        RuleSystemPermissionActionReporting reporting = {},
                                        QWidget* parent = nullptr);

    const RuleSystemPermissionRequirementStates& states() const { return *m_states; }
    void setReporting(RuleSystemPermissionActionReporting reporting) { m_reporting = std::move(reporting); }
    AutomationLinkButton* actionButton() const { return m_button; }
    RuleSystemPermissionMessageView* message() const { return m_message; }

    /// What the button does, for the first missing permission.
    void handlePermissionAction();

private:
    void showStates();

    Configuration m_configuration;
    RuleSystemPermissionServices m_services;
    RuleSystemPermissionActionReporting m_reporting;
    RuleSystemPermissionRequirementStates* m_states;
    QWidget* m_body;
    RuleSystemPermissionMessageView* m_message;
    AutomationLinkButton* m_button = nullptr;
    QWidget* m_buttonRow;
};

} // namespace mivo
