#include "actions/action_handlers.h"

#include "actions/feedback/prompt_action_handlers.h"
#include "actions/feedback/show_content_action_handler.h"
#include "actions/feedback/show_notification_action_handler.h"
#include "actions/files/filesystem_mutation_action_handler.h"
#include "actions/flow/delay_action_handler.h"
#include "actions/flow/rule_control_action_handler.h"
#include "actions/flow/set_custom_variable_action_handler.h"
#include "actions/flow/transform_text_action_handler.h"
#include "actions/flow/wait_until_action_handler.h"
#include "actions/input/click_mouse_action_handler.h"
#include "actions/input/move_mouse_action_handler.h"
#include "actions/input/scroll_content_action_handler.h"
#include "actions/input/simulate_keyboard_input_action_handler.h"
#include "actions/input/text_input_actions.h"
#include "actions/scripts/run_shell_script_action_handler.h"
#include "engine/process/rule_action_process_runner.h"
#include "platform/platform.h"

#include <memory>

namespace mivo {

QList<RuleActionRegistry::Handler> makeActionHandlers(const Platform& platform,
                                                      const ActionFeedbackViews& views,
                                                      const ActionEngineServices& engine) {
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
    handlers.append(std::make_shared<DelayActionHandler>(*platform.clock));
    handlers.append(std::make_shared<SetCustomVariableActionHandler>());
    handlers.append(std::make_shared<TransformTextActionHandler>());
    if (platform.notificationCenter != nullptr) {
        handlers.append(std::make_shared<ShowNotificationActionHandler>(*platform.notificationCenter));
    }
    if (views.prompts != nullptr) {
        handlers.append(std::make_shared<ShowConfirmationActionHandler>(*views.prompts));
        handlers.append(std::make_shared<AskForInputActionHandler>(*views.prompts));
    }
    if (views.contentPanels != nullptr) {
        handlers.append(std::make_shared<ShowContentActionHandler>(*views.contentPanels));
    }
    if (engine.commonVariableObservations != nullptr) {
        handlers.append(std::make_shared<WaitUntilActionHandler>(
            *platform.clock, WaitUntilActionHandler::observing(*engine.commonVariableObservations)));
    }
    if (engine.controlCenter != nullptr) {
        for (const RuleControlActionHandler::Operation operation :
             {RuleControlActionHandler::Operation::stop, RuleControlActionHandler::Operation::enable,
              RuleControlActionHandler::Operation::disable}) {
            handlers.append(std::make_shared<RuleControlActionHandler>(operation, *engine.controlCenter));
        }
    }
    return handlers;
}

} // namespace mivo
