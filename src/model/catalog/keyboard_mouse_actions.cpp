#include "model/catalog/keyboard_mouse_actions.h"

#include "model/catalog/action_definitions.h"
#include "model/catalog/action_keys.h"
#include "model/configurations/rule_keyboard_input.h"
#include "model/configurations/rule_point_target.h"

namespace mivo {

using namespace Qt::StringLiterals;

QList<RuleValueOption> mouseButtonOptions(const std::vector<RuleMouseButton>& buttons) {
    QList<RuleValueOption> options;
    for (const RuleMouseButton button : buttons) {
        switch (button) {
        case RuleMouseButton::leftButton:
            options.append({rawValue(button), u"Left"_s, std::nullopt, u"left"_s});
            break;
        case RuleMouseButton::rightButton:
            options.append({rawValue(button), u"Right"_s, std::nullopt, u"right"_s});
            break;
        case RuleMouseButton::middleButton:
            options.append({rawValue(button), u"Middle"_s, std::nullopt, u"middle"_s});
            break;
        }
    }
    return options;
}

QList<RuleValueOption> mouseClickOptions(const std::vector<RuleMouseClick>& clicks) {
    QList<RuleValueOption> options;
    for (const RuleMouseClick click : clicks) {
        switch (click) {
        case RuleMouseClick::singleClick:
            options.append({rawValue(click), u"Single"_s, std::nullopt, u"Single-click"_s});
            break;
        case RuleMouseClick::doubleClick:
            options.append({rawValue(click), u"Double"_s, std::nullopt, u"Double-click"_s});
            break;
        case RuleMouseClick::tripleClick:
            options.append({rawValue(click), u"Triple"_s, std::nullopt, u"Triple-click"_s});
            break;
        }
    }
    return options;
}

QList<RuleValueOption> scrollDirectionOptions(const std::vector<RuleScrollDirection>& directions) {
    QList<RuleValueOption> options;
    for (const RuleScrollDirection direction : directions) {
        const QString key = rawValue(direction);
        options.append({key, key.left(1).toUpper() + key.mid(1), std::nullopt, key});
    }
    return options;
}

namespace {

/// A required choice from a compact menu that offers no comparisons.
RuleParameterDefinition menuParameter(const QString& id, const QString& title, QList<RuleValueOption> options,
                                      const QString& defaultKey) {
    const RuleValueSchema schema(RuleValueSchema::Init{.valueType = RuleValueType::string,
                                                       .options = std::move(options),
                                                       .operators = QList<RuleValueOperator>{},
                                                       .display = RuleValueDisplay::compactMenu});
    return withDefaultValue(definedParameter(id, title, schema, true),
                            RuleComponentValue::string(defaultKey));
}

/// The keys held during a click: modifier names joined by commas, empty for none.
RuleParameterDefinition heldKeysParameter() {
    const RuleValueSchema schema(RuleValueSchema::Init{.valueType = RuleValueType::string,
                                                       .operators = QList<RuleValueOperator>{},
                                                       .display = RuleValueDisplay::modifierPicker});
    return withDefaultValue(definedParameter(u"modifiers"_s, u"Held Keys"_s, schema, false),
                            RuleComponentValue::string(QString()));
}

RuleParameterDefinition scrollDistanceParameter() {
    const RuleValueSchema schema(
        RuleValueSchema::Init{.valueType = RuleValueType::number,
                              .operators = QList<RuleValueOperator>{},
                              .display = RuleValueDisplay::numberField,
                              .unit = RuleValueUnit{u"points"_s, u"Points"_s, u"pt"_s},
                              .range = RuleValueRange{1, 100000, 1},
                              .numberInput = RuleValueNumberInput::integer});
    return withDefaultValue(definedParameter(u"distance"_s, u"Distance"_s, schema, true),
                            RuleComponentValue::number(100));
}

} // namespace

void appendKeyboardMouseActions(QList<RuleComponentDefinition>& definitions) {
    const RuleComponentCategory system = RuleCategories::systemControl();
    const QList<RuleSystemPermissionRequirement> accessibility{
        RuleSystemPermissionRequirement::accessibility};
    definitions.append(
        definedAction(system, 8,
                      {ActionKeys::systemTypeTextOrPressKeys,
                       u"Type Text or Press Keys"_s,
                       u"Type text or press configured keys and keyboard shortcuts in order."_s,
                       u"Type text or press keys: {inputs}"_s,
                       {u"system"_s, u"keyboard"_s, u"input"_s, u"type"_s, u"key"_s, u"keystroke"_s,
                        u"shortcut"_s, u"hotkey"_s}},
                      {withDefaultValue(definedParameter(u"inputs"_s, u"Input"_s,
                                                         RuleValueSchema::keyboardInputSequence(), true),
                                        RuleKeyboardInputSequence::defaultComponentValue())},
                      accessibility));
    definitions.append(definedAction(
        system, 9,
        {ActionKeys::systemMoveMouse,
         u"Move Mouse"_s,
         u"Move the pointer to a position on a screen or in a window."_s,
         u"Move the pointer to {position}"_s,
         {u"system"_s, u"mouse"_s, u"pointer"_s, u"cursor"_s, u"move"_s, u"position"_s, u"coordinate"_s}},
        {withDefaultValue(
            definedParameter(u"position"_s, u"Position"_s, RuleValueSchema::pointTarget(), true),
            RulePointTarget::defaultComponentValue())},
        accessibility));
    definitions.append(definedAction(
        system, 10,
        {ActionKeys::systemClickMouse,
         u"Click Mouse"_s,
         u"Click the current pointer location without moving the pointer."_s,
         u"{click} the {button} mouse button {modifiers}"_s,
         {u"system"_s, u"mouse"_s, u"pointer"_s, u"cursor"_s, u"click"_s, u"double click"_s, u"button"_s}},
        {menuParameter(u"button"_s, u"Mouse Button"_s, mouseButtonOptions(allCases<RuleMouseButton>()),
                       rawValue(RuleMouseButton::leftButton)),
         menuParameter(u"click"_s, u"Click"_s, mouseClickOptions(allCases<RuleMouseClick>()),
                       rawValue(RuleMouseClick::singleClick)),
         heldKeysParameter()},
        accessibility));
    definitions.append(definedAction(
        system, 11,
        {ActionKeys::systemScrollContent,
         u"Scroll Content"_s,
         u"Scroll content at the current pointer location."_s,
         u"Scroll the content under the pointer {direction} by {distance} points"_s,
         {u"system"_s, u"scroll"_s, u"content"_s, u"pointer"_s, u"up"_s, u"down"_s, u"left"_s, u"right"_s}},
        {menuParameter(u"direction"_s, u"Direction"_s,
                       scrollDirectionOptions(allCases<RuleScrollDirection>()),
                       rawValue(RuleScrollDirection::down)),
         scrollDistanceParameter()},
        accessibility));
}

} // namespace mivo
