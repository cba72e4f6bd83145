#include "actions/system/set_appearance_action_handler.h"

#include "engine/actions/rule_action_execution_error.h"
#include "engine/process/rule_action_process_result.h"
#include "model/catalog/action_keys.h"
#include "platform/appearance.h"
#include "platform/async_event.h"
#include "platform/bounded_wait.h"

#include <QPointer>

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;
using Case = SetAppearanceActionError::Case;

QString appearanceCode(Case kind) {
    switch (kind) {
    case Case::invalidAppearance:
        return QStringLiteral("appearance_invalid_value");
    case Case::requestFailed:
        return QStringLiteral("appearance_request_failed");
    case Case::verificationMismatch:
        break;
    }
    return QStringLiteral("appearance_verification_mismatch");
}

V verification(const QString& status, const QString& requested, const V& observed) {
    return V::object({{QStringLiteral("status"), V::string(status)},
                      {QStringLiteral("requestedAppearance"), V::string(requested)},
                      {QStringLiteral("observedAppearance"), observed}});
}

/// A request the desktop did not take, as the request's error.
class AppearanceRequestError final : public RuleCodedError {
public:
    explicit AppearanceRequestError(const SystemRequestAnswer& answer)
        : RuleCodedError(QStringLiteral("appearance_request_failed"),
                         answer.errorMessage.isEmpty() ? systemAnswerStatusText(answer.status)
                                                       : answer.errorMessage) {}
};

} // namespace

SetAppearanceActionError::SetAppearanceActionError(Case kind, QString appearance, RuleLoggerDetails details)
    : SystemActionError(appearanceCode(kind), appearanceCode(kind), std::move(details))
    , m_kind(kind)
    , m_appearance(std::move(appearance)) {}

RuleComponentKey SetAppearanceActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::systemSetSystemAppearance);
}

RuleLoggerDetails SetAppearanceActionHandler::baseDetails(const QString& appearance) {
    return {{QStringLiteral("operation"), V::string(QStringLiteral("setAppearance"))},
            {QStringLiteral("request"), V::object({{QStringLiteral("appearance"), V::string(appearance)}})},
            {QStringLiteral("target"),
             V::object({{QStringLiteral("scope"), V::string(QStringLiteral("system appearance"))},
                        {QStringLiteral("before"), V::null()}})},
            {QStringLiteral("mechanism"), V::string(QStringLiteral("System Events AppleScript"))},
            {QStringLiteral("apiCalled"), V::boolean(false)},
            {QStringLiteral("apiReturned"), V::string(QStringLiteral("not_called"))},
            {QStringLiteral("verification"), verification(QStringLiteral("pending"), appearance, V::null())}};
}

QCoro::Task<RuleActionExecutionResult> SetAppearanceActionHandler::execute(RuleActionContext context) const {
    context.cancellation.throwIfCancelled();
    const RuleComponentValue* value = context.configuration.value(QStringLiteral("appearance"));
    const QString* text = value != nullptr ? value->asString() : nullptr;
    if (text == nullptr) {
        throw RuleActionExecutionError::missingRequiredParameter(componentKey(),
                                                                 QStringLiteral("appearance"));
    }
    const QString requested = *text;
    if (requested != u"light" && requested != u"dark") {
        throw SetAppearanceActionError(Case::invalidAppearance, requested, baseDetails(requested));
    }
    RuleLoggerDetails details = baseDetails(requested);
    const QString before = m_current();
    const V target = V::object({{QStringLiteral("scope"), V::string(QStringLiteral("system appearance"))},
                                {QStringLiteral("before"), V::string(before)}});
    details.insert_or_assign(QStringLiteral("target"), target);
    if (before == requested) {
        details.insert_or_assign(QStringLiteral("verification"),
                                 verification(QStringLiteral("already_set"), requested, V::string(before)));
        co_return systemActionSucceeded(std::move(details), QStringLiteral("appearance_already_set"));
    }
    RuleLoggerDetails returned;
    try {
        returned = co_await m_request(requested, context.cancellation);
    } catch (const SetAppearanceActionError&) {
        throw;
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        const V logged = RuleLoggerErrorInfo::make(error).logDetails();
        details.insert_or_assign(QStringLiteral("apiReturned"), logged);
        V::Object record = *verification(QStringLiteral("not_confirmed"), requested, V::null()).asObject();
        record.emplace(QStringLiteral("error"), logged);
        details.insert_or_assign(QStringLiteral("verification"), V::object(std::move(record)));
        throw SetAppearanceActionError(Case::requestFailed, requested, std::move(details));
    }
    mergeLogDetails(details, returned);
    details.insert_or_assign(QStringLiteral("target"), target);
    context.cancellation.throwIfCancelled();
    const QString observed = m_current();
    const bool confirmed = observed == requested;
    details.insert_or_assign(
        QStringLiteral("verification"),
        verification(confirmed ? QStringLiteral("confirmed") : QStringLiteral("mismatch"), requested,
                     V::string(observed)));
    if (!confirmed) {
        throw SetAppearanceActionError(Case::verificationMismatch, requested, std::move(details));
    }
    co_return systemActionSucceeded(std::move(details), QStringLiteral("appearance_set"));
}

SetAppearanceActionHandler::RequestAppearanceChange
SetAppearanceActionHandler::requestThroughAppearance(Appearance& appearance, Clock& clock) {
    return [&appearance, &clock](QString requested,
                                 CancellationToken token) -> QCoro::Task<RuleLoggerDetails> {
        const bool dark = requested == u"dark";
        const QString api = appearance.requestName(dark);
        // Watch before asking, so that a change announced at once is not missed.
        AsyncEvent shown;
        const QPointer<Appearance> watched(&appearance);
        const QMetaObject::Connection watch = QObject::connect(
            &appearance, &Appearance::darkAppearanceChanged, &appearance, [&shown, dark](bool nowDark) {
                if (nowDark == dark) {
                    shown.set();
                }
            });
        // Stopped past its time, the request ends as well as the wait for it.
        CancellationSource requestStop(token);
        // Named: GCC 12 destroys a temporary task in a co_await expression twice.
        QCoro::Task<SystemRequestAnswer> request =
            appearance.requestDarkAppearance(dark, requestStop.token());
        BoundedResult<SystemRequestAnswer> bounded = co_await awaitBounded(
            std::move(request), clock, std::optional<Clock::Duration>(kProcessTimeout), token);
        if (bounded.end != WaitEnd::Completed) {
            requestStop.cancel();
            QObject::disconnect(watch);
            if (bounded.end == WaitEnd::Cancelled) {
                throw CancellationError();
            }
            throw RuleActionProcessTimeout();
        }
        const SystemRequestAnswer& answer = *bounded.value;
        RuleLoggerDetails details = baseDetails(requested);
        details.insert_or_assign(QStringLiteral("mechanism"), V::string(api));
        details.insert_or_assign(QStringLiteral("apiCalled"), V::boolean(systemRequestSent(answer)));
        details.insert_or_assign(QStringLiteral("apiReturned"),
                                 systemAnswerLogObject(api, answer, V::string(QStringLiteral("success"))));
        if (!answer.isAccepted()) {
            QObject::disconnect(watch);
            const AppearanceRequestError error(answer);
            V::Object record =
                *verification(QStringLiteral("not_confirmed"), requested, V::null()).asObject();
            record.emplace(QStringLiteral("error"), RuleLoggerErrorInfo::make(error).logDetails());
            details.insert_or_assign(QStringLiteral("verification"), V::object(std::move(record)));
            throw SetAppearanceActionError(Case::requestFailed, requested, std::move(details));
        }
        if (watched && appearance.usesDarkAppearance() != dark) {
            // The inner wait ends with the bound too, not only when the appearance changes.
            CancellationSource settle(token);
            QCoro::Task<void> shownWait = shown.wait(settle.token());
            co_await awaitBounded(std::move(shownWait), clock, std::optional<Clock::Duration>(kSettleTimeout),
                                  token);
            settle.cancel();
        }
        QObject::disconnect(watch);
        token.throwIfCancelled();
        co_return details;
    };
}

SetAppearanceActionHandler::CurrentAppearance
SetAppearanceActionHandler::currentOf(const Appearance& appearance) {
    return [&appearance] {
        return appearance.usesDarkAppearance() ? QStringLiteral("dark") : QStringLiteral("light");
    };
}

} // namespace mivo
