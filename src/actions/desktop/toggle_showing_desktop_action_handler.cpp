#include "actions/desktop/toggle_showing_desktop_action_handler.h"

#include "platform/spaces_controller.h"

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;
using Error = ToggleShowingDesktopActionError;

QString codeOf(Error::Case kind) {
    switch (kind) {
    case Error::Case::coreDockSendNotificationUnavailable:
        return QStringLiteral("desktop_core_dock_notification_unavailable");
    case Error::Case::eventSourceUnavailable:
        return QStringLiteral("desktop_event_source_unavailable");
    case Error::Case::eventCreationFailed:
        break;
    }
    return QStringLiteral("desktop_event_creation_failed");
}

} // namespace

ToggleShowingDesktopActionError::ToggleShowingDesktopActionError(Case kind, const RuleLoggerDetails& details)
    : RuleCodedError(codeOf(kind), codeOf(kind), ruleLoggerDetailsToJson(details))
    , m_kind(kind) {}

ToggleShowingDesktopActionHandler::ToggleShowingDesktopActionHandler(SpacesController& spaces, Clock& clock)
    : m_spaces(spaces)
    , m_clock(clock) {}

QCoro::Task<RuleActionExecutionResult>
ToggleShowingDesktopActionHandler::execute(RuleActionContext context) const {
    const CancellationToken cancellation = context.cancellation;
    cancellation.throwIfCancelled();
    co_await m_clock.sleep(kDelay, cancellation);
    RuleActionExecutionResult result = toggleShowingDesktop();
    cancellation.throwIfCancelled();
    co_return result;
}

RuleActionExecutionResult ToggleShowingDesktopActionHandler::toggleShowingDesktop() const {
    const SpacesCallNames names = m_spaces.callNames();
    const QString requestLine =
        QStringLiteral("%1(%2)").arg(names.showDesktopAPI, names.showDesktopNotification);
    RuleLoggerDetails details{
        {QStringLiteral("operation"), V::string(QStringLiteral("toggleShowingDesktop"))}};
    const std::optional<int> code = m_spaces.sendShowDesktopNotification();
    if (!code) {
        details[QStringLiteral("apiCalled")] = V::boolean(false);
        details[QStringLiteral("apiReturned")] =
            V::object({{QStringLiteral("api"), V::string(names.showDesktopAPI)},
                       {QStringLiteral("notification"), V::string(names.showDesktopNotification)},
                       {QStringLiteral("lookup"), V::string(QStringLiteral("unavailable"))}});
        appendAPILogLine(requestLine, QStringLiteral("unavailable"), details);
        throw Error(Error::Case::coreDockSendNotificationUnavailable, details);
    }
    const QString description = m_spaces.describeResult(*code);
    const V request = V::object({{QStringLiteral("api"), V::string(names.showDesktopAPI)},
                                 {QStringLiteral("notification"), V::string(names.showDesktopNotification)},
                                 {QStringLiteral("code"), V::integer(*code)},
                                 {QStringLiteral("description"), V::string(description)}});
    details[QStringLiteral("apiCalled")] = V::boolean(true);
    details[QStringLiteral("apiReturned")] = request;
    appendAPILogLine(requestLine, QStringLiteral("%1 (%2)").arg(*code).arg(description), details);
    const auto accepted = [&](const QString& api) {
        details[QStringLiteral("verification")] = V::object(
            {{QStringLiteral("status"), V::string(QStringLiteral("request_accepted"))},
             {QStringLiteral("stateAPI"), V::string(QStringLiteral("not_checked"))},
             {QStringLiteral("reason"),
              V::string(api + QStringLiteral(" does not report the resulting desktop visibility"))}});
        return RuleActionExecutionResult{
            {},
            details,
            RuleActionOutcome::succeeded({QStringLiteral("desktop_showing_toggle_requested"), {}})};
    };
    if (*code == 0) {
        return accepted(names.showDesktopAPI);
    }
    switch (m_spaces.postShowDesktopFallbackKey()) {
    case SpacesFallbackKey::sourceUnavailable:
        details[QStringLiteral("fallback")] =
            V::string(names.fallbackSource + QStringLiteral(" unavailable"));
        appendAPILogLine(names.fallbackSource + QStringLiteral("(privateState)"),
                         QStringLiteral("unavailable"), details);
        throw Error(Error::Case::eventSourceUnavailable, details);
    case SpacesFallbackKey::eventsUnavailable:
        details[QStringLiteral("fallback")] =
            V::string(names.fallbackEvents + QStringLiteral(" creation failed"));
        appendAPILogLine(names.fallbackEvents + QStringLiteral("(F11 keyDown+keyUp)"),
                         QStringLiteral("creation failed"), details);
        throw Error(Error::Case::eventCreationFailed, details);
    case SpacesFallbackKey::posted:
        break;
    }
    details[QStringLiteral("fallback")] = V::string(names.fallbackPost + QStringLiteral(" F11 key down/up"));
    details[QStringLiteral("apiReturned")] =
        V::object({{QStringLiteral("coreDock"), request},
                   {QStringLiteral("fallback"),
                    V::object({{QStringLiteral("api"), V::string(names.fallbackPost)},
                               {QStringLiteral("returned"), V::string(QStringLiteral("void"))},
                               {QStringLiteral("events"), V::integer(2)}})}});
    appendAPILogLine(names.fallbackPost + QStringLiteral("(F11 keyDown)"), QStringLiteral("void"), details);
    appendAPILogLine(names.fallbackPost + QStringLiteral("(F11 keyUp)"), QStringLiteral("void"), details);
    return accepted(names.fallbackPost);
}

} // namespace mivo
