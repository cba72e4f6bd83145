#include "model/catalog/variable_scripting_actions.h"

#include "model/catalog/action_definitions.h"
#include "model/catalog/action_keys.h"
#include "model/configurations/rule_script_source_configuration.h"

namespace mivo {

using namespace Qt::StringLiterals;

QList<RuleValueOption>
setCustomVariableOptions(const std::vector<SetCustomVariableRuntimeConfiguration>& kinds) {
    QList<RuleValueOption> options;
    for (const SetCustomVariableRuntimeConfiguration kind : kinds) {
        const QString key = rawValue(kind);
        const QString title = key.left(1).toUpper() + key.mid(1);
        options.append({key, title, std::nullopt, title.toLower()});
    }
    return options;
}

namespace {

using Type = RuleValueType;

/// How long a script or Shortcut may run, in whole seconds up to a day.
RuleParameterDefinition timeoutParameter(double defaultSeconds) {
    const RuleValueSchema schema(RuleValueSchema::Init{.valueType = Type::number,
                                                       .operators = QList<RuleValueOperator>{},
                                                       .display = RuleValueDisplay::compactNumberField,
                                                       .range = RuleValueRange{1, 86400, 1},
                                                       .numberInput = RuleValueNumberInput::integer});
    return withDefaultValue(definedParameter(u"timeout"_s, u"Timeout"_s, schema, true),
                            RuleComponentValue::number(defaultSeconds));
}

RuleParameterDefinition shortcutParameter() {
    return definedParameter(u"shortcut"_s, u"Shortcut"_s, RuleValueSchema::shortcutsAppShortcut(), true);
}

/// The parameters of a script action, whose script is edited by the editor `scriptSchema` names.
QList<RuleParameterDefinition> scriptParameters(const RuleValueSchema& scriptSchema) {
    RuleParameterDefinition inputs = withDefaultValue(
        definedParameter(u"inputs"_s, u"Argument"_s,
                         RuleValueSchema::textOrVariableSource(RuleValueCardinality::multiple), false),
        RuleComponentValue::array({}));
    inputs.minimumItemCount = 0;
    return {
        withDefaultValue(definedParameter(u"script"_s, u"Script"_s, scriptSchema, true),
                         RuleScriptSourceConfiguration::defaultComponentValue()),
        inputs,
        timeoutParameter(30),
        withDefaultValue(definedParameter(u"stopsFlowWhenUnsuccessful"_s, u"Stop this flow if unsuccessful"_s,
                                          RuleValueSchema::boolean(), true),
                         RuleComponentValue::boolean(true)),
    };
}

RuleParameterDefinition customVariableTypeParameter() {
    // Operators are derived from the options: equality when there are any.
    const RuleValueSchema schema(RuleValueSchema::Init{
        .valueType = Type::string,
        .options = setCustomVariableOptions(allCases<SetCustomVariableRuntimeConfiguration>()),
        .display = RuleValueDisplay::compactMenu});
    return withDefaultValue(definedParameter(u"type"_s, u"Type"_s, schema, true),
                            RuleComponentValue::string(u"text"_s));
}

RuleParameterDefinition customVariableValueParameter() {
    const RuleValueSchema schema(RuleValueSchema::Init{.valueType = Type::dictionary,
                                                       .operators = QList{RuleValueOperator::exists},
                                                       .display = RuleValueDisplay::customVariableValue});
    RuleParameterDefinition parameter = withDefaultValue(
        definedParameter(u"value"_s, u"Value to Store"_s, schema, true), RuleComponentValue::dictionary({}));
    parameter.acceptsAnyValueType = true;
    parameter.requiredValueKey = u"payload"_s;
    parameter.requiredValueTypeParameterID = u"type"_s;
    parameter.requiredValueTypes = {
        {u"text"_s, {Type::array}},
        {u"number"_s, {Type::integer, Type::number, Type::dictionary}},
        {u"boolean"_s, {Type::boolean, Type::dictionary}},
        {u"date"_s, {Type::date}},
        {u"time"_s, {Type::time}},
        {u"application"_s, {Type::application}},
        {u"image"_s, {Type::dictionary}},
    };
    return parameter;
}

} // namespace

void appendVariableScriptingActions(QList<RuleComponentDefinition>& definitions) {
    const RuleComponentCategory scripting = RuleCategories::scripting();
    definitions.append(definedAction(
        RuleCategories::variables(), 1,
        {ActionKeys::variableSetCustom,
         u"Set Custom Variable"_s,
         u"Save a named Text, Number, Boolean, Date, Time, Application, or Image value for later steps in the current Rule branch."_s,
         u"Set {name} to {value} as {type}"_s,
         {u"variable"_s, u"set"_s, u"custom"_s, u"value"_s, u"text"_s, u"image"_s}},
        {withDefaultValue(definedParameter(u"name"_s, u"Name"_s, RuleValueSchema::text(), true),
                          RuleComponentValue::string(QString())),
         customVariableTypeParameter(), customVariableValueParameter()}));
    definitions.append(
        definedAction(scripting, 1,
                      {ActionKeys::runShortcut,
                       u"Run Shortcut"_s,
                       u"Run an Apple Shortcut and make its text result available to later steps."_s,
                       u"Run Shortcut {shortcut} with a timeout of {timeout} seconds"_s,
                       {u"shortcut"_s, u"shortcuts"_s, u"automation"_s, u"workflow"_s, u"run"_s}},
                      {shortcutParameter(), timeoutParameter(10)}));
    definitions.append(
        definedAction(scripting, 2,
                      {ActionKeys::editShortcut,
                       u"Edit Shortcut"_s,
                       u"Open an Apple Shortcut in the Shortcuts editor."_s,
                       u"Edit Shortcut {shortcut}"_s,
                       {u"shortcut"_s, u"shortcuts"_s, u"automation"_s, u"workflow"_s, u"edit"_s, u"open"_s}},
                      {shortcutParameter()}));
    definitions.append(definedAction(
        scripting, 3,
        {ActionKeys::runAppleScript,
         u"Run AppleScript"_s,
         u"Run an AppleScript, optionally stopping this flow if unsuccessful."_s,
         u"Run AppleScript using {script} with {inputs}, timeout {timeout} seconds, and {stopsFlowWhenUnsuccessful}"_s,
         {u"script"_s, u"AppleScript"_s, u"osascript"_s, u"automation"_s}},
        scriptParameters(RuleValueSchema::appleScript())));
    definitions.append(definedAction(
        scripting, 4,
        {ActionKeys::runShellScript,
         u"Run Shell Script"_s,
         u"Run a shell script, optionally stopping this flow if unsuccessful."_s,
         u"Run Shell Script using {script} with {inputs}, timeout {timeout} seconds, and {stopsFlowWhenUnsuccessful}"_s,
         {u"script"_s, u"shell"_s, u"command"_s, u"terminal"_s, u"bash"_s, u"sh"_s}},
        scriptParameters(RuleValueSchema::shellScript())));
}

} // namespace mivo
