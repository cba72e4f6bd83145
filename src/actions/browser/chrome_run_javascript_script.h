#pragma once

#include <QString>

namespace mivo {

/// The AppleScript that runs the JavaScript given as its one argument in Google Chrome's front
/// window's active tab, for a bridge that does not run JavaScript itself (`runsJavaScript`).
namespace chrome_scripts {
QString runJavaScript();
} // namespace chrome_scripts

} // namespace mivo
