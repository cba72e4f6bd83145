#pragma once

#include "platform/script_host.h"

namespace mivo {

/// Shortcuts and AppleScript do not exist on Linux: nothing is listed, nothing can be imported,
/// and a run is refused with ScriptHostUnsupportedError.
class LinuxScriptHost final : public ScriptHost {
public:
    bool canRunShortcuts() const override { return false; }
    bool canRunAppleScript() const override { return false; }
    QCoro::Task<std::optional<QString>> listShortcuts(CancellationToken) override { co_return std::nullopt; }
    QCoro::Task<void> importShortcut(const QString&) override { co_return; }
    QCoro::Task<ScriptRunOutput> runAppleScript(const QString&, const QStringList&,
                                                CancellationToken) override {
        throw ScriptHostUnsupportedError(ScriptHostUnsupportedError::Kind::appleScript);
        co_return {};
    }
    QCoro::Task<ScriptRunOutput> runShortcut(const ShortcutRunRequest&, CancellationToken) override {
        throw ScriptHostUnsupportedError(ScriptHostUnsupportedError::Kind::shortcuts);
        co_return {};
    }
};

} // namespace mivo
