#pragma once

#include "platform/cancellation_token.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

/// Runs the user's Shortcuts (automation workflows of the system's own Shortcuts tool).
/// Main thread.
class ScriptHost {
public:
    virtual ~ScriptHost() = default;

    /// Whether this system has Shortcuts at all.
    virtual bool canRunShortcuts() const = 0;

    /// The listing of the user's Shortcuts as the tool prints it, one name a line; none when
    /// the listing failed or Shortcuts are unsupported. Ends early with none when `token` fires.
    virtual QCoro::Task<std::optional<QString>> listShortcuts(CancellationToken token) = 0;

    /// Offers a Shortcut file to the user for installation; completes when the offer was made.
    virtual QCoro::Task<void> importShortcut(const QString& filePath) = 0;
};

} // namespace mivo
