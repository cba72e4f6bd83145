#pragma once

#include "platform/browser_bridge.h"

namespace mivo {

/// Browsers on Linux take no scripts from other programs: nothing is ever sent.
class LinuxBrowserBridge final : public BrowserBridge {
public:
    QCoro::Task<BrowserScriptResult> execute(BrowserScriptRequest) override {
        co_return BrowserScriptResult{};
    }
};

} // namespace mivo
