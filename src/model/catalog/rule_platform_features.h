#pragma once

#include "model/definitions/rule_component_definition.h"

#include <QList>
#include <array>
#include <bitset>
#include <functional>
#include <memory>
#include <optional>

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
    /// for Mission Control (a missing service counts as a missing feature). Mission Control is
    /// followed: the desktop shell that has it may start or end while the program runs, and the
    /// controller must outlive every catalogue built with these features.
    static RulePlatformFeatures of(const Platform& platform);

    /// Whether the feature is there; a followed one is asked now.
    bool supports(RulePlatformFeature feature) const;
    RulePlatformFeatures& set(RulePlatformFeature feature, bool supported);
    /// Makes `feature` one that comes and goes: `supportedNow` (callable from any thread, cheap)
    /// answers each time it is asked.
    RulePlatformFeatures& follow(RulePlatformFeature feature, std::function<bool()> supportedNow);
    bool isFollowed(RulePlatformFeature feature) const;

    /// Equal when every feature is supported alike now.
    friend bool operator==(const RulePlatformFeatures& first, const RulePlatformFeatures& second);

private:
    static constexpr std::size_t kCount = 5;

    std::bitset<kCount> m_supported;
    std::array<std::shared_ptr<const std::function<bool()>>, kCount> m_followed{};
};

/// The features a definition cannot work without: those its permissions imply (automation
/// of a browser, the translation Shortcut) and those of the script components (AppleScript,
/// Shortcuts) and of Mission Control, named here by key. One table for triggers and actions alike.
QList<RulePlatformFeature> requiredPlatformFeatures(const RuleComponentDefinition& definition);

/// What a component that needs `feature` says while the platform lacks it, in one sentence of the
/// interface language; none where the component's being unsupported says enough.
std::optional<QString> missingFeatureReason(RulePlatformFeature feature);

} // namespace mivo
