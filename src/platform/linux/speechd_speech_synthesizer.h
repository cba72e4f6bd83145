#pragma once

#include "platform/async_event.h"
#include "platform/clock.h"
#include "platform/speech_synthesizer.h"

#include <QObject>
#include <QThread>
#include <chrono>
#include <map>
#include <memory>
#include <optional>

namespace mivo {

class SpeechdEngine;

/// Speaks through Qt TextToSpeech's "speechd" engine (speech-dispatcher, which speaks with
/// espeak-ng and the other modules it has).
///
/// The engine lives on a thread of its own, started on first use: creating it spawns
/// speech-dispatcher, which takes seconds. The voices are gathered over every locale the
/// engine offers (it lists only the current locale's), the user's locale first; a language
/// with no locale of its own has no voice. Voices are chosen by their name, which is their
/// identifier; the engine's locale is never set to choose one. Utterances take turns in one
/// queue; a stopped one is cut off at once.
class SpeechdSpeechSynthesizer final : public QObject, public SpeechSynthesizer {
    Q_OBJECT
public:
    /// How long an utterance may take to begin once it is its turn.
    static constexpr std::chrono::seconds kStartTimeout{15};

    explicit SpeechdSpeechSynthesizer(Clock& clock, QObject* parent = nullptr);
    /// Stops the engine's thread (and with it the connection to speech-dispatcher).
    ~SpeechdSpeechSynthesizer() override;

    QCoro::Task<QList<SpeechVoice>> voices() override;
    QCoro::Task<SpeechUtteranceEnd> speak(QString text, QString voiceIdentifier,
                                          CancellationToken stop) override;

private:
    struct Loading {
        AsyncEvent done;
        QList<SpeechVoice> voices;
    };
    struct Pending {
        AsyncEvent done;
        SpeechUtteranceEnd end;
        ClockTimer startBound;
    };

    SpeechdEngine& engine();
    void finish(quint64 id, SpeechUtteranceEnd end);
    void utteranceBegan(quint64 id);
    void utteranceSpeaking(quint64 id);

    Clock& m_clock;
    QThread m_thread;
    SpeechdEngine* m_engine = nullptr;
    std::shared_ptr<Loading> m_loading;
    std::optional<QList<SpeechVoice>> m_voices;
    std::map<quint64, std::shared_ptr<Pending>> m_pending;
    quint64 m_nextID = 0;
};

/// The tag of a voice's locale: language and region ("en-US"), the language alone when the
/// locale names no region.
QString speechVoiceLanguageTag(const QLocale& locale);

/// The engine's locales in the order their voices are listed: `user`'s own first (English
/// for the C locale), then the others of its language, then the rest by name. The C locale
/// is left out.
QList<QLocale> speechLocaleOrder(QList<QLocale> locales, const QLocale& user);

} // namespace mivo
