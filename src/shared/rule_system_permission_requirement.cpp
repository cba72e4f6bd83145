#include "shared/rule_system_permission_requirement.h"

#include "shared/localization.h"

namespace mivo {

namespace {

struct RequirementTexts {
    const char16_t* raw;
    const char16_t* messageKey;
    const char16_t* message;
};

// In case order.
constexpr std::array<RequirementTexts, 9> kTexts{{
    {u"accessibility", u"permission.accessibility.action-message", u"Allow Accessibility access."},
    {u"bluetooth", u"permission.bluetooth.action-message", u"Allow Bluetooth access."},
    {u"launchAtLogin", u"permission.launchAtLogin.action-message",
     u"Enable Launch at Login in App Settings."},
    {u"notifications", u"permission.notifications.action-message", u"Allow Notifications."},
    {u"screenRecording", u"permission.screenRecording.action-message", u"Allow Screen Recording access."},
    {u"automationSystemEvents", u"permission.automationSystemEvents.action-message",
     u"Allow Automation access to System Events."},
    {u"automationGoogleChrome", u"permission.automationGoogleChrome.action-message",
     u"Add Mivo's extension to the browser and turn it on (Settings \u2192 Permissions)."},
    {u"automationSafari", u"permission.automationSafari.action-message",
     u"Allow Automation access to Safari."},
    {u"translationShortcut", u"permission.translationShortcut.action-message",
     u"Install the Mivo translation Shortcut."},
}};

const RequirementTexts& textsOf(RuleSystemPermissionRequirement requirement) {
    return kTexts[static_cast<std::size_t>(requirement)];
}

} // namespace

QList<RuleSystemPermissionRequirement> allRuleSystemPermissionRequirements() {
    return {kAllRuleSystemPermissionRequirements.begin(), kAllRuleSystemPermissionRequirements.end()};
}

QString rawValue(RuleSystemPermissionRequirement requirement) {
    return QString::fromUtf16(textsOf(requirement).raw);
}

std::optional<RuleSystemPermissionRequirement>
ruleSystemPermissionRequirementFromRawValue(const QString& raw) {
    for (auto requirement : kAllRuleSystemPermissionRequirements) {
        if (raw == QStringView(textsOf(requirement).raw)) {
            return requirement;
        }
    }
    return std::nullopt;
}

QString actionMessage(RuleSystemPermissionRequirement requirement) {
    const auto& texts = textsOf(requirement);
    return localizedAppString(QString::fromUtf16(texts.messageKey), QString::fromUtf16(texts.message),
                              AppStringTable::PermissionCopy);
}

QString caseName(RuleSystemPermissionStatus status) {
    switch (status) {
    case RuleSystemPermissionStatus::allowed:
        return QStringLiteral("allowed");
    case RuleSystemPermissionStatus::checking:
        return QStringLiteral("checking");
    case RuleSystemPermissionStatus::notDetermined:
        return QStringLiteral("notDetermined");
    case RuleSystemPermissionStatus::denied:
        return QStringLiteral("denied");
    case RuleSystemPermissionStatus::unsupported:
        return QStringLiteral("unsupported");
    }
    return {};
}

QString actionTitle(const RuleSystemPermissionState& state) {
    switch (state.status) {
    case RuleSystemPermissionStatus::allowed:
    case RuleSystemPermissionStatus::checking:
        return {};
    case RuleSystemPermissionStatus::notDetermined:
    case RuleSystemPermissionStatus::denied:
    case RuleSystemPermissionStatus::unsupported:
        break;
    }
    if (state.requirement == RuleSystemPermissionRequirement::translationShortcut) {
        return localizedAppString(QStringLiteral("permission.action.install-shortcut"),
                                  QStringLiteral("Install Shortcut"), AppStringTable::PermissionCopy);
    }
    if (state.status == RuleSystemPermissionStatus::notDetermined) {
        return localizedAppString(QStringLiteral("permission.action.allow-access"),
                                  QStringLiteral("Allow Access"), AppStringTable::PermissionCopy);
    }
    return localizedAppString(QStringLiteral("permission.action.open-settings"),
                              QStringLiteral("Open Settings"), AppStringTable::PermissionCopy);
}

} // namespace mivo
