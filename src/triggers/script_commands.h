#pragma once

#include "model/document/rule_component_value.h"
#include "platform/script_command_listener.h"
#include "triggers/apple_script_trigger_dispatcher.h"

#include <QJsonValue>
#include <functional>
#include <memory>

namespace mivo {

class RuleExecutionStatusStore;
class RuleRuntime;

/// The script trigger a command kind starts: TriggerKeys::scriptAppleScript, scriptPython or
/// scriptShell.
RuleComponentKey scriptTriggerKey(ScriptCommandKind kind);

/// A command payload value as a component value: null, a Boolean, a whole number as integer
/// (3 and 3.0 alike) and any other number as number, a text, a record as dictionary (to any
/// depth), a list as a string list of its elements' texts.
RuleComponentValue scriptCommandValue(const QJsonValue& value);

/// The invocation a command hands on: its trigger key, its parameter, its payload when that
/// is a record (else the empty map) and its caller.
AppleScriptTriggerInvocation scriptTriggerInvocation(const ScriptCommand& command);

/// What becomes of `command` with the rules as `runtime` holds them now: a parameter that is a
/// rule's id starts that rule when it listens through the command's trigger, else the sentence
/// says why not (no such rule, disabled, no trigger of the kind, or the rule's mark: why it
/// won't run, as `statuses` show it); any other parameter starts every rule that listens
/// through the trigger, and none listening is said as well.
ScriptCommandOutcome scriptCommandOutcome(const RuleRuntime& runtime,
                                          const RuleExecutionStatusStore& statuses,
                                          const ScriptCommand& command);

/// Says what will become of a command before it is dispatched; none starts every command.
using ScriptCommandJudge = std::function<QCoro::Task<ScriptCommandOutcome>(const ScriptCommand&)>;

/// The listener's handler for script commands: each accepted command is judged, then, when it
/// starts (or is held until the rules are armed), dispatched on a later turn of the main loop
/// (the caller is answered first and never waits for a rule), in the order received. Commands
/// after the dispatcher is gone are dropped.
ScriptCommandListener::CommandHandler
scriptCommandHandler(const std::shared_ptr<AppleScriptTriggerDispatcher>& dispatcher,
                     ScriptCommandJudge judge = {});

} // namespace mivo
