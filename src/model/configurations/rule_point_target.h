#pragma once

#include "model/configurations/rule_spatial_target_kind.h"
#include "model/document/rule_component_value.h"
#include "model/variables/rule_variable_reference.h"

#include <QSet>
#include <optional>

namespace mivo {

/// How a point target's coordinates are read.
enum class RulePointCoordinateMode {
    fixed,      ///< offsets from the target's top-left corner
    percentage, ///< 0 to 100 percent of the target's width and height
};

template <> struct RuleRawValues<RulePointCoordinateMode> {
    static constexpr std::pair<RulePointCoordinateMode, const char*> cases[] = {
        {RulePointCoordinateMode::fixed, "fixed"},
        {RulePointCoordinateMode::percentage, "percentage"},
    };
};

/// A point on a screen or inside a window, each coordinate a number or a variable: the
/// "position" parameter of the mouse-move action.
///
/// Stored as {"kind", "coordinateMode", "screen"?, "window"? (a nested reference), "x", "y"};
/// the coordinates are kept exactly as stored, so a sourced dictionary stays one.
struct RulePointTarget {
    RuleSpatialTargetKind kind = RuleSpatialTargetKind::screen;
    RulePointCoordinateMode coordinateMode = RulePointCoordinateMode::fixed;
    /// The screen's identifier as the screen picker writes it; used for screen targets.
    std::optional<QString> screenIdentifier;
    /// The variable naming the window; used for window targets.
    std::optional<RuleVariableReference> window;
    RuleComponentValue xValue;
    RuleComponentValue yValue;

    /// The default record: a screen target in fixed mode at 0, 0, the focused window as
    /// its window reference.
    static RulePointTarget defaultTarget();

    /// Pass the null value for a parameter without a value. Anything but a dictionary gives
    /// the default record; never fails.
    static RulePointTarget fromComponentValue(const RuleComponentValue& value);
    /// Writes the coordinates always, a missing one as null.
    RuleComponentValue componentValue() const;
    /// Both coordinates valid, and a screen for a screen target or a complete window reference
    /// for a window target.
    bool isConfigured() const;
    /// A finite number of at least 0 (at most 100 in percentage mode), or a sourced variable.
    static bool isCoordinateValid(const RuleComponentValue& coordinate, RulePointCoordinateMode mode);
    /// The sourced variables of the coordinates, and the window reference of a window target.
    QSet<RuleVariableReference> referencedVariables() const;

    /// The encoded default record, the catalogue's default for point parameters.
    static const RuleComponentValue& defaultComponentValue();

    friend bool operator==(const RulePointTarget&, const RulePointTarget&) = default;
};

} // namespace mivo
