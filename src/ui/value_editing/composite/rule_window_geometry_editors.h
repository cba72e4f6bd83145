#pragma once

#include "model/configurations/window_target_options.h"
#include "ui/controls/rule_inline_enum_picker.h"
#include "ui/value_editing/rule_component_value_projections.h"
#include "ui/value_editing/rule_inline_value_variant.h"

namespace mivo {

// The window position (a half of the screen) and window size (a width and a height) values are
// dictionaries. Each write reads the stored dictionary afresh, sets one entry and writes the
// whole back, so entries the editor does not show are kept.

/// The half of the screen a window is moved to, stored under "preset".
struct RuleWindowPositionInlineEditor {
    RuleValueSchema schema;
    RuleValueBinding value;

    /// The stored preset; left half for anything else.
    RuleWindowPositionPreset currentPreset() const;
    /// The options of the schema's "preset" field, in its order; none without that field.
    QList<RuleValueMenuOption> presetOptions() const;
    /// Stores a preset's key; any other text writes nothing.
    void setPreset(const QString& key) const;

    /// Titled with the current preset's sentence title ("left half").
    RuleInlineEnumPickerConfiguration pickerConfiguration() const;
    ValueBinding<QString> selection() const;
};

/// A window's width and height, each a number or the full or half screen.
struct RuleWindowGeometryInlineEditor {
    struct Dimension {
        QString title;
        QString numberKey;
        QString sourceKey;
    };
    static Dimension width() {
        return {QStringLiteral("Width"), QStringLiteral("width"), QStringLiteral("widthSource")};
    }
    static Dimension height() {
        return {QStringLiteral("Height"), QStringLiteral("height"), QStringLiteral("heightSource")};
    }

    RuleValueSchema schema;
    RuleValueBinding value;

    /// The stored number: whole values without fraction ("1200"), others in the shortest form
    /// that reads back ("12.5"); empty when there is no finite number.
    QString dimensionText(const Dimension& dimension) const;
    /// Stores the number of a text that is wholly a finite decimal number in the C locale;
    /// anything else (empty text, "inf", "nan", a number beyond the double range) writes nothing.
    void setDimensionText(const Dimension& dimension, const QString& text) const;
    /// "custom", "screen" or "halfScreen"; "custom" for anything else.
    QString dimensionSource(const Dimension& dimension) const;
    /// Stores one of the three sources; any other text writes nothing.
    void setDimensionSource(const Dimension& dimension, const QString& source) const;
    /// "Enter Width" (a text field), "Full Screen" and "Half Screen", chosen by the source.
    RuleInlineVariantValueConfiguration dimensionVariants(const Dimension& dimension) const;
};

/// A finite number wholly spelt in decimal in the C locale (an optional sign, digits, a point,
/// an exponent); none for anything else.
std::optional<double> finiteDecimalNumber(const QString& text);

} // namespace mivo
