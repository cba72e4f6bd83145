#pragma once

namespace mivo {

class BrowserBridge;
class Clock;
class Workspace;
class WindowSystem;

/// What the browser operations work with: the bridge that sends scripts, the clock their pauses
/// and waits run on, and the desktop's applications and windows, where a browser window is found
/// for a window value. Copied into every operation (it holds only references); the services
/// themselves must outlive every call.
struct BrowserServices {
    BrowserBridge& bridge;
    Clock& clock;
    Workspace& workspace;
    WindowSystem& windows;
};

} // namespace mivo
