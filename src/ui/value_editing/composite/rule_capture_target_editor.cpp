#include "ui/value_editing/composite/rule_capture_target_editor.h"

#include "shared/localization.h"

namespace mivo {

namespace {

using Part = RuleComponentInlineEditorPart;
using Fragment = RuleCaptureTargetEditorFragment;

Part fragmentPart(const RuleParameterDefinition& parameter, Fragment fragment) {
    Part part = Part::of(Part::Kind::captureTarget, parameter);
    part.captureFragment = fragment;
    return part;
}

} // namespace

QList<Part> captureTargetInlineParts(const RuleParameterDefinition& parameter,
                                     const RuleComponentEditorPresentationContext& context) {
    const RuleCaptureTarget target = RuleCaptureTarget::fromComponentValue(context.binding(parameter).get());
    // The words and controls stand as the node's sentence reads the target: "screen from LEFT as
    // full screen", "screen as capture on run", "window using Focused Window".
    QList<Part> parts{fragmentPart(parameter, Fragment::kind)};
    if (target.kind == RuleSpatialTargetKind::window) {
        parts.append(Part::word(QStringLiteral("using")));
        parts.append(fragmentPart(parameter, Fragment::variable));
        return parts;
    }
    if (target.screenMode != RuleCaptureScreenMode::captureOnRun) {
        parts.append(Part::word(QStringLiteral("from")));
        parts.append(fragmentPart(parameter, Fragment::screen));
    }
    parts.append(Part::word(QStringLiteral("as")));
    parts.append(fragmentPart(parameter, Fragment::screenMode));
    if (target.screenMode == RuleCaptureScreenMode::specifiedArea) {
        QString lead = QStringLiteral("with position");
        if (!target.unsupportedPositionModeRawValue) {
            lead = target.positionMode == RuleRegionPositionMode::coordinates
                       ? QStringLiteral("starting from the top-left at")
                       : QStringLiteral("from the");
        }
        parts.append(Part::word(lead));
        parts.append(fragmentPart(parameter, Fragment::regionPosition));
        parts.append(Part::word(QStringLiteral("with a size of")));
        parts.append(fragmentPart(parameter, Fragment::regionSize));
    }
    return parts;
}

std::optional<QString> RuleCaptureTargetFragmentEditor::titleOverride() const {
    return option(target().kind).localizedSentenceTitle();
}

bool RuleCaptureTargetFragmentEditor::isConfigured() const { return true; }

void RuleCaptureTargetFragmentEditor::selectScreen(const QString& screenIdentifier) const {
    RuleCaptureTarget current = target();
    current.kind = RuleSpatialTargetKind::screen;
    current.screenIdentifier = screenIdentifier;
    current.screenMode = RuleCaptureScreenMode::fullScreen;
    write(current);
}

void RuleCaptureTargetFragmentEditor::selectWindow(const std::optional<RuleVariableReference>& window) const {
    RuleCaptureTarget current = target();
    current.kind = RuleSpatialTargetKind::window;
    current.variable = window;
    write(current);
}

void RuleCaptureTargetFragmentEditor::captureOnRun() const {
    RuleCaptureTarget current = target();
    current.kind = RuleSpatialTargetKind::screen;
    current.screenIdentifier.reset();
    current.screenMode = RuleCaptureScreenMode::captureOnRun;
    current.x.reset();
    current.y.reset();
    current.width.reset();
    current.height.reset();
    write(current);
}

void RuleCaptureTargetFragmentEditor::applyRegionSelection(const RuleScreenRegionSelection& selection) const {
    RuleCaptureTarget current = target();
    current.kind = RuleSpatialTargetKind::screen;
    current.screenIdentifier = selection.screenIdentifier;
    current.screenMode = RuleCaptureScreenMode::specifiedArea;
    current.positionMode = RuleRegionPositionMode::coordinates;
    current.sizeMode = RuleRegionSizeMode::fixed;
    // Otherwise the held texts would be written in place of the modes just chosen.
    current.unsupportedPositionModeRawValue.reset();
    current.unsupportedSizeModeRawValue.reset();
    current.x = selection.x;
    current.y = selection.y;
    current.width = selection.width;
    current.height = selection.height;
    write(current);
}

QCoro::Task<void>
RuleCaptureTargetFragmentEditor::captureArea(RuleCaptureTargetFragmentEditor editor,
                                             RuleScreenRegionCaptureController& controller) {
    // Not a coroutine itself: the editor lives in the closure the capture holds, and nowhere else.
    const RuleScreenRegionCapturePurpose purpose = editor.capturePurpose;
    return RuleWindowScreenInlinePicker::captureArea(
        controller, purpose, [editor = std::move(editor)](const RuleScreenRegionSelection& selection) {
            editor.applyRegionSelection(selection);
        });
}

RuleWindowScreenCaptureCommands RuleCaptureTargetFragmentEditor::screenCommands() const {
    const RuleCaptureTargetFragmentEditor editor = *this;
    return {
        .onManualCapture =
            [editor](const RuleScreenRegionSelection& selection) { editor.applyRegionSelection(selection); },
        .onCaptureOnRun = [editor] { editor.captureOnRun(); },
        .capturePurpose = capturePurpose};
}

QList<FloatingContextMenuItem>
RuleCaptureTargetFragmentEditor::screenLeadingItems(RuleScreenRegionCaptureController* regionCapture) const {
    return RuleWindowScreenInlinePicker::captureCommandItems(screenCommands(), regionCapture);
}

RuleValueBinding RuleCaptureTargetFragmentEditor::screen() const {
    const RuleCaptureTargetFragmentEditor editor = *this;
    return {[editor] {
                const std::optional<QString> identifier = editor.target().screenIdentifier;
                return identifier ? RuleComponentValue::string(*identifier) : RuleComponentValue::null();
            },
            [editor](const RuleComponentValue& value) {
                const QString* identifier = value.asString();
                if (!identifier) {
                    return;
                }
                RuleCaptureTarget current = editor.target();
                current.screenIdentifier = *identifier;
                editor.write(current);
            }};
}

ValueBinding<std::optional<RuleVariableReference>> RuleCaptureTargetFragmentEditor::variable() const {
    const RuleCaptureTargetFragmentEditor editor = *this;
    return {[editor] { return editor.target().variable; },
            [editor](const std::optional<RuleVariableReference>& window) {
                RuleCaptureTarget current = editor.target();
                current.variable = window;
                editor.write(current);
            }};
}

bool RuleCaptureTargetFragmentEditor::supportsVariable(const RuleAvailableVariable& variable) {
    return variable.schema == RuleValueSchema::window();
}

RuleInlineEnumPickerConfiguration RuleCaptureTargetFragmentEditor::screenModePicker() const {
    RuleInlineEnumPickerConfiguration configuration{.title =
                                                        option(target().screenMode).localizedSentenceTitle(),
                                                    .options = {},
                                                    .width = std::nullopt,
                                                    .sizesControlToWidestOption = true,
                                                    .dividerAfterOptionID = std::nullopt};
    for (const RuleCaptureScreenMode mode :
         {RuleCaptureScreenMode::fullScreen, RuleCaptureScreenMode::specifiedArea}) {
        const RuleValueOption modeOption = option(mode);
        configuration.options.append(
            {modeOption.key,
             localizedAppString(QStringLiteral("option.") + modeOption.key + QStringLiteral(".title"),
                                modeOption.title)});
    }
    return configuration;
}

ValueBinding<QString> RuleCaptureTargetFragmentEditor::screenMode() const {
    const RuleCaptureTargetFragmentEditor editor = *this;
    return {[editor] { return rawValue(editor.target().screenMode); },
            [editor](const QString& key) {
                const std::optional<RuleCaptureScreenMode> mode = fromRawValue<RuleCaptureScreenMode>(key);
                if (!mode) {
                    return;
                }
                RuleCaptureTarget current = editor.target();
                current.screenMode = *mode;
                editor.write(current);
            }};
}

ValueBinding<RuleRegionPositionConfiguration> RuleCaptureTargetFragmentEditor::regionPosition() const {
    const RuleCaptureTargetFragmentEditor editor = *this;
    return {[editor] { return editor.target().regionPosition(); },
            [editor](const RuleRegionPositionConfiguration& position) {
                RuleCaptureTarget current = editor.target();
                current.positionMode = position.mode;
                current.x = position.x;
                current.y = position.y;
                current.unsupportedPositionModeRawValue = position.unsupportedModeRawValue;
                editor.write(current);
            }};
}

ValueBinding<RuleRegionSizeConfiguration> RuleCaptureTargetFragmentEditor::regionSize() const {
    const RuleCaptureTargetFragmentEditor editor = *this;
    return {[editor] { return editor.target().regionSize(); },
            [editor](const RuleRegionSizeConfiguration& size) {
                RuleCaptureTarget current = editor.target();
                current.sizeMode = size.mode;
                current.width = size.width;
                current.height = size.height;
                current.unsupportedSizeModeRawValue = size.unsupportedModeRawValue;
                editor.write(current);
            }};
}

} // namespace mivo
