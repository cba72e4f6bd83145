#pragma once

namespace mivo {

/// The command-line verb through which shell and Python callers start rules:
///     mivo trigger --kind shell|python [--payload '<JSON object>'] [<parameter>]
/// Sends the command to the running Mivo and gives the exit code: 0 once Mivo started the rules
/// it names (without waiting for their runs); 3 when no rule has the id it names, 4 when the rule
/// it names (or every rule of its kind) did not start: disabled, without such a trigger or marked
/// as one that won't run, each with Mivo's sentence on standard error; 1 with one line on
/// standard error when there is no session bus, Mivo is not running on it, did not answer in
/// time, refused the command or the arguments are wrong. "--help" prints the verb's usage on
/// standard output and gives 0 (1 when it could not be written). `namesTriggerVerb(argc, argv)`
/// holds.
///
/// It runs in the `mivo` command itself, which loads no library but the C library: a caller
/// waits for no toolkit to load (the application's own program, with Qt and every library of
/// the desktop services, takes tens of milliseconds to load and relocate). The call goes over
/// the session bus's unix socket directly, through libdbus only for other bus addresses.
int runTriggerVerb(int argc, char* argv[]);

/// Whether the command line asks for the trigger verb: its first argument that is neither an
/// option nor the value of an option the verb takes is "trigger". The verb's options stand on
/// either side of it (`mivo --kind shell trigger <id>` is `mivo trigger --kind shell <id>`); any
/// other command line is the application's, which refuses what it does not know.
bool namesTriggerVerb(int argc, char* argv[]);

} // namespace mivo
