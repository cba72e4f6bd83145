#pragma once

#include "actions/files/file_system.h"
#include "engine/actions/rule_action_handler.h"
#include "platform/rule_coded_error.h"

#include <memory>

namespace mivo {

/// A failure of ActionKeys::fileWrite: its code, one sentence and the run's log details, which
/// hold no path and no text of the content.
class WriteToFileActionError final : public RuleCodedError {
public:
    WriteToFileActionError(QString stableCode, QString message, RuleLoggerDetails details);
    const RuleLoggerDetails& logDetails() const noexcept { return m_details; }

private:
    RuleLoggerDetails m_details;
};

/// ActionKeys::fileWrite: one typed text or String Variable into an existing regular file, as
/// UTF-8, replacing its content or appending to it; never creates the file nor writes through
/// a link at its last component. Replacing writes a ".mivo-write-<UUID>" file beside the target
/// with the target's mode (and owner, where permitted), flushed, and renames it over the
/// target; appending opens the file in append mode and flushes it. The size is checked
/// afterwards. File calls go through `FileSystem`; once the write is past its one cancellation
/// check (before opening, or before the rename) its result is reported.
class WriteToFileActionHandler final : public RuleActionHandler {
public:
    explicit WriteToFileActionHandler(std::shared_ptr<FileSystem> files);

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    std::shared_ptr<FileSystem> m_files;
};

} // namespace mivo
