#pragma once

#include <QString>
#include <optional>

namespace mivo {

/// Why the X11 display the program would open cannot be used, as one sentence for the user;
/// nothing when it opens (or when Qt was told to use another platform plugin). Blocking: it
/// connects to the X server once. Call before the application object exists, so that a
/// missing display ends the program with this sentence rather than with Qt's abort.
std::optional<QString> x11DisplayProblem();

} // namespace mivo
