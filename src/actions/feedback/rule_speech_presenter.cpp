#include "actions/feedback/rule_speech_presenter.h"

#include "actions/feedback/action_status_toasts.h"
#include "platform/language_recognizer.h"

#include <QJsonObject>

namespace mivo {

namespace {

QString baseLanguage(const QString& code) { return code.section(u'-', 0, 0); }

/// Tags compare as BCP 47 does: without regard to case, "_" read as "-".
QString normalizedTag(QString tag) { return tag.replace(u'_', u'-').toLower(); }

} // namespace

SpeakTextActionError SpeakTextActionError::noVoiceAvailable() {
    return SpeakTextActionError(QStringLiteral("speech_voice_unavailable"),
                                QStringLiteral("No system speech voice is available."));
}

SpeakTextActionError SpeakTextActionError::speechFailed(const QString& reason) {
    return SpeakTextActionError(QStringLiteral("speech_synthesis_failed"),
                                QStringLiteral("The text could not be spoken."),
                                QJsonObject{{QStringLiteral("reason"), reason}});
}

std::optional<SpeechVoice> preferredSpeechVoice(const std::optional<QString>& code,
                                                const QList<SpeechVoice>& voices) {
    if (!code) {
        return std::nullopt;
    }
    const QString base = baseLanguage(*code);
    const QString lowerBase = base.toLower();
    const QString preferred = lowerBase == u"en"   ? QStringLiteral("en-US")
                              : lowerBase == u"zh" ? QStringLiteral("zh-CN")
                                                   : *code;
    const QString preferredTag = normalizedTag(preferred);
    for (const SpeechVoice& voice : voices) {
        if (normalizedTag(voice.language) == preferredTag) {
            return voice;
        }
    }
    for (const SpeechVoice& voice : voices) {
        if (voice.language == *code || baseLanguage(voice.language) == base) {
            return voice;
        }
    }
    return std::nullopt;
}

/// One call's speech: what stopped it, and the stop of the utterance being spoken.
struct RuleSpeechPresenter::Presentation {
    enum class Stop { byUser, cancelled };

    std::optional<Stop> requestedStop;
    std::optional<CancellationSource> utterance;

    void stopByUser() { stop(Stop::byUser); }
    void cancelSpeech() { stop(Stop::cancelled); }

    [[noreturn]] void throwRequestedStop() const {
        if (*requestedStop == Stop::byUser) {
            throw RuleSpeechPresentationError();
        }
        throw CancellationError();
    }

private:
    void stop(Stop why) {
        requestedStop = why;
        if (utterance) {
            utterance->cancel();
        }
    }
};

RuleSpeechPresenter::RuleSpeechPresenter(SpeechSynthesizer& synthesizer, LanguageRecognizer& recognizer,
                                         Clock& clock, ActionStatusToasts* toasts)
    : m_synthesizer(synthesizer)
    , m_recognizer(recognizer)
    , m_clock(clock)
    , m_toasts(toasts) {}

QCoro::Task<RuleSpeechResult> RuleSpeechPresenter::speak(QStringList texts, CancellationToken cancellation) {
    cancellation.throwIfCancelled();
    auto listing = m_synthesizer.voices();
    const QList<SpeechVoice> voices = co_await std::move(listing);
    // Listing may start the speech service, which takes a while.
    cancellation.throwIfCancelled();
    if (voices.isEmpty()) {
        throw SpeakTextActionError::noVoiceAvailable();
    }
    const SpeechVoice fallback = voices.first();
    const auto presentation = std::make_shared<Presentation>();
    const QUuid toastID = QUuid::createUuid();
    if (m_toasts != nullptr) {
        m_toasts->show(
            {toastID, ActionStatusSpeechContent{texts.value(0), [weak = std::weak_ptr(presentation)] {
                                                    if (const auto p = weak.lock()) {
                                                        p->stopByUser();
                                                    }
                                                }}});
    }
    QStringList languages;
    SpeechVoice voice = fallback;
    bool usedDefaultVoice = false;
    try {
        for (const QString& text : std::as_const(texts)) {
            if (text.isEmpty()) {
                continue;
            }
            cancellation.throwIfCancelled();
            auto recognising = m_recognizer.dominantLanguage(text);
            const std::optional<QString> code = co_await std::move(recognising);
            voice = preferredSpeechVoice(code, voices).value_or(fallback);
            usedDefaultVoice = usedDefaultVoice || voice.identifier == fallback.identifier;
            if (code && !languages.contains(*code)) {
                languages.append(*code);
            }
            if (m_toasts != nullptr) {
                m_toasts->updateSpeechText(toastID, text);
            }
            cancellation.throwIfCancelled();
            if (presentation->requestedStop) {
                // Stop was pressed between two texts.
                presentation->throwRequestedStop();
            }
            co_await speakUtterance(presentation, text, voice.identifier, cancellation);
        }
    } catch (...) {
        if (m_toasts != nullptr) {
            m_toasts->dismiss(toastID);
        }
        throw;
    }
    dismissLater(toastID);
    co_return RuleSpeechResult{languages.join(u','), voice.identifier, usedDefaultVoice};
}

QCoro::Task<void> RuleSpeechPresenter::speakUtterance(std::shared_ptr<Presentation> presentation,
                                                      QString text, QString voiceIdentifier,
                                                      CancellationToken cancellation) {
    presentation->utterance.emplace();
    CancellationRegistration registration = cancellation.onCancel([weak = std::weak_ptr(presentation)] {
        if (const auto p = weak.lock()) {
            p->cancelSpeech();
        }
    });
    auto speaking =
        m_synthesizer.speak(std::move(text), std::move(voiceIdentifier), presentation->utterance->token());
    const SpeechUtteranceEnd end = co_await std::move(speaking);
    registration.reset();
    presentation->utterance.reset();
    switch (end.status) {
    case SpeechUtteranceEnd::Status::finished:
        // A stop that came as it finished is seen before the next text.
        co_return;
    case SpeechUtteranceEnd::Status::stopped:
        if (presentation->requestedStop) {
            presentation->throwRequestedStop();
        }
        // Silenced by someone else: the speech did not end as asked.
        throw CancellationError();
    case SpeechUtteranceEnd::Status::failed:
        throw SpeakTextActionError::speechFailed(end.errorMessage);
    }
}

void RuleSpeechPresenter::dismissLater(const QUuid& toastID) {
    if (m_toasts == nullptr) {
        return;
    }
    std::erase_if(m_dismissals, [](const auto& entry) { return !entry.second.isActive(); });
    m_dismissals[toastID] =
        m_clock.startTimer(kToastLinger, [toasts = m_toasts, toastID] { toasts->dismiss(toastID); });
}

} // namespace mivo
