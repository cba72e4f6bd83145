#pragma once

#include "actions/input/input_event_posting.h"
#include "engine/actions/rule_action_handler.h"
#include "model/configurations/rule_keyboard_input.h"

#include <functional>

namespace mivo {

/// Why keyboard input was not (all) sent; the details are the run's log details as they
/// stood. The message is the code.
class SimulateKeyboardInputActionError final : public InputActionError {
public:
    enum class Case { invalidInput, eventSourceUnavailable, eventCreationFailed };

    SimulateKeyboardInputActionError(Case kind, const RuleLoggerDetails& details);
    Case kind() const noexcept { return m_kind; }

private:
    Case m_kind;
};

/// ActionKeys::systemTypeTextOrPressKeys: sends texts (each whole, every character as it
/// stands) and keys with their modifiers to whatever has the keyboard focus, item by item.
/// Modifier keys the user holds are released first, so they do not join the input.
class SimulateKeyboardInputActionHandler final : public RuleActionHandler {
public:
    using Operation = std::function<QCoro::Task<RuleActionExecutionResult>(QList<RuleKeyboardInputItem> items,
                                                                           CancellationToken cancellation)>;

    /// Posts through `injector`, which must outlive the handler.
    explicit SimulateKeyboardInputActionHandler(InputInjector& injector);
    /// Hands the validated items to `operation` instead.
    explicit SimulateKeyboardInputActionHandler(Operation operation);

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

    /// Sends the items in order, two events each (a text counts as a key-down carrying it and
    /// its key-up); the items before a failure stay sent.
    static QCoro::Task<RuleActionExecutionResult> postKeyboardInput(InputInjector& injector,
                                                                    QList<RuleKeyboardInputItem> items,
                                                                    CancellationToken cancellation);

private:
    Operation m_performOperation;
};

} // namespace mivo
