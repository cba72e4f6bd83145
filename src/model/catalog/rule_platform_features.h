#pragma once

#include "model/definitions/rule_component_definition.h"

#include <QList>
#include <bitset>

namespace mivo {

struct Platform;

/// Things a component can need that a platform may not have at all (as opposed to a
/// permission the user has not granted yet).
enum class RulePlatformFeature {
    appleScript,
    shortcuts,
    googleChromeAutomation,
    safariAutomation,
    missionControl,
};

/// The features a running platform has. A component that needs a missing one is offered
/// nowhere, and a stored instance of it shows as unsupported.
class RulePlatformFeatures final {
public:
    /// Every feature, as on the simulated desktop.
    static RulePlatformFeatures all();
    /// None.
    static RulePlatformFeatures none() { return RulePlatformFeatures(); }
    /// Asks the platform's services: the script host for AppleScript and Shortcuts, the
    /// permission probe for the automation targets that exist here, the Spaces controller
    /// for Mission Control (a missing service counts as a missing feature).
    static RulePlatformFeatures of(const Platform& platform);

    bool supports(RulePlatformFeature feature) const {
        return m_supported.test(static_cast<std::size_t>(feature));
    }
    RulePlatformFeatures& set(RulePlatformFeature feature, bool supported);

    friend bool operator==(const RulePlatformFeatures&, const RulePlatformFeatures&) = default;

private:
    std::bitset<5> m_supported;
};

/// The features a definition cannot work without: those its permissions imply (automation
/// of a browser, the translation Shortcut) and those of the script components (AppleScript,
/// Shortcuts) and of Mission Control, named here by key. One table for triggers and actions alike.
QList<RulePlatformFeature> requiredPlatformFeatures(const RuleComponentDefinition& definition);

} // namespace mivo
