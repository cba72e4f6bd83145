#pragma once

#include <optional>

namespace mivo {

/// The options `mivo` answers without starting: "--help" (or "-h") prints the usage, "--version"
/// (or "-v") the program's name and `version`, on standard output, and the exit code is 0. With
/// or without a display. Nothing for other arguments, nor after the `trigger` verb, which
/// answers its own. Call first in `main`, before any application object exists.
std::optional<int> runInformationOption(int argc, char* argv[], const char* version);

} // namespace mivo
