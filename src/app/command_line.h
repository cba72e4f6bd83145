#pragma once

#include <optional>

namespace mivo {

/// Answers the command lines that start nothing, before any application object exists: "--help"
/// (or "-h") prints the usage and "--version" (or "-v") the program's name and `version`, on
/// standard output, with exit code 0 (1 with "mivo: write error: …" on standard error when the
/// output could not be written); an unknown option, or an argument that is not a "mivo:"
/// link (after "--" too), prints what is wrong and the usage on standard error, with exit code 2,
/// so that a mistyped command never starts Mivo nor reaches the import. Options and links are
/// read left to right; the first of these answers holds. Nothing for a command line that starts
/// Mivo: "--autostart" and "mivo:" links. With or without a display. (`mivo trigger …` is
/// answered by the `mivo` command itself and never comes here.)
std::optional<int> answerCommandLine(int argc, char* argv[], const char* version);

} // namespace mivo
