#pragma once

#include "platform/clock.h"
#include "platform/speech_synthesizer.h"

#include <functional>
#include <optional>

namespace mivo {

/// A speech engine a test drives: it has the voices set, and each utterance takes the set
/// duration on the clock unless stopped. Utterances of overlapping calls are not queued: each
/// runs its own time. Every utterance is recorded with how it ended.
class SimulatedSpeechSynthesizer final : public SpeechSynthesizer {
public:
    struct Utterance {
        QString text;
        QString voiceIdentifier;
        /// None while it is being spoken.
        std::optional<SpeechUtteranceEnd> end;
    };

    explicit SimulatedSpeechSynthesizer(Clock& clock)
        : m_clock(clock) {}

    QCoro::Task<QList<SpeechVoice>> voices() override;
    QCoro::Task<SpeechUtteranceEnd> speak(QString text, QString voiceIdentifier,
                                          CancellationToken stop) override;

    void setVoices(QList<SpeechVoice> voices) { m_voices = std::move(voices); }
    /// How long each utterance speaks.
    void setUtteranceDuration(Clock::Duration duration) { m_duration = duration; }
    /// Every later utterance fails at once with this message; none: they speak.
    void setFailure(std::optional<QString> message) { m_failure = std::move(message); }
    /// Called as each utterance ends, before its caller resumes.
    void onUtteranceEnded(std::function<void(const Utterance&)> callback) { m_ended = std::move(callback); }

    const QList<Utterance>& utterances() const { return m_utterances; }
    /// The text being spoken now, if any.
    std::optional<QString> speakingText() const;

private:
    Clock& m_clock;
    QList<SpeechVoice> m_voices;
    Clock::Duration m_duration = std::chrono::seconds(1);
    std::optional<QString> m_failure;
    std::function<void(const Utterance&)> m_ended;
    QList<Utterance> m_utterances;
};

} // namespace mivo
