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

QString layoutText(const KeyboardLayoutCheck& layout) {
    return layout.variant.isEmpty() ? layout.layout : layout.layout + u'(' + layout.variant + u')';
}

QString inputMessage(Case kind, qint32 status, const KeyboardLayoutCheck* layout) {
    switch (kind) {
    case Case::sourceUnavailable:
        return QStringLiteral("The selected input source is no longer available.");
    case Case::selectionFailed:
        return QStringLiteral("The system could not select the input source (status %1).").arg(status);
    case Case::layoutNotSet:
        break;
    }
    return QStringLiteral("The input source was selected, but its keyboard layout %1 could not be set.")
        .arg(layout ? layoutText(*layout) : QString());
}

V optionalText(const std::optional<QString>& text) { return text ? V::string(*text) : V::null(); }

/// What was set on the display and what it read back.
V layoutDetails(const KeyboardLayoutCheck& layout) {
    V::Object members{{QStringLiteral("api"), V::string(layout.api)},
                      {QStringLiteral("called"), V::boolean(layout.called)},
                      {QStringLiteral("layout"), V::string(layout.layout)},
                      {QStringLiteral("variant"), V::string(layout.variant)},
                      {QStringLiteral("readBack"),
                       V::object({{QStringLiteral("api"), V::string(layout.readAPI)},
                                  {QStringLiteral("layout"), optionalText(layout.readLayout)},
                                  {QStringLiteral("variant"), optionalText(layout.readVariant)}})},
                      {QStringLiteral("applied"), V::boolean(layout.applied)}};
    if (!layout.complaint.isEmpty()) {
        members.emplace(QStringLiteral("complaint"), V::string(layout.complaint));
    }
    return V::object(std::move(members));
}

RuleLoggerDetails errorDetails(Case kind, const QString& sourceID, const QString& api, qint32 status,
                               const KeyboardLayoutCheck* layout) {
    const bool called = kind != Case::sourceUnavailable;
    RuleLoggerDetails details{
        {QStringLiteral("operation"), V::string(QStringLiteral("switchInputMethod"))},
        {QStringLiteral("api"), V::string(api)},
        {QStringLiteral("apiCalled"), V::boolean(called)},
        {QStringLiteral("apiReturned"),
         called ? V::integer(status) : V::string(QStringLiteral("not_called"))},
        {QStringLiteral("verification"),
         V::string(kind == Case::layoutNotSet ? QStringLiteral("keyboard_layout_not_set")
                                              : QStringLiteral("not_selected"))},
        {QStringLiteral("errorCode"), V::string(inputCode(kind))},
        {QStringLiteral("errorMessage"), V::string(inputMessage(kind, status, layout))},
        {QStringLiteral("sourceID"), V::string(sourceID)}};
    if (layout) {
        details[QStringLiteral("keyboardLayout")] = layoutDetails(*layout);
    }
    return details;
}

} // namespace

SwitchInputMethodActionError::SwitchInputMethodActionError(Case kind, const QString& sourceID,
                                                           const QString& api, qint32 status,
                                                           const KeyboardLayoutCheck* layout)
    : SystemActionError(inputCode(kind), inputMessage(kind, status, layout),
                        errorDetails(kind, sourceID, api, status, layout))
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
        throw SwitchInputMethodActionError(Case::sourceUnavailable, sourceID,
                                           m_sources ? m_sources->selectionAPI() : QString());
    }
    const RuleInputSource source = *found;
    // Named: GCC 12 destroys temporaries of a co_await expression twice.
    QCoro::Task<InputSourceSelection> selecting = m_sources->selectInputSource(sourceID);
    const InputSourceSelection selection = co_await selecting;
    context.cancellation.throwIfCancelled();
    if (selection.status == InputSources::layoutNotSet && selection.layout) {
        throw SwitchInputMethodActionError(Case::layoutNotSet, sourceID, selection.api, selection.status,
                                           &*selection.layout);
    }
    if (selection.status != InputSources::selectionAccepted) {
        throw SwitchInputMethodActionError(Case::selectionFailed, sourceID, selection.api, selection.status);
    }
    RuleLoggerDetails details{
        {QStringLiteral("operation"), V::string(QStringLiteral("switchInputMethod"))},
        {QStringLiteral("target"), V::object({{QStringLiteral("sourceID"), V::string(source.id)},
                                              {QStringLiteral("sourceName"), V::string(source.title)}})},
        {QStringLiteral("api"), V::string(selection.api)},
        {QStringLiteral("apiCalled"), V::boolean(true)},
        {QStringLiteral("apiReturned"), V::integer(0)},
        {QStringLiteral("verification"),
         V::string(selection.layout ? QStringLiteral("keyboard_layout_confirmed")
                                    : QStringLiteral("selection_requested"))}};
    if (selection.layout) {
        details[QStringLiteral("keyboardLayout")] = layoutDetails(*selection.layout);
    }
    co_return systemActionSucceeded(std::move(details), QStringLiteral("input_method_switched"));
}

} // namespace mivo
