#include "actions/clipboard/get_selected_text_action_handler.h"

#include "engine/common_variables/application_window_snapshot.h"
#include "model/catalog/action_keys.h"
#include "platform/bounded_wait.h"
#include "platform/clipboard.h"
#include "platform/selected_text_reader.h"
#include "platform/workspace.h"

#include <QLoggingCategory>

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;
using Error = GetSelectedTextActionError;

Q_LOGGING_CATEGORY(lcSelectedText, "mivo.actions.clipboard")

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
    case Error::Case::applicationNotResponding:
        return QStringLiteral("selected_text_application_not_responding");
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
    case Error::Case::applicationNotResponding:
        return QStringLiteral("The focused application did not respond in time, so its selected text could "
                              "not be read.");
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

bool SelectedTextMechanismCache::prefersOwnedSelection(const QString& applicationName) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_entries.find(applicationName);
    return found != m_entries.end() && found->second;
}

void SelectedTextMechanismCache::record(const QString& applicationName, bool ownedSelection) {
    std::lock_guard lock(m_mutex);
    if (m_entries.size() >= std::size_t(kCapacity) && !m_entries.contains(applicationName)) {
        m_entries.erase(m_entries.begin());
    }
    m_entries.insert_or_assign(applicationName, ownedSelection);
}

qsizetype SelectedTextMechanismCache::size() const {
    std::lock_guard lock(m_mutex);
    return qsizetype(m_entries.size());
}

GetSelectedTextActionHandler::GetSelectedTextActionHandler(const Workspace& workspace, Clipboard& clipboard,
                                                           SelectedTextReader& reader, Clock& clock)
    : m_workspace(workspace)
    , m_clipboard(clipboard)
    , m_reader(reader)
    , m_clock(clock) {}

RuleComponentKey GetSelectedTextActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::textGetSelected);
}

QCoro::Task<GetSelectedTextActionHandler::Reading>
GetSelectedTextActionHandler::readSelectedText(qint64 processIdentifier, QString name,
                                               CancellationToken token) const {
    // Copied first: the handler may go while a read is out.
    const std::shared_ptr<SelectedTextMechanismCache> mechanisms = m_mechanisms;
    SelectedTextReader& reader = m_reader;
    Clipboard& clipboard = m_clipboard;
    // Without a text from PRIMARY either, a silent application is not one without a selection.
    bool unanswered = false;
    if (!mechanisms->prefersOwnedSelection(name)) {
        auto reading = awaitBounded(reader.readFocusedSelection(processIdentifier), m_clock,
                                    std::chrono::duration_cast<Clock::Duration>(kAccessibilityLimit), token);
        const BoundedResult<FocusedSelection> focused = co_await reading;
        token.throwIfCancelled();
        if (focused.end == WaitEnd::Completed && focused.value->text) {
            if (!focused.value->text->isEmpty()) {
                mechanisms->record(name, false);
            }
            co_return Reading{*focused.value->text, reader.callName()};
        }
        unanswered = focused.end == WaitEnd::TimedOut || (focused.value && focused.value->unanswered);
        qCDebug(lcSelectedText).noquote()
            << QStringLiteral("No selection through the accessibility service for %1 (%2); PRIMARY next")
                   .arg(name, focused.end == WaitEnd::TimedOut
                                  ? QStringLiteral("no answer within %1 s").arg(kAccessibilityLimit.count())
                                  : focused.value->reason);
    }
    // PRIMARY holds the most recent selection anywhere: taken only while it is this
    // application's own.
    auto asking = clipboard.selectionOwnerProcess(ClipboardSelection::primary);
    const std::optional<qint64> owner = co_await asking;
    token.throwIfCancelled();
    if (owner != processIdentifier) {
        throw Error(unanswered ? Error::Case::applicationNotResponding : Error::Case::noSelectedText);
    }
    auto reading = clipboard.readText(ClipboardSelection::primary, kSelectionReadLimit);
    const ClipboardText selection = co_await reading;
    token.throwIfCancelled();
    if (selection.state != ClipboardText::State::text) {
        // The owner of PRIMARY is the application itself: no answer is its silence too.
        throw Error(unanswered || selection.state == ClipboardText::State::unavailable
                        ? Error::Case::applicationNotResponding
                        : Error::Case::noSelectedText);
    }
    if (!selection.text.isEmpty()) {
        mechanisms->record(name, true);
    }
    co_return Reading{selection.text, clipboard.callNames().selectionRead};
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
    auto reading = readSelectedText(*frontmost, name, context.cancellation);
    const Reading read = co_await reading;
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
        {QStringLiteral("api"), V::string(read.mechanism)},
        {QStringLiteral("apiCalled"), V::boolean(true)},
        {QStringLiteral("apiReturned"), V::string(QStringLiteral("text_received"))},
        {QStringLiteral("verification"),
         V::object({{QStringLiteral("status"), V::string(QStringLiteral("text_value_created"))},
                    {QStringLiteral("length"), V::integer(read.text.size())}})},
    };
    co_return RuleActionExecutionResult{
        {{QStringLiteral("action.get-selected-text.text"), RuleComponentValue::string(read.text)}},
        std::move(details),
        RuleActionOutcome::succeeded({QStringLiteral("selected_text_read"), {}})};
}

} // namespace mivo
