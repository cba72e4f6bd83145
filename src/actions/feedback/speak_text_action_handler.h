#pragma once

#include "actions/feedback/rule_speech_presenter.h"
#include "engine/actions/rule_action_handler.h"

#include <functional>
#include <memory>

namespace mivo {

/// ActionKeys::feedbackSpeakText: reads the "content" composition aloud, each fragment as an
/// utterance of its own, and waits until the speech has ended. The user's stop on the speech
/// toast ends the action as stopped ("stopped_by_user"), not failed. Only the text's length is
/// logged.
class SpeakTextActionHandler final : public RuleActionHandler {
public:
    /// Speaks the texts, one utterance each; the presenter's contract.
    using Speak =
        std::function<QCoro::Task<RuleSpeechResult>(QStringList texts, CancellationToken cancellation)>;

    explicit SpeakTextActionHandler(Speak speak);

    /// Speaks through `presenter`, which the handler keeps.
    static Speak speakThrough(std::shared_ptr<RuleSpeechPresenter> presenter);

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    Speak m_speak;
};

} // namespace mivo
