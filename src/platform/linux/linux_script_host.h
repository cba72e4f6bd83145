#pragma once

#include "platform/script_host.h"

namespace mivo {

/// Shortcuts do not exist on Linux: nothing is listed and nothing can be imported.
class LinuxScriptHost final : public ScriptHost {
public:
    bool canRunShortcuts() const override { return false; }
    QCoro::Task<std::optional<QString>> listShortcuts(CancellationToken) override { co_return std::nullopt; }
    QCoro::Task<void> importShortcut(const QString&) override { co_return; }
};

} // namespace mivo
