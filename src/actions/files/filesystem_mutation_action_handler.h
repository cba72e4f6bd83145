#pragma once

#include "actions/files/file_system.h"
#include "actions/files/filesystem_mutation_action_error.h"
#include "engine/actions/rule_action_handler.h"

#include <memory>

namespace mivo {

/// The component key of an operation (ActionKeys::fileMove).
RuleComponentKey filesystemMutationComponentKey(FilesystemMutationOperation operation);

/// ActionKeys::folderCreate, ActionKeys::fileCreate, ActionKeys::fileMove, ActionKeys::fileRename,
/// ActionKeys::fileCopy and ActionKeys::fileTrash: one value per operation.
///
/// A run decodes its parameters (a missing item or name is "action_missing_parameter", a
/// missing or unfitting "nameConflict" "action_invalid_parameter_type"), resolves its items
/// (none may itself be a symbolic link) and its name (one typed text or variable, trimmed; not
/// empty, ".", "..", nor holding "/" or NUL, at most 255 UTF-8 bytes), then does its work
/// through `FileSystem`. An item is never replaced: taken names follow the policy, and moves,
/// renames and copies pass through a ".mivo-file-operation-<UUID>" item beside their
/// destination; the source of a move goes only once the whole item holds its final name.
/// Failures are FilesystemMutationActionError, whose details name the configured policy (but
/// for trash); cancellation is CancellationError, after a moved item went back.
class FilesystemMutationActionHandler final : public RuleActionHandler {
public:
    FilesystemMutationActionHandler(FilesystemMutationOperation operation, std::shared_ptr<FileSystem> files);

    FilesystemMutationOperation operation() const noexcept { return m_operation; }

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    FilesystemMutationOperation m_operation;
    std::shared_ptr<FileSystem> m_files;
};

} // namespace mivo
