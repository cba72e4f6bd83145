#pragma once

#include "model/configurations/rule_raw_values.h"
#include "model/configurations/rule_region_configuration.h"
#include "model/configurations/rule_spatial_target_kind.h"
#include "model/document/rule_component_value.h"
#include "model/schema/rule_value_schema.h"
#include "model/variables/rule_variable_reference.h"

#include <QString>
#include <optional>

namespace mivo {

/// How much of the screen a screen capture takes.
enum class RuleCaptureScreenMode {
    fullScreen,    ///< the whole screen
    specifiedArea, ///< the area given by the region fields
    captureOnRun,  ///< an area the user drags out when the action runs
};

template <> struct RuleRawValues<RuleCaptureScreenMode> {
    static constexpr std::pair<RuleCaptureScreenMode, const char*> cases[] = {
        {RuleCaptureScreenMode::fullScreen, "full-screen"},
        {RuleCaptureScreenMode::specifiedArea, "specified-area"},
        {RuleCaptureScreenMode::captureOnRun, "capture-on-run"},
    };
};

/// The menu entry of a screen mode: key the raw value, "Full Screen", "full screen".
RuleValueOption option(RuleCaptureScreenMode mode);

/// What an image-capture action takes its picture from: the "captureTarget" parameter of the
/// screen-capture and text-recognition actions.
///
/// Stored as {"kind", "screenMode", "positionMode", "sizeMode", "screen"?, "x"?, "y"?,
/// "width"?, "height"?, reference keys?}. Every field is kept whatever the kind and mode, so
/// switching a capture from window to screen and back loses nothing. Option texts are read
/// trimmed; unknown kind and screen-mode texts fall back silently, unknown position and size
/// mode texts are held and written back.
struct RuleCaptureTarget {
    RuleSpatialTargetKind kind = RuleSpatialTargetKind::screen;
    /// The screen's identifier as the screen picker writes it.
    std::optional<QString> screenIdentifier;
    RuleCaptureScreenMode screenMode = RuleCaptureScreenMode::fullScreen;
    RuleRegionPositionMode positionMode = RuleRegionPositionMode::center;
    RuleRegionSizeMode sizeMode = RuleRegionSizeMode::percentage;
    std::optional<double> x;
    std::optional<double> y;
    std::optional<double> width;
    std::optional<double> height;
    /// The window to capture for a window capture; decoding always supplies one (the focused
    /// window when none is stored).
    std::optional<RuleVariableReference> variable;
    std::optional<QString> unsupportedPositionModeRawValue;
    std::optional<QString> unsupportedSizeModeRawValue;

    /// The default record: the full screen, no screen chosen yet, the focused window.
    static RuleCaptureTarget defaultTarget();

    /// Pass the null value for a parameter without a value: anything but a dictionary gives
    /// the default record. Never fails.
    static RuleCaptureTarget fromComponentValue(const RuleComponentValue& value);
    RuleComponentValue componentValue() const;
    /// A window capture needs a complete window reference; a screen capture on run needs
    /// nothing; otherwise a screen, and for a specified area a valid position and size.
    bool isConfigured() const;

    /// The area's position and size as region records; a held mode text makes them invalid.
    RuleRegionPositionConfiguration regionPosition() const;
    RuleRegionSizeConfiguration regionSize() const;

    /// The encoded default record: the catalogue's default for "captureTarget".
    static const RuleComponentValue& defaultComponentValue();

    friend bool operator==(const RuleCaptureTarget&, const RuleCaptureTarget&) = default;
};

} // namespace mivo
