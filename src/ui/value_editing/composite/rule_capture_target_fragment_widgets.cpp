#include "ui/value_editing/composite/rule_capture_target_fragment_widgets.h"

#include "ui/controls/rule_inline_enum_picker.h"
#include "ui/controls/rule_region_editors.h"
#include "ui/controls/text/rule_inline_variable_picker.h"
#include "ui/value_editing/composite/rule_window_parameter_widgets.h"

namespace mivo {

namespace {

using Context = RuleComponentEditorPresentationContext;
using Fragment = RuleCaptureTargetEditorFragment;

RuleCaptureTargetFragmentEditor editorOf(const RuleComponentInlineEditorPart& part, const Context& context) {
    return {part.captureFragment, context.binding(*part.parameter), context.variableScope,
            capturePurpose(context.instance.get().key)};
}

RuleInlineVariableLabelConfiguration
windowVariableConfiguration(const RuleCaptureTargetFragmentEditor& editor) {
    RuleInlineVariableLabelConfiguration configuration;
    configuration.placeholder = QStringLiteral("Window");
    configuration.scope = editor.scope;
    configuration.supportsVariable = &RuleCaptureTargetFragmentEditor::supportsVariable;
    return configuration;
}

/// One control of the sentence; it always fits the rebuilt sentence.
RuleInlinePartSlot slotOf(const RuleComponentInlineEditorPart& part, QWidget* widget = nullptr,
                          std::function<void(const Context&)> refresh = {}) {
    RuleInlinePartSlot slot;
    slot.part = part;
    slot.widget = widget;
    slot.refresh = std::move(refresh);
    return slot;
}

} // namespace

RuleSpatialTargetPicker captureTargetKindPicker(const RuleCaptureTargetFragmentEditor& editor,
                                                RuleScreenRegionCaptureController* regionCapture) {
    const RuleCaptureTarget target = editor.target();
    RuleSpatialTargetPicker picker;
    picker.kind = target.kind;
    picker.screenIdentifier = target.screenIdentifier;
    picker.window = target.variable;
    picker.scope = editor.scope;
    picker.titleOverride = editor.titleOverride();
    picker.isConfigured = editor.isConfigured();
    picker.screenLeadingItems = editor.screenLeadingItems(regionCapture);
    picker.selectScreen = [editor](const QString& id) {
        editor.selectScreen(id);
    };
    picker.selectWindow = [editor](const std::optional<RuleVariableReference>& window) {
        editor.selectWindow(window);
    };
    return picker;
}

RuleInlinePartSlot makeCaptureTargetFragmentSlot(const RuleComponentInlineEditorPart& part,
                                                 const Context& context,
                                                 const RuleInlineControlServices& services) {
    if (!part.parameter) {
        return slotOf(part);
    }
    const RuleComponentInlineEditorPart fragment = part;
    const RuleCaptureTargetFragmentEditor editor = editorOf(part, context);
    switch (part.captureFragment) {
    case Fragment::kind: {
        if (!services.screens) {
            return slotOf(part);
        }
        RuleScreenRegionCaptureController* regionCapture = services.regionCapture;
        auto* picker = new RuleSpatialTargetPickerWidget(captureTargetKindPicker(editor, regionCapture),
                                                         *services.screens, services.settings);
        return slotOf(part, picker, [picker, fragment, regionCapture](const Context& fresh) {
            picker->setPicker(captureTargetKindPicker(editorOf(fragment, fresh), regionCapture));
        });
    }
    case Fragment::screenMode: {
        auto* picker = new RuleInlineEnumPicker(editor.screenModePicker(), editor.screenMode());
        return slotOf(part, picker, [picker, fragment](const Context& fresh) {
            picker->setConfiguration(editorOf(fragment, fresh).screenModePicker());
            picker->refresh();
        });
    }
    case Fragment::regionPosition: {
        if (!services.clock) {
            return slotOf(part);
        }
        auto* position = new RuleInlineRegionPositionEditor(*services.clock, RuleRegionFixedUnit::points);
        position->setConfiguration(editor.regionPosition().get());
        // The editor's binding reads through the context's, which stays valid.
        QObject::connect(position, &RuleInlineRegionPositionEditor::configurationEdited, position,
                         [binding = editor.regionPosition()](const RuleRegionPositionConfiguration& next) {
                             binding.set(next);
                         });
        return slotOf(part, position, [position, fragment](const Context& fresh) {
            position->setConfiguration(editorOf(fragment, fresh).regionPosition().get());
        });
    }
    case Fragment::regionSize: {
        if (!services.clock) {
            return slotOf(part);
        }
        auto* size = new RuleInlineRegionSizeEditor(*services.clock, RuleRegionFixedUnit::points);
        size->setConfiguration(editor.regionSize().get());
        QObject::connect(
            size, &RuleInlineRegionSizeEditor::configurationEdited, size,
            [binding = editor.regionSize()](const RuleRegionSizeConfiguration& next) { binding.set(next); });
        return slotOf(part, size, [size, fragment](const Context& fresh) {
            size->setConfiguration(editorOf(fragment, fresh).regionSize().get());
        });
    }
    case Fragment::screen: {
        if (!services.screens) {
            return slotOf(part);
        }
        auto* picker = new RuleWindowScreenMenuPickerWidget(editor.screen(), editor.screenCommands(),
                                                            *services.screens, services.regionCapture);
        return slotOf(part, picker, [picker, fragment](const Context& fresh) {
            const RuleCaptureTargetFragmentEditor next = editorOf(fragment, fresh);
            picker->setValue(next.screen(), next.screenCommands());
        });
    }
    case Fragment::variable: {
        if (!services.clock || !services.settings) {
            return slotOf(part);
        }
        auto* picker = new RuleInlineVariablePicker(*services.clock, *services.settings,
                                                    windowVariableConfiguration(editor), editor.variable());
        return slotOf(part, picker, [picker, fragment](const Context& fresh) {
            picker->setConfiguration(windowVariableConfiguration(editorOf(fragment, fresh)));
            picker->refresh();
        });
    }
    }
    return slotOf(part);
}

} // namespace mivo
