#pragma once

#include "model/document/rule_component_value.h"
#include "platform/script_command_listener.h"
#include "triggers/apple_script_trigger_dispatcher.h"

#include <QJsonValue>
#include <memory>

namespace mivo {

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

/// The listener's handler for script commands: each accepted command is dispatched on a later
/// turn of the main loop (the caller is answered first and never waits for a rule), in the
/// order received. Commands after the dispatcher is gone are dropped.
ScriptCommandListener::CommandHandler
scriptCommandHandler(const std::shared_ptr<AppleScriptTriggerDispatcher>& dispatcher);

} // namespace mivo
