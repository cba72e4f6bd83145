#pragma once

#include "platform/browser_bridge.h"

namespace mivo {

/// Browsers on Linux take no scripts from other programs, and their menus are not reached
/// through this bridge: nothing is ever sent and every element call answers that it cannot
/// complete.
class LinuxBrowserBridge final : public BrowserBridge {
public:
    QCoro::Task<BrowserScriptResult> execute(BrowserScriptRequest) override {
        co_return BrowserScriptResult{};
    }
    BrowserElement applicationElement(qint64) override { return {}; }
    qint64 setMessagingTimeout(BrowserElement, double) override { return kBrowserElementCannotComplete; }
    BrowserElementAttribute copyAttribute(BrowserElement, const QString&) override {
        return {kBrowserElementCannotComplete, {}};
    }
    qint64 performAction(BrowserElement, const QString&) override { return kBrowserElementCannotComplete; }
};

} // namespace mivo
