#include "actions/action_handlers.h"

#include "actions/files/filesystem_mutation_action_handler.h"
#include "actions/files/read_text_file_action_handler.h"
#include "actions/files/workspace_item_action_handlers.h"
#include "actions/files/write_to_file_action_handler.h"
#include "actions/input/click_mouse_action_handler.h"
#include "actions/input/move_mouse_action_handler.h"
#include "actions/input/scroll_content_action_handler.h"
#include "actions/input/simulate_keyboard_input_action_handler.h"
#include "actions/input/text_input_actions.h"
#include "actions/scripts/run_shell_script_action_handler.h"
#include "actions/web/download_url_action_handler.h"
#include "actions/web/open_url_action_handler.h"
#include "engine/process/rule_action_process_runner.h"
#include "platform/platform.h"

#include <memory>

namespace mivo {

QList<RuleActionRegistry::Handler> makeActionHandlers(const Platform& platform,
                                                      const ActionFeedbackViews& views) {
    const auto processes = std::make_shared<RuleActionProcessRunner>(*platform.clock, *platform.scripts);
    const auto files = std::make_shared<LocalFileSystem>(processes);
    QList<RuleActionRegistry::Handler> handlers{
        std::make_shared<RunShellScriptActionHandler>(processes),
        std::make_shared<ClickMouseActionHandler>(*platform.input),
        std::make_shared<MoveMouseActionHandler>(*platform.input, *platform.screens, *platform.clock),
        std::make_shared<ScrollContentActionHandler>(*platform.input),
        std::make_shared<SimulateKeyboardInputActionHandler>(*platform.input),
        std::make_shared<InsertTextActionHandler>(
            InsertTextActionHandler::insertTextByTyping(*platform.input, *platform.workspace)),
        std::make_shared<PasteClipboardActionHandler>(
            PasteClipboardActionHandler::pasteWithKeystroke(*platform.input, *platform.workspace)),
    };
    for (const FilesystemMutationOperation operation :
         {FilesystemMutationOperation::createFolder, FilesystemMutationOperation::createFile,
          FilesystemMutationOperation::moveFileOrFolder, FilesystemMutationOperation::renameFileOrFolder,
          FilesystemMutationOperation::copyFile, FilesystemMutationOperation::trashFileOrFolder}) {
        handlers.append(std::make_shared<FilesystemMutationActionHandler>(operation, files));
    }
    handlers.append(std::make_shared<ReadTextFileActionHandler>(files));
    handlers.append(std::make_shared<WriteToFileActionHandler>(files));
    handlers.append(std::make_shared<OpenFileOrFolderActionHandler>(*platform.workspace, *platform.clock));
    handlers.append(std::make_shared<RevealFileOrFolderActionHandler>(*platform.workspace));
    handlers.append(std::make_shared<OpenURLActionHandler>(*platform.workspace, *platform.clock));
    if (platform.http) {
        handlers.append(
            std::make_shared<DownloadURLActionHandler>(*platform.http, *platform.clock, files, views.toasts));
    }
    return handlers;
}

} // namespace mivo
