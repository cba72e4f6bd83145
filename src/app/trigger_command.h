#pragma once

#include <optional>

namespace mivo {

/// The command-line verb through which shell and Python callers start rules:
///     mivo trigger --kind shell|python|apple-script [--payload '<JSON object>'] [<parameter>]
/// When the arguments ask for it, sends the command to the running Mivo and gives the exit
/// code: 0 once Mivo accepted it, 1 with one line on standard error when Mivo is not running
/// on the session bus, did not answer in time, refused the command or the arguments are wrong.
/// "--help" prints the verb's usage on standard output and gives 0. Nothing for any other
/// arguments. Call first in `main`, before any application object exists.
std::optional<int> runTriggerCommand(int argc, char* argv[]);

} // namespace mivo
