#include "actions/input/input_event_posting.h"

namespace mivo {

namespace {
using V = RuleLoggerLoggedValue;
} // namespace

InputActionError::InputActionError(QString code, QString message, const RuleLoggerDetails& details)
    : RuleCodedError(std::move(code), std::move(message), ruleLoggerDetailsToJson(details)) {}

RuleLoggerDetails InputActionLog::skeleton(const QString& operation, V target, V request) {
    return {
        {QStringLiteral("operation"), V::string(operation)},
        {QStringLiteral("target"), std::move(target)},
        {QStringLiteral("request"), std::move(request)},
        {QStringLiteral("apiCalled"), V::boolean(false)},
        {QStringLiteral("apiReturned"), V::string(QStringLiteral("not_called"))},
        {QStringLiteral("verification"),
         V::object({{QStringLiteral("status"), V::string(QStringLiteral("not_attempted"))}})},
    };
}

V InputActionLog::modifierNames(RuleHotkey::Modifiers modifiers) {
    V::Array names;
    for (const QString& name : modifiers.names()) {
        names.push_back(V::string(name));
    }
    return V::array(std::move(names));
}

V InputActionLog::pointerTarget(QPointF location) {
    return V::object({
        {QStringLiteral("type"), V::string(QStringLiteral("currentPointer"))},
        {QStringLiteral("x"), V::number(location.x())},
        {QStringLiteral("y"), V::number(location.y())},
    });
}

void InputActionLog::reportDelivery(const InputCallNames& names, RuleLoggerDetails& details, qsizetype events,
                                    const QString& reason, const QString& call) {
    details.insert_or_assign(QStringLiteral("apiCalled"), V::boolean(true));
    details.insert_or_assign(QStringLiteral("apiReturned"),
                             V::object({
                                 {QStringLiteral("api"), V::string(names.post)},
                                 {QStringLiteral("tap"), V::string(names.tap)},
                                 {QStringLiteral("returned"), V::string(QStringLiteral("void"))},
                                 {QStringLiteral("events"), V::integer(events)},
                             }));
    details.insert_or_assign(QStringLiteral("verification"),
                             V::object({
                                 {QStringLiteral("status"), V::string(QStringLiteral("not_available"))},
                                 {QStringLiteral("reason"), V::string(reason)},
                             }));
    appendAPILogLine(call, QStringLiteral("void"), details);
}

QCoro::Task<std::unique_ptr<InputPostingSession>> openInputPostingSession(InputInjector& injector,
                                                                          RuleLoggerDetails& details) {
    const QString source = injector.callNames().source;
    std::unique_ptr<InputPostingSession> session;
    try {
        session = co_await injector.openSession();
    } catch (const InputInjectionError&) {
        appendAPILogLine(source, QStringLiteral("unavailable"), details);
        co_return std::unique_ptr<InputPostingSession>();
    }
    appendAPILogLine(source, QStringLiteral("available"), details);
    co_return session;
}

QCoro::Task<std::optional<qsizetype>> postInputEvents(InputPostingSession& session,
                                                      QList<InputEvent> events) {
    std::optional<qsizetype> failedEvent;
    try {
        auto posting = session.post(std::move(events));
        co_await std::move(posting);
    } catch (const InputInjectionError& error) {
        if (error.kind() != InputInjectionError::Case::eventCreationFailed) {
            throw;
        }
        failedEvent = error.failedEvent().value_or(0);
    }
    co_return failedEvent;
}

} // namespace mivo
