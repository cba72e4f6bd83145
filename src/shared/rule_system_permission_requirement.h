#pragma once

#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace mivo {

/// A system permission that a component or variable needs. Stored by its raw value, the case
/// name ("automationSystemEvents"); any other text does not decode.
enum class RuleSystemPermissionRequirement {
    accessibility,
    bluetooth,
    launchAtLogin,
    notifications,
    screenRecording,
    automationSystemEvents,
    automationGoogleChrome,
    automationSafari,
    translationShortcut,
};

/// Every requirement, in case order.
inline constexpr std::array<RuleSystemPermissionRequirement, 9> kAllRuleSystemPermissionRequirements{
    RuleSystemPermissionRequirement::accessibility,
    RuleSystemPermissionRequirement::bluetooth,
    RuleSystemPermissionRequirement::launchAtLogin,
    RuleSystemPermissionRequirement::notifications,
    RuleSystemPermissionRequirement::screenRecording,
    RuleSystemPermissionRequirement::automationSystemEvents,
    RuleSystemPermissionRequirement::automationGoogleChrome,
    RuleSystemPermissionRequirement::automationSafari,
    RuleSystemPermissionRequirement::translationShortcut,
};

QList<RuleSystemPermissionRequirement> allRuleSystemPermissionRequirements();

QString rawValue(RuleSystemPermissionRequirement requirement);
std::optional<RuleSystemPermissionRequirement>
ruleSystemPermissionRequirementFromRawValue(const QString& raw);

/// What the user must do to satisfy the requirement ("Allow Accessibility access."), in the
/// interface language.
QString actionMessage(RuleSystemPermissionRequirement requirement);

/// `checking` means not evaluated yet. Has no stored form; the case names appear in
/// permission signatures.
enum class RuleSystemPermissionStatus { allowed, checking, notDetermined, denied, unsupported };

QString caseName(RuleSystemPermissionStatus status);

/// A requirement with its current status.
struct RuleSystemPermissionState {
    RuleSystemPermissionRequirement requirement = RuleSystemPermissionRequirement::accessibility;
    RuleSystemPermissionStatus status = RuleSystemPermissionStatus::checking;
    /// The system's own words for what is missing, where it has them; empty: `actionMessage`.
    QString message{};

    friend bool operator==(const RuleSystemPermissionState&, const RuleSystemPermissionState&) = default;
};

/// The title of the button that resolves the state ("Allow Access", "Open Settings",
/// "Install Shortcut"); empty when there is nothing to do.
QString actionTitle(const RuleSystemPermissionState& state);

} // namespace mivo
