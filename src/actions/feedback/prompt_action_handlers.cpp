#include "actions/feedback/prompt_action_handlers.h"

#include "actions/feedback/feedback_text_parameters.h"
#include "actions/feedback/rule_prompts.h"
#include "model/catalog/action_keys.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;

/// The three parameters in their reading order, then the two texts resolved.
struct PromptTexts {
    QString title;
    QString content;
    bool stopsRuleWhenCancelled = true;
};

QCoro::Task<PromptTexts> promptTexts(RuleActionContext context, RuleComponentKey key) {
    std::vector<RuleTextFragment> title =
        readTextCompositionParameter(context.configuration, QStringLiteral("title"), false, key);
    std::vector<RuleTextFragment> content =
        readTextCompositionParameter(context.configuration, QStringLiteral("content"), true, key);
    const bool stops =
        readBooleanParameter(context.configuration, QStringLiteral("stopsRuleWhenCancelled"), key);
    PromptTexts texts;
    auto resolvingTitle = resolveFeedbackText(std::move(title), context);
    texts.title = co_await std::move(resolvingTitle);
    auto resolvingContent = resolveFeedbackText(std::move(content), context);
    texts.content = co_await std::move(resolvingContent);
    texts.stopsRuleWhenCancelled = stops;
    co_return texts;
}

RuleActionOutcome outcomeOf(bool continued, bool stops, const QString& yes, const QString& no) {
    if (!continued && stops) {
        return RuleActionOutcome::stopped({no, {}}, RuleActionOutcome::StopScope::execution);
    }
    return RuleActionOutcome::succeeded({continued ? yes : no, {}});
}

} // namespace

ShowConfirmationActionHandler::ShowConfirmationActionHandler(RulePrompts& prompts)
    : m_prompts(prompts) {}

RuleComponentKey ShowConfirmationActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::feedbackShowConfirmation);
}

QCoro::Task<RuleActionExecutionResult>
ShowConfirmationActionHandler::execute(RuleActionContext context) const {
    const CancellationToken cancellation = context.cancellation;
    cancellation.throwIfCancelled();
    auto reading = promptTexts(std::move(context), componentKey());
    const PromptTexts texts = co_await std::move(reading);
    auto asking = m_prompts.presentConfirmation(texts.title, texts.content, cancellation);
    const bool continued = co_await std::move(asking);
    cancellation.throwIfCancelled();

    RuleLoggerDetails details{
        {QStringLiteral("operation"), V::string(QStringLiteral("show_confirmation"))},
        {QStringLiteral("titleLength"), V::integer(graphemeCount(texts.title))},
        {QStringLiteral("contentLength"), V::integer(graphemeCount(texts.content))},
        {QStringLiteral("response"),
         V::string(continued ? QStringLiteral("confirmed") : QStringLiteral("cancelled"))},
        {QStringLiteral("stopsRuleWhenCancelled"), V::boolean(texts.stopsRuleWhenCancelled)},
        {QStringLiteral("verification"), V::string(QStringLiteral("user_response"))},
    };
    co_return RuleActionExecutionResult{
        {{QStringLiteral("action.show-confirmation.continued"), RuleComponentValue::boolean(continued)}},
        std::move(details),
        outcomeOf(continued, texts.stopsRuleWhenCancelled, QStringLiteral("confirmation_confirmed"),
                  QStringLiteral("confirmation_cancelled"))};
}

AskForInputActionHandler::AskForInputActionHandler(RulePrompts& prompts)
    : m_prompts(prompts) {}

RuleComponentKey AskForInputActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::feedbackAskForInput);
}

std::optional<double> AskForInputActionHandler::inputNumber(const QString& input) {
    const QByteArray text = input.trimmed().toUtf8();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    // strtod reads the C locale's full stop only when the process runs in the C numeric locale;
    // strtod_l with a C locale of its own keeps it independent of the user's locale.
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    char* end = nullptr;
    errno = 0;
    const double number = strtod_l(text.constData(), &end, cLocale);
    if (end != text.constData() + text.size() || !std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

QCoro::Task<RuleActionExecutionResult> AskForInputActionHandler::execute(RuleActionContext context) const {
    const CancellationToken cancellation = context.cancellation;
    cancellation.throwIfCancelled();
    auto reading = promptTexts(std::move(context), componentKey());
    const PromptTexts texts = co_await std::move(reading);
    auto asking = m_prompts.presentInput(texts.title, texts.content, cancellation);
    const RuleInputPromptResult answer = co_await std::move(asking);
    cancellation.throwIfCancelled();

    RuleComponentValue::Dictionary outputs{
        {QStringLiteral("action.ask-for-input.input"), RuleComponentValue::string(answer.input)},
        {QStringLiteral("action.ask-for-input.continued"), RuleComponentValue::boolean(answer.continued)},
    };
    if (const std::optional<double> number = inputNumber(answer.input)) {
        outputs.emplace(QStringLiteral("action.ask-for-input.input-number"),
                        RuleComponentValue::number(*number));
    }
    RuleLoggerDetails details{
        {QStringLiteral("operation"), V::string(QStringLiteral("ask_for_input"))},
        {QStringLiteral("titleLength"), V::integer(graphemeCount(texts.title))},
        {QStringLiteral("contentLength"), V::integer(graphemeCount(texts.content))},
        {QStringLiteral("inputLength"), V::integer(graphemeCount(answer.input))},
        {QStringLiteral("response"),
         V::string(answer.continued ? QStringLiteral("continued") : QStringLiteral("cancelled"))},
        {QStringLiteral("stopsRuleWhenCancelled"), V::boolean(texts.stopsRuleWhenCancelled)},
    };
    co_return RuleActionExecutionResult{std::move(outputs), std::move(details),
                                        outcomeOf(answer.continued, texts.stopsRuleWhenCancelled,
                                                  QStringLiteral("input_submitted"),
                                                  QStringLiteral("input_cancelled"))};
}

} // namespace mivo
