#include "actions/system/switch_input_method_action_handler.h"

#include "engine/actions/rule_action_execution_error.h"
#include "model/catalog/action_keys.h"
#include "model/configurations/keyboard_input_options.h"
#include "platform/input_sources.h"

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;
using Case = SwitchInputMethodActionError::Case;

QString inputCode(Case kind) {
    return kind == Case::sourceUnavailable ? QStringLiteral("input_source_unavailable")
                                           : QStringLiteral("input_source_selection_failed");
}

QString inputMessage(Case kind, qint32 status) {
    return kind == Case::sourceUnavailable
               ? QStringLiteral("The selected input source is no longer available.")
               : QStringLiteral("The system could not select the input source (status %1).").arg(status);
}

RuleLoggerDetails errorDetails(Case kind, const QString& sourceID, qint32 status) {
    const bool called = kind == Case::selectionFailed;
    return {{QStringLiteral("operation"), V::string(QStringLiteral("switchInputMethod"))},
            {QStringLiteral("api"), V::string(QStringLiteral("TISSelectInputSource"))},
            {QStringLiteral("apiCalled"), V::boolean(called)},
            {QStringLiteral("apiReturned"),
             called ? V::integer(status) : V::string(QStringLiteral("not_called"))},
            {QStringLiteral("verification"), V::string(QStringLiteral("not_selected"))},
            {QStringLiteral("errorCode"), V::string(inputCode(kind))},
            {QStringLiteral("errorMessage"), V::string(inputMessage(kind, status))},
            {QStringLiteral("sourceID"), V::string(sourceID)}};
}

} // namespace

SwitchInputMethodActionError::SwitchInputMethodActionError(Case kind, const QString& sourceID, qint32 status)
    : SystemActionError(inputCode(kind), inputMessage(kind, status), errorDetails(kind, sourceID, status))
    , m_kind(kind) {}

RuleComponentKey SwitchInputMethodActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::systemSwitchInputMethod);
}

QCoro::Task<RuleActionExecutionResult>
SwitchInputMethodActionHandler::execute(RuleActionContext context) const {
    context.cancellation.throwIfCancelled();
    const RuleComponentValue* value = context.configuration.value(QStringLiteral("inputSource"));
    const QString* stored = value != nullptr ? value->asString() : nullptr;
    if (stored == nullptr || stored->trimmed().isEmpty()) {
        throw RuleActionExecutionError::missingRequiredParameter(componentKey(),
                                                                 QStringLiteral("inputSource"));
    }
    const QString sourceID = *stored;
    const QList<RuleInputSource> available = RuleInputSource::availableInputSources(m_sources);
    const auto found = std::find_if(available.begin(), available.end(),
                                    [&](const RuleInputSource& source) { return source.id == sourceID; });
    if (found == available.end() || m_sources == nullptr) {
        throw SwitchInputMethodActionError(Case::sourceUnavailable, sourceID);
    }
    const RuleInputSource source = *found;
    const qint32 status = co_await m_sources->selectInputSource(sourceID);
    context.cancellation.throwIfCancelled();
    if (status != InputSources::selectionAccepted) {
        throw SwitchInputMethodActionError(Case::selectionFailed, sourceID, status);
    }
    RuleLoggerDetails details{
        {QStringLiteral("operation"), V::string(QStringLiteral("switchInputMethod"))},
        {QStringLiteral("target"), V::object({{QStringLiteral("sourceID"), V::string(source.id)},
                                              {QStringLiteral("sourceName"), V::string(source.title)}})},
        {QStringLiteral("api"), V::string(QStringLiteral("TISSelectInputSource"))},
        {QStringLiteral("apiCalled"), V::boolean(true)},
        {QStringLiteral("apiReturned"), V::integer(0)},
        {QStringLiteral("verification"), V::string(QStringLiteral("selection_requested"))}};
    co_return systemActionSucceeded(std::move(details), QStringLiteral("input_method_switched"));
}

} // namespace mivo
