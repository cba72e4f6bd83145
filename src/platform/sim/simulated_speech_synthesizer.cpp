#include "platform/sim/simulated_speech_synthesizer.h"

#include "platform/rule_coded_error.h"

namespace mivo {

QCoro::Task<QList<SpeechVoice>> SimulatedSpeechSynthesizer::voices() {
    // A copy: QCoro moves from an lvalue given to co_return.
    QList<SpeechVoice> voices = m_voices;
    co_return voices;
}

QCoro::Task<SpeechUtteranceEnd> SimulatedSpeechSynthesizer::speak(QString text, QString voiceIdentifier,
                                                                  CancellationToken stop) {
    const qsizetype index = m_utterances.size();
    m_utterances.append({std::move(text), std::move(voiceIdentifier), std::nullopt});
    SpeechUtteranceEnd end;
    if (m_failure) {
        end = {SpeechUtteranceEnd::Status::failed, *m_failure};
    } else {
        try {
            co_await m_clock.sleep(m_duration, stop);
        } catch (const CancellationError&) {
            end.status = SpeechUtteranceEnd::Status::stopped;
        }
    }
    m_utterances[index].end = end;
    if (m_ended) {
        const Utterance ended = m_utterances.at(index);
        m_ended(ended);
    }
    co_return end;
}

std::optional<QString> SimulatedSpeechSynthesizer::speakingText() const {
    for (const Utterance& utterance : m_utterances) {
        if (!utterance.end) {
            return utterance.text;
        }
    }
    return std::nullopt;
}

} // namespace mivo
