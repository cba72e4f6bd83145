#pragma once

#include "model/configurations/rule_raw_values.h"
#include "model/document/rule_component_value.h"

#include <QRectF>
#include <QString>
#include <optional>

namespace mivo {

/// Where a region lies in its container.
enum class RuleRegionPositionMode {
    center,      ///< centred in the container
    coordinates, ///< top-left corner at (x, y) from the container's top-left corner
};

template <> struct RuleRawValues<RuleRegionPositionMode> {
    static constexpr std::pair<RuleRegionPositionMode, const char*> cases[] = {
        {RuleRegionPositionMode::center, "center"},
        {RuleRegionPositionMode::coordinates, "coordinates"},
    };
};

/// How a region's width and height are read.
enum class RuleRegionSizeMode {
    fixed,      ///< lengths in the container's unit (image pixels, screen points)
    percentage, ///< percentages of the container's width and height; above 100 is allowed
};

template <> struct RuleRawValues<RuleRegionSizeMode> {
    static constexpr std::pair<RuleRegionSizeMode, const char*> cases[] = {
        {RuleRegionSizeMode::fixed, "fixed"},
        {RuleRegionSizeMode::percentage, "percentage"},
    };
};

/// The position of a region: "cropPosition" of the crop action, and the area of a capture
/// target.
///
/// Stored as {"positionMode", "x"?, "y"?}. A mode text that names no case is held and written
/// back unchanged, so a file from a newer version keeps it; the region is invalid meanwhile.
struct RuleRegionPositionConfiguration {
    RuleRegionPositionMode mode = RuleRegionPositionMode::center;
    std::optional<double> x;
    std::optional<double> y;
    std::optional<QString> unsupportedModeRawValue;

    /// Pass the null value for a parameter without a value. A missing or non-string mode is
    /// `center`; an unknown one is `center` with the text held. Never fails.
    static RuleRegionPositionConfiguration fromComponentValue(const RuleComponentValue& value);
    RuleComponentValue componentValue() const;
    /// No held text; for coordinates, both present, finite and at least 0.
    bool isValid() const;
    /// "Center", "10 px, 20 px" ("X" or "Y" for a missing one), or "Unsupported".
    QString summary(const QString& unit) const;

    /// {"positionMode": "center"}: the catalogue's default for "cropPosition".
    static const RuleComponentValue& defaultComponentValue();

    friend bool operator==(const RuleRegionPositionConfiguration&,
                           const RuleRegionPositionConfiguration&) = default;
};

/// The size of a region: "cropSize" of the crop action, and the area of a capture target.
///
/// Stored as {"sizeMode", "width"?, "height"?}. A missing mode reads as `percentage`, not
/// `fixed`; an unknown mode text is held as for the position.
struct RuleRegionSizeConfiguration {
    RuleRegionSizeMode mode = RuleRegionSizeMode::percentage;
    std::optional<double> width;
    std::optional<double> height;
    std::optional<QString> unsupportedModeRawValue;

    /// Pass the null value for a parameter without a value. Never fails.
    static RuleRegionSizeConfiguration fromComponentValue(const RuleComponentValue& value);
    RuleComponentValue componentValue() const;
    /// No held text; width and height present, finite and greater than 0 (no upper bound).
    bool isValid() const;
    /// "640 px × 480 px", "50 % × 50 %" ("Width" or "Height" for a missing one), or
    /// "Unsupported".
    QString summary(const QString& unit) const;

    /// {"sizeMode": "percentage"}: the catalogue's default for "cropSize"; invalid until the
    /// user enters a width and height.
    static const RuleComponentValue& defaultComponentValue();

    friend bool operator==(const RuleRegionSizeConfiguration&, const RuleRegionSizeConfiguration&) = default;
};

/// The rectangle a position and size give inside a container of `containerWidth` ×
/// `containerHeight`: whole numbers, a size of at least 1 × 1. Not clipped: a region may reach
/// beyond the container (a centred region larger than it has a negative origin); callers
/// decide what that means. None when either record is invalid or the container is empty.
std::optional<QRectF> regionFrame(const RuleRegionPositionConfiguration& position,
                                  const RuleRegionSizeConfiguration& size, double containerWidth,
                                  double containerHeight);

/// `localeNumberText` with at most two fraction digits ("12.35", "1,920").
QString regionNumberText(double value);

} // namespace mivo
