#pragma once

namespace mivo {

/// The command-line verb through which shell and Python callers start rules:
///     mivo trigger --kind shell|python [--payload '<JSON object>'] [<parameter>]
/// Sends the command to the running Mivo and gives the exit code: 0 once Mivo accepted it, 1
/// with one line on standard error when Mivo is not running on the session bus, did not answer
/// in time, refused the command or the arguments are wrong. "--help" prints the verb's usage on
/// standard output and gives 0. `argv[1]` is "trigger".
///
/// It runs in the `mivo` command itself, which loads no library but the C library: a caller
/// waits for no toolkit to load (the application's own program, with Qt and every library of
/// the desktop services, takes tens of milliseconds to load and relocate). The call goes over
/// the session bus's unix socket directly, through libdbus only for other bus addresses.
int runTriggerVerb(int argc, char* argv[]);

} // namespace mivo
