#include "actions/feedback/speak_text_action_handler.h"

#include "actions/feedback/feedback_text_parameters.h"
#include "engine/actions/rule_action_execution_error.h"
#include "engine/actions/rule_text_composition_resolution.h"
#include "model/catalog/action_keys.h"

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;

const QString kContent = QStringLiteral("content");

} // namespace

SpeakTextActionHandler::SpeakTextActionHandler(Speak speak)
    : m_speak(std::move(speak)) {}

SpeakTextActionHandler::Speak
SpeakTextActionHandler::speakThrough(std::shared_ptr<RuleSpeechPresenter> presenter) {
    return [presenter = std::move(presenter)](QStringList texts, CancellationToken cancellation) {
        return presenter->speak(std::move(texts), std::move(cancellation));
    };
}

RuleComponentKey SpeakTextActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::feedbackSpeakText);
}

QCoro::Task<RuleActionExecutionResult> SpeakTextActionHandler::execute(RuleActionContext context) const {
    const CancellationToken cancellation = context.cancellation;
    cancellation.throwIfCancelled();
    const RuleComponentValue* value = context.configuration.value(kContent);
    if (value == nullptr) {
        throw RuleActionExecutionError::missingRequiredParameter(componentKey(), kContent);
    }
    // Neither the number of fragments nor whether each is filled in is checked: empty ones
    // are skipped when speaking.
    RuleTextComposition composition = RuleTextComposition::fromComponentValue(*value);
    auto resolving = resolveTextComposition(std::move(composition), context);
    const QList<RuleResolvedTextFragment> fragments = co_await std::move(resolving);
    QStringList texts;
    for (const RuleResolvedTextFragment& fragment : fragments) {
        texts.append(fragment.text);
    }
    const qint64 contentLength = graphemeCount(joinedText(fragments));

    std::optional<RuleSpeechResult> spoken;
    try {
        auto speaking = m_speak(texts, cancellation);
        spoken = co_await std::move(speaking);
    } catch (const RuleSpeechPresentationError&) {
    }
    if (!spoken) {
        co_return RuleActionExecutionResult{
            {},
            {{QStringLiteral("operation"), V::string(QStringLiteral("speak_text"))},
             {QStringLiteral("contentLength"), V::integer(contentLength)},
             {QStringLiteral("verification"), V::string(QStringLiteral("speech_stopped"))}},
            RuleActionOutcome::stopped({QStringLiteral("stopped_by_user"), {}},
                                       RuleActionOutcome::StopScope::action)};
    }
    cancellation.throwIfCancelled();
    co_return RuleActionExecutionResult{
        {},
        {{QStringLiteral("operation"), V::string(QStringLiteral("speak_text"))},
         {QStringLiteral("language"), V::string(spoken->language.value_or(QStringLiteral("unknown")))},
         {QStringLiteral("voice"), V::string(spoken->voiceIdentifier)},
         {QStringLiteral("usedDefaultVoice"), V::boolean(spoken->usedDefaultVoice)},
         {QStringLiteral("contentLength"), V::integer(contentLength)},
         {QStringLiteral("verification"), V::string(QStringLiteral("speech_finished"))}},
        RuleActionOutcome::succeeded({QStringLiteral("speech_finished"), {}})};
}

} // namespace mivo
