#pragma once

#include "engine/actions/rule_action_handler.h"
#include "platform/rule_coded_error.h"

namespace mivo {

class Clipboard;
class Workspace;

/// Why the selected text could not be read.
class GetSelectedTextActionError final : public RuleCodedError {
public:
    enum class Case {
        accessibilityUnavailable,
        appleScriptFailed,
        permissionUnavailable,
        noFocusedApplication,
        noSelectedText,
    };

    /// `value`: the Accessibility error code, or the script's exit status; ignored otherwise.
    explicit GetSelectedTextActionError(Case kind, qint64 value = 0);

    Case kind() const noexcept { return m_kind; }

private:
    Case m_kind;
};

/// ActionKeys::textGetSelected: the text selected in the focused application. Its selection is
/// read where the desktop keeps it (X11's PRIMARY), within 300 ms; a selection nobody offers
/// reads as the empty text. No key is sent and the clipboard stays as it is.
class GetSelectedTextActionHandler final : public RuleActionHandler {
public:
    /// Both must outlive the handler.
    GetSelectedTextActionHandler(const Workspace& workspace, Clipboard& clipboard);

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    const Workspace& m_workspace;
    Clipboard& m_clipboard;
};

} // namespace mivo
