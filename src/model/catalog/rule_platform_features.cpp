#include "model/catalog/rule_platform_features.h"

#include "model/catalog/action_keys.h"
#include "model/catalog/trigger_keys.h"
#include "platform/permission_probe.h"
#include "platform/platform.h"
#include "platform/script_host.h"
#include "platform/spaces_controller.h"
#include "shared/localization.h"

#include <QHash>

namespace mivo {

RulePlatformFeatures RulePlatformFeatures::all() {
    RulePlatformFeatures features;
    features.m_supported.set();
    return features;
}

RulePlatformFeatures& RulePlatformFeatures::set(RulePlatformFeature feature, bool supported) {
    m_supported.set(static_cast<std::size_t>(feature), supported);
    m_followed.at(static_cast<std::size_t>(feature)).reset();
    return *this;
}

RulePlatformFeatures& RulePlatformFeatures::follow(RulePlatformFeature feature,
                                                   std::function<bool()> supportedNow) {
    m_followed.at(static_cast<std::size_t>(feature)) =
        std::make_shared<const std::function<bool()>>(std::move(supportedNow));
    return *this;
}

bool RulePlatformFeatures::isFollowed(RulePlatformFeature feature) const {
    return m_followed.at(static_cast<std::size_t>(feature)) != nullptr;
}

bool RulePlatformFeatures::supports(RulePlatformFeature feature) const {
    const auto& followed = m_followed.at(static_cast<std::size_t>(feature));
    return followed ? (*followed)() : m_supported.test(static_cast<std::size_t>(feature));
}

bool operator==(const RulePlatformFeatures& first, const RulePlatformFeatures& second) {
    for (std::size_t index = 0; index < RulePlatformFeatures::kCount; ++index) {
        const auto feature = static_cast<RulePlatformFeature>(index);
        if (first.supports(feature) != second.supports(feature)) {
            return false;
        }
    }
    return true;
}

RulePlatformFeatures RulePlatformFeatures::of(const Platform& platform) {
    RulePlatformFeatures features;
    if (platform.scripts) {
        features.set(RulePlatformFeature::appleScript, platform.scripts->canRunAppleScript());
        features.set(RulePlatformFeature::shortcuts, platform.scripts->canRunShortcuts());
    }
    if (platform.permissions) {
        // Whether the system has the automation target at all, not whether it answers now:
        // a browser installed or connected later needs no other catalogue.
        features.set(RulePlatformFeature::googleChromeAutomation,
                     platform.permissions->isAvailable(ProbedPermission::AutomationGoogleChrome));
        features.set(RulePlatformFeature::safariAutomation,
                     platform.permissions->isAvailable(ProbedPermission::AutomationSafari));
    }
    if (platform.spaces) {
        features.follow(RulePlatformFeature::missionControl,
                        [spaces = platform.spaces] { return spaces->canToggleMissionControl(); });
    }
    return features;
}

QList<RulePlatformFeature> requiredPlatformFeatures(const RuleComponentDefinition& definition) {
    static const QHash<QString, RulePlatformFeature> byKey{
        {TriggerKeys::scriptAppleScript, RulePlatformFeature::appleScript},
        {ActionKeys::runAppleScript, RulePlatformFeature::appleScript},
        {ActionKeys::runShortcut, RulePlatformFeature::shortcuts},
        {ActionKeys::editShortcut, RulePlatformFeature::shortcuts},
        {ActionKeys::desktopToggleMissionControl, RulePlatformFeature::missionControl},
    };
    QList<RulePlatformFeature> features;
    const auto add = [&](RulePlatformFeature feature) {
        if (!features.contains(feature)) {
            features.append(feature);
        }
    };
    if (const auto found = byKey.constFind(definition.key.rawValue()); found != byKey.cend()) {
        add(*found);
    }
    for (const RuleSystemPermissionRequirement permission : definition.requiredPermissions) {
        switch (permission) {
        case RuleSystemPermissionRequirement::automationGoogleChrome:
            add(RulePlatformFeature::googleChromeAutomation);
            break;
        case RuleSystemPermissionRequirement::automationSafari:
            add(RulePlatformFeature::safariAutomation);
            break;
        case RuleSystemPermissionRequirement::translationShortcut:
            add(RulePlatformFeature::shortcuts);
            break;
        default:
            break;
        }
    }
    return features;
}

std::optional<QString> missingFeatureReason(RulePlatformFeature feature) {
    switch (feature) {
    case RulePlatformFeature::missionControl:
        return localizedAppString(QStringLiteral("component.unsupported-reason.mission-control"),
                                  QStringLiteral("Mission Control needs GNOME Shell or KDE Plasma."));
    case RulePlatformFeature::appleScript:
    case RulePlatformFeature::shortcuts:
    case RulePlatformFeature::googleChromeAutomation:
    case RulePlatformFeature::safariAutomation:
        break;
    }
    return std::nullopt;
}

} // namespace mivo
