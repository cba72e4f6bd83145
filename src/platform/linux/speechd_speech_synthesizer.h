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

class AudioSystem;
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
///
/// Every utterance ends in bounded time, whatever the speech service does (a service whose
/// sound server went away may never say that it began or ended, or may hang in a call): one
/// that does not begin to speak within `kStartTimeout` of its turn, or does not finish within
/// `speakingTimeout` of its length once it speaks, fails. Given the sound server's state, it
/// fails at once when the server that was there goes away: the utterance being spoken, and
/// every later one while it stays away (a server never seen says nothing: speech may go
/// elsewhere). Destroying the synthesizer waits at most `kQuitTimeout` for the engine's thread.
class SpeechdSpeechSynthesizer final : public QObject, public SpeechSynthesizer {
    Q_OBJECT
public:
    /// How long an utterance may take to begin once it is its turn.
    static constexpr std::chrono::seconds kStartTimeout{15};
    /// How long an utterance of `length` characters may speak: far longer than the slowest
    /// voice reads it.
    static constexpr std::chrono::seconds kSpeakingTimeoutBase{10};
    static constexpr std::chrono::milliseconds kSpeakingTimeoutPerCharacter{400};
    static std::chrono::seconds speakingTimeout(qsizetype length);
    /// How long destroying the synthesizer waits for the engine's thread to end.
    static constexpr std::chrono::seconds kQuitTimeout{2};

    /// `sound`, when given, must outlive the synthesizer.
    explicit SpeechdSpeechSynthesizer(Clock& clock, AudioSystem* sound = nullptr, QObject* parent = nullptr);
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
        qsizetype length = 0;
        /// Whether its turn came and its bound was set.
        bool bounded = false;
        /// Until it begins to speak, then until it ends.
        ClockTimer bound;
    };
    struct Relay;

    SpeechdEngine& engine();
    void finish(quint64 id, SpeechUtteranceEnd end);
    /// Starts the begin bound of the utterance whose turn it is.
    void boundNextUtterance();
    void utteranceSpeaking(quint64 id);
    void failUtterance(quint64 id, const QString& message);
    /// Whether a sound server was there and is gone now.
    bool soundServerGone() const;
    void soundChanged();

    Clock& m_clock;
    AudioSystem* m_sound;
    bool m_soundServerSeen = false;
    std::shared_ptr<Relay> m_relay;
    /// Owned; left behind when it does not end in time at destruction.
    QThread* m_thread;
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
