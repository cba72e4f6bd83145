#pragma once

#include "platform/cancellation_token.h"
#include "platform/clock.h"
#include "platform/rule_coded_error.h"
#include "platform/speech_synthesizer.h"
#include "platform/uuid_key.h"

#include <QStringList>
#include <QUuid>
#include <exception>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <unordered_map>

namespace mivo {

class ActionStatusToasts;
class LanguageRecognizer;

/// What one call of the speech presenter spoke.
struct RuleSpeechResult {
    /// The recognised language codes of the spoken texts, each once, in first-seen order, joined
    /// with ","; empty when none was recognised.
    std::optional<QString> language;
    /// The voice of the last spoken text (the fallback voice when nothing was spoken).
    QString voiceIdentifier;
    /// Some text was read with the fallback voice: no voice matched its language, or the
    /// matching voice is the fallback itself.
    bool usedDefaultVoice = false;

    friend bool operator==(const RuleSpeechResult&, const RuleSpeechResult&) = default;
};

/// The failures of speaking a text.
class SpeakTextActionError final : public RuleCodedError {
public:
    /// The system has no voice at all.
    static SpeakTextActionError noVoiceAvailable();
    /// The speech service failed while speaking; `reason` is its own sentence.
    static SpeakTextActionError speechFailed(const QString& reason);

private:
    using RuleCodedError::RuleCodedError;
};

/// The user pressed the speech toast's stop control. Never leaves the speak-text action, which
/// ends as stopped instead.
class RuleSpeechPresentationError final : public std::exception {
public:
    const char* what() const noexcept override { return "speech stopped by the user"; }
};

/// The voice for a recognised language code ("en", "zh-Hans", "pt-BR"): the voice of the
/// preferred tag ("en-US" for English, "zh-CN" for Chinese, else the code itself), else the
/// first voice whose language is the code or has the code's base language; none without a code
/// or a match.
std::optional<SpeechVoice> preferredSpeechVoice(const std::optional<QString>& code,
                                                const QList<SpeechVoice>& voices);

/// Reads texts aloud one utterance per text, each with a voice for the language recognised in
/// it, while a status toast shows the text being read and offers a stop control.
///
/// One call owns one toast: shown at the start, its text replaced before each spoken text,
/// removed 0.5 s after the last utterance, or at once when the call ends by an error. Main
/// thread. The services given must outlive the presenter; `toasts` may be null (no toast).
class RuleSpeechPresenter final {
public:
    static constexpr std::chrono::milliseconds kToastLinger{500};

    RuleSpeechPresenter(SpeechSynthesizer& synthesizer, LanguageRecognizer& recognizer, Clock& clock,
                        ActionStatusToasts* toasts);

    /// Speaks `texts` in order, skipping empty ones. Throws `SpeakTextActionError` (no voice at
    /// all, before any toast; a failing speech service), `RuleSpeechPresentationError` when the
    /// user pressed stop, or CancellationError when `cancellation` fired; either stop silences
    /// the speech at once.
    QCoro::Task<RuleSpeechResult> speak(QStringList texts, CancellationToken cancellation);

private:
    struct Presentation;

    QCoro::Task<void> speakUtterance(std::shared_ptr<Presentation> presentation, QString text,
                                     QString voiceIdentifier, CancellationToken cancellation);
    void dismissLater(const QUuid& toastID);

    SpeechSynthesizer& m_synthesizer;
    LanguageRecognizer& m_recognizer;
    Clock& m_clock;
    ActionStatusToasts* m_toasts;
    /// Toasts waiting to be removed after their speech ended.
    std::unordered_map<UuidKey, ClockTimer> m_dismissals;
};

} // namespace mivo
