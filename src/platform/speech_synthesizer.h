#pragma once

#include "platform/cancellation_token.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

namespace mivo {

/// One voice the system can speak with.
struct SpeechVoice {
    /// Stable among the voices of one system; what `speak` takes.
    QString identifier;
    /// A BCP 47 tag of the language and region it speaks ("en-US", "de-DE", "eo").
    QString language;

    friend bool operator==(const SpeechVoice&, const SpeechVoice&) = default;
};

/// How one utterance ended.
struct SpeechUtteranceEnd {
    enum class Status {
        /// Spoken to its end.
        finished,
        /// Silenced through the stop token, or by someone else than us.
        stopped,
        /// The speech service failed: `errorMessage` says how.
        failed,
    };
    Status status = Status::finished;
    QString errorMessage;

    friend bool operator==(const SpeechUtteranceEnd&, const SpeechUtteranceEnd&) = default;
};

/// Speaks texts aloud with the system's voices. Utterances of several callers take turns: one
/// is spoken at a time, in the order they were asked for. Main thread; the speech engine works
/// off it.
class SpeechSynthesizer {
public:
    virtual ~SpeechSynthesizer() = default;

    /// The installed voices: first those of the user's language (its own region first), then the
    /// others. Empty when there is none or no speech service. The first call may take seconds
    /// while the speech service starts.
    virtual QCoro::Task<QList<SpeechVoice>> voices() = 0;

    /// Speaks `text` with the voice named by `voiceIdentifier` and completes when the utterance
    /// has ended. When `stop` fires, the speech is silenced at once and the call completes with
    /// `stopped` without waiting for the engine.
    virtual QCoro::Task<SpeechUtteranceEnd> speak(QString text, QString voiceIdentifier,
                                                  CancellationToken stop) = 0;
};

} // namespace mivo
