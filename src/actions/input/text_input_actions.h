#pragma once

#include "engine/actions/rule_action_handler.h"
#include "engine/actions/rule_text_composition_resolution.h"
#include "model/variables/rule_variable_reference.h"
#include "platform/input_injector.h"
#include "platform/rule_coded_error.h"

#include <functional>
#include <vector>

namespace mivo {

class Workspace;

/// The resolved text of an insert.
struct RuleTextInputRequest {
    QString text;
    qsizetype fragmentCount = 0;
    std::vector<RuleVariableReference> variableReferences;

    friend bool operator==(const RuleTextInputRequest&, const RuleTextInputRequest&) = default;
};

/// What posting reported: how many events went out and the run's log details.
struct RuleTextInputObservation {
    qsizetype postedEventCount = 0;
    RuleLoggerDetails logDetails;
};

/// Why text was not inserted or pasted. Its details are built from the case, not from the
/// run's log details.
class TextInputActionError final : public RuleCodedError {
public:
    enum class Case {
        invalidContent,
        contentTooLarge,
        sourceUnavailable,
        permissionUnavailable,
        valueTypeMismatch,
        unsupportedValueType,
        eventSourceUnavailable,
        eventPostingFailed,
    };

    static TextInputActionError invalidContent(const QString& operation);
    static TextInputActionError contentTooLarge(const QString& operation, qsizetype limit);
    static TextInputActionError sourceUnavailable(const QString& operation);
    static TextInputActionError permissionUnavailable(const QString& operation,
                                                      RuleSystemPermissionState permission);
    static TextInputActionError valueTypeMismatch(const QString& operation, const QString& expected,
                                                  const QString& actual);
    static TextInputActionError unsupportedValueType(const QString& operation, const QString& valueType);
    static TextInputActionError eventSourceUnavailable(const QString& operation);
    /// `reason`: "event_creation_failed" or "unexpected_error".
    static TextInputActionError eventPostingFailed(const QString& operation, const QString& reason);

    Case kind() const noexcept { return m_kind; }

private:
    TextInputActionError(Case kind, const QString& operation, QString message, RuleLoggerDetails extra);
    Case m_kind;
};

/// The log details of an insert or a paste once posted: the request (by its length only), the
/// focused application as the workspace reports it, and the delivery.
RuleLoggerDetails makeTextInputLogDetails(const Workspace& workspace, const InputCallNames& names,
                                          const QString& operation, const QString& mechanism,
                                          qsizetype postedEvents, const RuleTextInputRequest* request);

/// ActionKeys::textInsert: types a text composed of literal fragments and variables into the
/// focused application, in one piece.
class InsertTextActionHandler final : public RuleActionHandler {
public:
    using Operation = std::function<QCoro::Task<RuleTextInputObservation>(RuleTextInputRequest request)>;

    /// `performOperation` posts the request; `unsatisfiedPermission` (empty: the run's own
    /// permission states) decides whether a variable may be read.
    InsertTextActionHandler(Operation performOperation, RuleUnsatisfiedPermission unsatisfiedPermission = {});

    /// Types through `injector` and names the focused application of `workspace`; both must
    /// outlive the operation. An empty text sends nothing.
    static Operation insertTextByTyping(InputInjector& injector, const Workspace& workspace);

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    Operation m_performOperation;
    RuleUnsatisfiedPermission m_unsatisfiedPermission;
};

/// ActionKeys::clipboardPaste: presses the platform's paste keystroke (Ctrl+V here) so that the
/// focused application pastes the clipboard; the clipboard itself is neither read nor changed.
class PasteClipboardActionHandler final : public RuleActionHandler {
public:
    using Operation = std::function<QCoro::Task<RuleTextInputObservation>()>;

    explicit PasteClipboardActionHandler(Operation performOperation);

    /// Presses the keystroke through `injector`; names the focused application of `workspace`.
    static Operation pasteWithKeystroke(InputInjector& injector, const Workspace& workspace);

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    Operation m_performOperation;
};

} // namespace mivo
