#pragma once

#include "ui/controls/rule_inline_enum_picker.h"
#include "ui/value_editing/rule_component_parameter_bindings.h"

#include <QList>
#include <QString>
#include <optional>

namespace mivo {

/// The control that edits a whole parameter inside a sentence, with its settings: what the
/// factory builds for a `component` or an `inlineValue` part. A pure choice from the parameter,
/// the component kind and the preferred width; the bindings are made fresh by the factory.
struct RuleInlineParameterControl {
    enum class Kind {
        /// Edited through parts of its own (region, point target).
        nothing,
        applicationList,
        openApplication,
        scriptFile,
        fileResource,
        imageConversion,
        imageResize,
        imageSource,
        /// Capture target parameters, drawn as an inert chip.
        windowParameter,
        windowTarget,
        windowScreen,
        windowPosition,
        windowSize,
        application,
        audioOutputDevicePicker,
        numericValue,
        enumPicker,
        valueEditor,
        folderPicker,
        monthDaysPicker,
        modifierPicker,
        monthPicker,
        timePicker,
        hotkeyRecorder,
        shortcutPicker,
        typedString,
        weekdayPicker,
        yearlyDatesPicker,
    };
    /// Which of the context's bindings the control writes through.
    enum class Binding { value, text, listText, hotkey, none };

    Kind kind = Kind::nothing;
    Binding binding = Binding::none;
    /// The localised parameter title, or the option menu's title.
    QString title;
    std::optional<QString> placeholder;
    std::optional<double> width;
    /// Time pickers: 24 for an end boundary, else 23.
    int maximumHour = 23;
    /// Option menus: the options in schema order.
    QList<RuleValueMenuOption> options;
    /// Generic value editors: whether an emptied number field falls back to the default.
    bool usesDefaultAsEmptyFallback = false;
    /// Number editors with variables: the note on a chosen variable's range.
    bool showsVariableRangeInfo = false;

    friend bool operator==(const RuleInlineParameterControl&, const RuleInlineParameterControl&) = default;
};

/// The control of a `component` part: composite displays get their editors, region and point
/// parameters nothing, any other display `inlineValueControl` without a width.
RuleInlineParameterControl inlineComponentControl(const RuleParameterDefinition& parameter,
                                                  const RuleComponentEditorPresentationContext& context);
/// The control of an `inlineValue` part (and of a plain `component` part).
RuleInlineParameterControl inlineValueControl(const RuleParameterDefinition& parameter,
                                              const RuleComponentEditorPresentationContext& context,
                                              std::optional<double> preferredWidth);

} // namespace mivo
