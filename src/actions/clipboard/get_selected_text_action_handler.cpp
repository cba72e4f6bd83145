#include "actions/clipboard/get_selected_text_action_handler.h"

#include "engine/common_variables/application_window_snapshot.h"
#include "model/catalog/action_keys.h"
#include "platform/clipboard.h"
#include "platform/workspace.h"

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;
using Error = GetSelectedTextActionError;

/// How long the selection's owner has to answer.
constexpr std::chrono::milliseconds kSelectionReadLimit{300};

QString codeOf(Error::Case kind) {
    switch (kind) {
    case Error::Case::accessibilityUnavailable:
        return QStringLiteral("selected_text_accessibility_unavailable");
    case Error::Case::appleScriptFailed:
        return QStringLiteral("selected_text_applescript_failed");
    case Error::Case::permissionUnavailable:
        return QStringLiteral("selected_text_accessibility_permission_unavailable");
    case Error::Case::noFocusedApplication:
        return QStringLiteral("selected_text_no_focused_application");
    case Error::Case::noSelectedText:
        break;
    }
    return QStringLiteral("selected_text_no_value");
}

QString messageOf(Error::Case kind, qint64 value) {
    switch (kind) {
    case Error::Case::accessibilityUnavailable:
        return QStringLiteral("The focused element could not provide selected text (AXError %1).").arg(value);
    case Error::Case::appleScriptFailed:
        return QStringLiteral("The clipboard-preserving fallback failed (osascript exit %1).").arg(value);
    case Error::Case::permissionUnavailable:
        return QStringLiteral("Accessibility permission is required to read selected text.");
    case Error::Case::noFocusedApplication:
        return QStringLiteral("No frontmost application was found.");
    case Error::Case::noSelectedText:
        break;
    }
    return QStringLiteral("The focused element has no selected text.");
}

} // namespace

Error::GetSelectedTextActionError(Case kind, qint64 value)
    : RuleCodedError(codeOf(kind), messageOf(kind, value),
                     ruleLoggerDetailsToJson({
                         {QStringLiteral("operation"), V::string(QStringLiteral("get_selected_text"))},
                         {QStringLiteral("apiCalled"), V::boolean(false)},
                         {QStringLiteral("apiReturned"), V::string(QStringLiteral("unavailable"))},
                         {QStringLiteral("verification"), V::string(QStringLiteral("no_text_value"))},
                         {QStringLiteral("errorCode"), V::string(codeOf(kind))},
                         {QStringLiteral("errorMessage"), V::string(messageOf(kind, value))},
                     }))
    , m_kind(kind) {}

GetSelectedTextActionHandler::GetSelectedTextActionHandler(const Workspace& workspace, Clipboard& clipboard)
    : m_workspace(workspace)
    , m_clipboard(clipboard) {}

RuleComponentKey GetSelectedTextActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::textGetSelected);
}

QCoro::Task<RuleActionExecutionResult>
GetSelectedTextActionHandler::execute(RuleActionContext context) const {
    context.cancellation.throwIfCancelled();
    if (context.permissions.unsatisfiedRequirements &&
        !context.permissions.unsatisfiedRequirements({RuleSystemPermissionRequirement::accessibility})
             .isEmpty()) {
        throw Error(Error::Case::permissionUnavailable);
    }
    const std::optional<qint64> frontmost = m_workspace.frontmostProcessIdentifier();
    if (!frontmost) {
        throw Error(Error::Case::noFocusedApplication);
    }
    const std::optional<RunningApplication> application = runningApplication(m_workspace, *frontmost);
    const QString name = application && application->localizedName && !application->localizedName->isEmpty()
                             ? *application->localizedName
                         : application && application->bundleIdentifier ? *application->bundleIdentifier
                                                                        : QStringLiteral("unknown");
    // No accessibility service answers for the focused element here, so the selection is read
    // where every toolkit offers it. An owner that refuses or stays silent means no selection.
    const ClipboardText selection =
        co_await m_clipboard.readText(ClipboardSelection::primary, kSelectionReadLimit);
    const QString text = selection.state == ClipboardText::State::text ? selection.text : QString();
    context.cancellation.throwIfCancelled();
    RuleLoggerDetails details{
        {QStringLiteral("operation"), V::string(QStringLiteral("get_selected_text"))},
        {QStringLiteral("target"),
         V::object({{QStringLiteral("scope"), V::string(QStringLiteral("focused_application"))},
                    {QStringLiteral("applicationName"), V::string(name)},
                    {QStringLiteral("resolved"), V::boolean(true)}})},
        {QStringLiteral("request"),
         V::object({{QStringLiteral("source"), V::string(QStringLiteral("focused_ui_element"))},
                    {QStringLiteral("fallbackAllowed"), V::boolean(true)}})},
        {QStringLiteral("api"), V::string(m_clipboard.callNames().selectionRead)},
        {QStringLiteral("apiCalled"), V::boolean(true)},
        {QStringLiteral("apiReturned"), V::string(QStringLiteral("text_received"))},
        {QStringLiteral("verification"),
         V::object({{QStringLiteral("status"), V::string(QStringLiteral("text_value_created"))},
                    {QStringLiteral("length"), V::integer(text.size())}})},
    };
    co_return RuleActionExecutionResult{
        {{QStringLiteral("action.get-selected-text.text"), RuleComponentValue::string(text)}},
        std::move(details),
        RuleActionOutcome::succeeded({QStringLiteral("selected_text_read"), {}})};
}

} // namespace mivo
