#include "ui/value_editing/composite/rule_window_screen_inline_picker.h"

#include "platform/screens.h"
#include "ui/value_editing/composite/rule_spatial_target_picker.h"

namespace mivo {

namespace {

QString storedIdentifier(const RuleComponentValue& value) {
    const QString* text = value.asString();
    return text ? *text : QString();
}

} // namespace

QList<RuleValueMenuOption> RuleWindowScreenInlinePicker::screenOptions(const Screens& screens) {
    QList<RuleValueMenuOption> options;
    for (const ScreenInfo& screen : screens.screens().value_or(QList<ScreenInfo>())) {
        if (!screen.id.isEmpty()) {
            options.append({screen.id, screen.id});
        }
    }
    return options;
}

QString RuleWindowScreenInlinePicker::selectedScreenTitle(const RuleComponentValue& value,
                                                          const QList<RuleValueMenuOption>& screenOptions) {
    const QString identifier = storedIdentifier(value);
    if (!identifier.isEmpty()) {
        for (const RuleValueMenuOption& option : screenOptions) {
            if (option.id == identifier) {
                return option.title;
            }
        }
    }
    return QStringLiteral("Screen");
}

RuleValueDisplayContext RuleWindowScreenInlinePicker::screenDisplayContext(const Screens& screens) {
    RuleValueDisplayContext context;
    for (const ScreenInfo& screen : screens.screens().value_or(QList<ScreenInfo>())) {
        context.screenTitlesByIdentifier.insert(screen.id, screen.id);
    }
    return context;
}

RuleInlineEnumPickerConfiguration
RuleWindowScreenInlinePicker::pickerConfiguration(const RuleComponentValue& value,
                                                  const QList<RuleValueMenuOption>& screenOptions) {
    return {.title = selectedScreenTitle(value, screenOptions),
            .options = screenOptions,
            .width = std::nullopt,
            .sizesControlToWidestOption = true,
            .dividerAfterOptionID = std::nullopt};
}

ValueBinding<QString> RuleWindowScreenInlinePicker::selection(const RuleValueBinding& value) {
    return {[value] { return storedIdentifier(value.get()); },
            [value](const QString& identifier) {
                if (!identifier.isEmpty()) {
                    value.set(RuleComponentValue::string(identifier));
                }
            }};
}

QList<FloatingContextMenuItem>
RuleWindowScreenInlinePicker::captureCommandItems(const RuleWindowScreenCaptureCommands& commands,
                                                  RuleScreenRegionCaptureController* regionCapture) {
    QList<FloatingContextMenuItem> items;
    if (regionCapture && commands.onManualCapture) {
        items.append(spatialTargetCommandItem(QStringLiteral("Capture Area…"), [commands, regionCapture] {
            captureArea(*regionCapture, commands.capturePurpose, commands.onManualCapture);
        }));
    }
    if (commands.onCaptureOnRun) {
        items.append(spatialTargetCommandItem(QStringLiteral("Capture on Run…"), commands.onCaptureOnRun));
    }
    items.append(FloatingContextMenuItem::sharedSeparator());
    return items;
}

QList<FloatingContextMenuItem> RuleWindowScreenInlinePicker::menuItems(
    const RuleValueBinding& value, const QList<RuleValueMenuOption>& screenOptions,
    const RuleWindowScreenCaptureCommands& commands, RuleScreenRegionCaptureController* regionCapture) {
    QList<FloatingContextMenuItem> items = captureCommandItems(commands, regionCapture);
    for (const RuleValueMenuOption& option : screenOptions) {
        items.append(spatialTargetCommandItem(
            option.title, [value, id = option.id] { value.set(RuleComponentValue::string(id)); }));
    }
    return items;
}

bool RuleWindowScreenInlinePicker::showsSelection(const RuleComponentValue& value) {
    return !storedIdentifier(value).isEmpty();
}

QCoro::Task<void> RuleWindowScreenInlinePicker::captureArea(
    RuleScreenRegionCaptureController& controller, RuleScreenRegionCapturePurpose purpose,
    std::function<void(const RuleScreenRegionSelection&)> onManualCapture) {
    std::optional<RuleScreenRegionSelection> selection;
    try {
        selection = co_await controller.captureRegion(purpose, {});
    } catch (const std::exception&) {
        // Cancelled or failed: nothing changes, and nothing is shown.
    }
    if (selection && onManualCapture) {
        onManualCapture(*selection);
    }
}

} // namespace mivo
