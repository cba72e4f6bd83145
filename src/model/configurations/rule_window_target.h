#pragma once

#include "model/configurations/rule_raw_values.h"
#include "model/configurations/window_target_options.h"
#include "model/document/rule_application_reference.h"
#include "model/document/rule_component_value.h"
#include "model/variables/rule_variable_reference.h"

#include <optional>

namespace mivo {

enum class RuleWindowTargetSource {
    application,     ///< windows of one chosen application
    allApplications, ///< windows of every application
    variable,        ///< the one window a variable holds
};

template <> struct RuleRawValues<RuleWindowTargetSource> {
    static constexpr std::pair<RuleWindowTargetSource, const char*> cases[] = {
        {RuleWindowTargetSource::application, "specific-app"},
        {RuleWindowTargetSource::allApplications, "all-applications"},
        {RuleWindowTargetSource::variable, "specific-window"},
    };
};

/// The window or windows a window action works on: the "window" parameter of the window
/// actions.
///
/// Stored as {"source", "scope"?, "application"?, reference keys?}. Reading keeps the record
/// consistent: all applications always means all windows and neither application nor
/// variable; a window variable is always the last-used scope without an application; an
/// application target holds no variable.
struct RuleWindowTarget {
    RuleWindowTargetSource source = RuleWindowTargetSource::application;
    RuleWindowTargetScope scope = RuleWindowTargetScope::lastUsed;
    std::optional<RuleApplicationReference> application;
    std::optional<RuleVariableReference> variable;

    /// Pass the null value for a parameter without a value. Option texts are trimmed and
    /// compared case-sensitively; unknown ones fall back to `application` and `lastUsed`.
    /// Never fails.
    static RuleWindowTarget fromComponentValue(const RuleComponentValue& value);
    RuleComponentValue componentValue() const;
    /// A specified application; always for all applications; a complete window reference.
    bool isConfigured() const;

    /// {"source": "specific-app", "scope": "last-used"}: the catalogue's default for "window".
    static const RuleComponentValue& defaultComponentValue();

    /// Whether a window variable can be the target of the component: the activate action
    /// cannot target the focused window (it is already in front); everything else can.
    static bool isActivatableTarget(const RuleVariableReference& reference, const QString& componentKey);

    friend bool operator==(const RuleWindowTarget&, const RuleWindowTarget&) = default;
};

/// Where a window size's width or height comes from, stored under "widthSource" and
/// "heightSource".
enum class RuleWindowDimensionSource {
    custom,     ///< a typed number
    screen,     ///< the screen's full size
    halfScreen, ///< half the screen; stored in lower camel case, unlike the other options
};

template <> struct RuleRawValues<RuleWindowDimensionSource> {
    static constexpr std::pair<RuleWindowDimensionSource, const char*> cases[] = {
        {RuleWindowDimensionSource::custom, "custom"},
        {RuleWindowDimensionSource::screen, "screen"},
        {RuleWindowDimensionSource::halfScreen, "halfScreen"},
    };
};

} // namespace mivo
