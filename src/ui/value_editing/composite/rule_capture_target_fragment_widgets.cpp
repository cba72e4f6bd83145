#include "ui/value_editing/composite/rule_capture_target_fragment_widgets.h"

#include "ui/controls/rule_inline_enum_picker.h"
#include "ui/controls/rule_region_editors.h"

namespace mivo {

namespace {

using Context = RuleComponentEditorPresentationContext;
using Fragment = RuleCaptureTargetEditorFragment;

RuleCaptureTargetFragmentEditor editorOf(const RuleComponentInlineEditorPart& part, const Context& context) {
    return {part.captureFragment, context.binding(*part.parameter), context.variableScope,
            capturePurpose(context.instance.get().key)};
}

FloatingContextMenuItem commandItem(const QString& title, std::function<void()> action) {
    FloatingContextMenuItem item;
    item.title = title;
    item.action = std::move(action);
    return item;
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
    if (regionCapture) {
        picker.screenLeadingItems.append(
            commandItem(QStringLiteral("Capture Area…"), [editor, regionCapture] {
                RuleCaptureTargetFragmentEditor::captureArea(editor, *regionCapture);
            }));
    }
    picker.screenLeadingItems.append(
        commandItem(QStringLiteral("Capture on Run…"), [editor] { editor.captureOnRun(); }));
    picker.screenLeadingItems.append(FloatingContextMenuItem::sharedSeparator());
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
        return {part, nullptr, {}};
    }
    const RuleComponentInlineEditorPart fragment = part;
    const RuleCaptureTargetFragmentEditor editor = editorOf(part, context);
    switch (part.captureFragment) {
    case Fragment::kind: {
        if (!services.screens) {
            return {part, nullptr, {}};
        }
        RuleScreenRegionCaptureController* regionCapture = services.regionCapture;
        auto* picker = new RuleSpatialTargetPickerWidget(captureTargetKindPicker(editor, regionCapture),
                                                         *services.screens, services.settings);
        return {part, picker, [picker, fragment, regionCapture](const Context& fresh) {
                    picker->setPicker(captureTargetKindPicker(editorOf(fragment, fresh), regionCapture));
                }};
    }
    case Fragment::screenMode: {
        auto* picker = new RuleInlineEnumPicker(editor.screenModePicker(), editor.screenMode());
        return {part, picker, [picker, fragment](const Context& fresh) {
                    picker->setConfiguration(editorOf(fragment, fresh).screenModePicker());
                    picker->refresh();
                }};
    }
    case Fragment::regionPosition: {
        if (!services.clock) {
            return {part, nullptr, {}};
        }
        auto* position = new RuleInlineRegionPositionEditor(*services.clock, RuleRegionFixedUnit::points);
        position->setConfiguration(editor.regionPosition().get());
        // The editor's binding reads through the context's, which stays valid.
        QObject::connect(position, &RuleInlineRegionPositionEditor::configurationEdited, position,
                         [binding = editor.regionPosition()](const RuleRegionPositionConfiguration& next) {
                             binding.set(next);
                         });
        return {part, position, [position, fragment](const Context& fresh) {
                    position->setConfiguration(editorOf(fragment, fresh).regionPosition().get());
                }};
    }
    case Fragment::regionSize: {
        if (!services.clock) {
            return {part, nullptr, {}};
        }
        auto* size = new RuleInlineRegionSizeEditor(*services.clock, RuleRegionFixedUnit::points);
        size->setConfiguration(editor.regionSize().get());
        QObject::connect(
            size, &RuleInlineRegionSizeEditor::configurationEdited, size,
            [binding = editor.regionSize()](const RuleRegionSizeConfiguration& next) { binding.set(next); });
        return {part, size, [size, fragment](const Context& fresh) {
                    size->setConfiguration(editorOf(fragment, fresh).regionSize().get());
                }};
    }
    // The sentence places neither the screen menu nor the window picker on its own.
    case Fragment::screen:
    case Fragment::variable:
        break;
    }
    return {part, nullptr, {}};
}

} // namespace mivo
