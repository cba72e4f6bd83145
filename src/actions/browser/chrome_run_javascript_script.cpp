#include "actions/browser/chrome_run_javascript_script.h"

namespace mivo {

namespace chrome_scripts {

QString runJavaScript() {
    return QStringLiteral(R"(on run argv
    set javaScriptSource to item 1 of argv
    tell application "Google Chrome"
        if (count of windows) is 0 then error "No Google Chrome window is available."
        set targetWindow to front window
        if (count of tabs of targetWindow) is 0 then error "No Google Chrome tab is available."
        set targetTab to active tab of targetWindow
        return execute targetTab javascript javaScriptSource
    end tell
end run)");
}

} // namespace chrome_scripts

} // namespace mivo
