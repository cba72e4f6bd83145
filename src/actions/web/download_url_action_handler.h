#pragma once

#include "actions/files/file_system.h"
#include "engine/actions/rule_action_handler.h"

#include <memory>

namespace mivo {

class ActionStatusToasts;
class Clock;
class HttpTransfer;

/// ActionKeys::webDownloadFromURL: one HTTP(S) GET stored in a chosen folder under a cleaned
/// name (never replacing an item), with a status toast that can stop it. Configuration errors
/// and cancellation are thrown; every other failure is a failed result, a stop from the toast a
/// stopped one. No file of any kind is left after anything but success. Logs and toasts never
/// show the URL's user name or password.
class DownloadURLActionHandler final : public RuleActionHandler {
public:
    /// `toasts` may be null (none shown).
    DownloadURLActionHandler(HttpTransfer& transfer, Clock& clock, std::shared_ptr<FileSystem> files,
                             ActionStatusToasts* toasts);

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    HttpTransfer& m_transfer;
    Clock& m_clock;
    std::shared_ptr<FileSystem> m_files;
    ActionStatusToasts* m_toasts;
};

} // namespace mivo
