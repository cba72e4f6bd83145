#include "../system/timed_action_run.h"
#include "actions/feedback/action_status_toasts.h"
#include "actions/feedback/speak_text_action_handler.h"
#include "actions/flow/flow_action_test_support.h"
#include "platform/sim/simulated_language_recognizer.h"
#include "platform/sim/simulated_speech_synthesizer.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using V = RuleLoggerLoggedValue;

QString qs(const char* text) { return QString::fromUtf8(text); }

/// Records what the speech toast went through, with the clock's time of each call.
class RecordingSpeechToasts final : public ActionStatusToasts {
public:
    explicit RecordingSpeechToasts(SimulatedClock& clock)
        : m_clock(clock) {}

    void show(ActionStatusToastEntry entry) override {
        const auto& speech = std::get<ActionStatusSpeechContent>(entry.content);
        record(QStringLiteral("show \"%1\"").arg(speech.text));
        stop = speech.stop;
        id = entry.id;
    }
    void updateSpeechText(const QUuid& toast, const QString& text) override {
        EXPECT_EQ(toast, id);
        record(QStringLiteral("text \"%1\"").arg(text));
    }
    void updateDownloadProgress(const QUuid&, qint64, std::optional<qint64>, double,
                                const std::optional<QString>&) override {}
    void dismiss(const QUuid& toast) override {
        EXPECT_EQ(toast, id);
        record(QStringLiteral("dismiss"));
    }

    QStringList events;
    std::function<void()> stop;
    QUuid id;

private:
    void record(const QString& event) {
        events.append(
            QStringLiteral("%1 at %2 ms")
                .arg(event)
                .arg(std::chrono::duration_cast<std::chrono::milliseconds>(m_clock.continuousNow() - start)
                         .count()));
    }

public:
    Clock::Duration start{};

private:
    SimulatedClock& m_clock;
};

const SpeechVoice kBritish{qs("English (Great Britain)"), qs("en-GB")};
const SpeechVoice kAmerican{qs("English (America)"), qs("en-US")};
const SpeechVoice kGerman{qs("German"), qs("de-DE")};

RuleComponentValue fragments(std::vector<RuleTextFragment> parts) {
    return RuleTextComposition{std::move(parts)}.componentValue();
}
RuleTextFragment typed(const char* text) {
    return RuleTextFragment{RuleTextFragmentSource::customText, qs(text), std::nullopt};
}
RuleTextFragment variable(const char* key) {
    return RuleTextFragment{RuleTextFragmentSource::variable, {}, test::commonReference(key)};
}

class SpeakTextActionTest : public ::testing::Test {
protected:
    void SetUp() override {
        synthesizer.setVoices({kBritish, kAmerican, kGerman});
        languages.setLanguage(qs("Hello there"), qs("en"));
        languages.setLanguage(qs("Good bye"), qs("en"));
        languages.setLanguage(qs("你好世界"), qs("zh-Hans"));
        languages.setLanguage(qs("Guten Tag"), qs("de"));
        toasts.start = clock.continuousNow();
    }

    RuleActionContext context(std::optional<RuleComponentValue> content,
                              CancellationToken cancellation = {}) {
        RuleComponentValue::Dictionary values;
        if (content) {
            values.emplace(qs("content"), *content);
        }
        RuleActionContext made =
            test::flowContext(catalog, "action.feedback.speak-text", std::move(values), common);
        made.cancellation = std::move(cancellation);
        return made;
    }

    /// The utterances as "text / voice / how it ended".
    QStringList utterances() const {
        QStringList spoken;
        for (const auto& utterance : synthesizer.utterances()) {
            const char* end = !utterance.end                                                  ? "speaking"
                              : utterance.end->status == SpeechUtteranceEnd::Status::finished ? "finished"
                              : utterance.end->status == SpeechUtteranceEnd::Status::stopped  ? "stopped"
                                                                                              : "failed";
            spoken.append(
                QStringLiteral("%1 / %2 / %3").arg(utterance.text, utterance.voiceIdentifier, qs(end)));
        }
        return spoken;
    }

    SimulatedClock clock;
    RuleComponentCatalog catalog{
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all()).definitions(),
        clock};
    test::CommonValues common =
        std::make_shared<QHash<QString, RuleComponentValue>>(QHash<QString, RuleComponentValue>{
            {qs("common.clipboard-text"), RuleComponentValue::string(qs("你好世界"))}});
    SimulatedSpeechSynthesizer synthesizer{clock};
    SimulatedLanguageRecognizer languages;
    RecordingSpeechToasts toasts{clock};
    SpeakTextActionHandler handler{SpeakTextActionHandler::speakThrough(
        std::make_shared<RuleSpeechPresenter>(synthesizer, languages, clock, &toasts))};
};

RuleLoggerDetails finished(const char* language, const SpeechVoice& voice, bool usedDefaultVoice,
                           qint64 contentLength) {
    return {{qs("operation"), V::string(qs("speak_text"))},
            {qs("language"), V::string(qs(language))},
            {qs("voice"), V::string(voice.identifier)},
            {qs("usedDefaultVoice"), V::boolean(usedDefaultVoice)},
            {qs("contentLength"), V::integer(contentLength)},
            {qs("verification"), V::string(qs("speech_finished"))}};
}

TEST_F(SpeakTextActionTest, EachFragmentIsOneUtteranceWithAVoiceForItsLanguage) {
    struct Case {
        const char* label;
        std::optional<RuleComponentValue> content;
        bool noVoices = false;
        std::optional<QString> engineFailure;
        QStringList utterances;
        const char* ending;
        RuleLoggerDetails logged;
        QStringList toast;
    };
    const Case cases[] = {
        {"English, a Variable in Chinese, English: the Chinese text has no voice and falls back",
         fragments({typed("Hello there"), variable("common.clipboard-text"), typed("Good bye")}),
         false,
         {},
         {qs("Hello there / English (America) / finished"),
          qs("你好世界 / English (Great Britain) / finished"), qs("Good bye / English (America) / finished")},
         "speech_finished",
         finished("en,zh-Hans", kAmerican, true, 23),
         {qs("show \"Hello there\" at 0 ms"), qs("text \"Hello there\" at 0 ms"),
          qs("text \"你好世界\" at 1000 ms"), qs("text \"Good bye\" at 2000 ms"), qs("dismiss at 3500 ms")}},
        {"empty fragments are neither spoken nor shown; a base language finds its voice",
         fragments({typed(""), typed("Guten Tag"), typed("")}),
         false,
         {},
         {qs("Guten Tag / German / finished")},
         "speech_finished",
         finished("de", kGerman, false, 9),
         {qs("show \"\" at 0 ms"), qs("text \"Guten Tag\" at 0 ms"), qs("dismiss at 1500 ms")}},
        {"no fragments at all: the toast comes and goes, the fallback voice is named",
         RuleComponentValue::array({}),
         false,
         {},
         {},
         "speech_finished",
         finished("", kBritish, false, 0),
         {qs("show \"\" at 0 ms"), qs("dismiss at 500 ms")}},
        {"a text of no recognised language is read with the fallback voice",
         test::customText(qs("zzzz")),
         false,
         {},
         {qs("zzzz / English (Great Britain) / finished")},
         "speech_finished",
         finished("", kBritish, true, 4),
         {qs("show \"zzzz\" at 0 ms"), qs("text \"zzzz\" at 0 ms"), qs("dismiss at 1500 ms")}},
        {"no installed voice: fails before any toast",
         test::customText(qs("Hello there")),
         true,
         {},
         {},
         "speech_voice_unavailable",
         {},
         {}},
        {"no content entry: nothing is spoken or shown",
         std::nullopt,
         false,
         {},
         {},
         "action_missing_parameter",
         {},
         {}},
        {"the speech service fails: the toast goes at once",
         test::customText(qs("Hello there")),
         false,
         qs("speech-dispatcher went away"),
         {qs("Hello there / English (America) / failed")},
         "speech_synthesis_failed",
         {{qs("reason"), V::string(qs("speech-dispatcher went away"))}},
         {qs("show \"Hello there\" at 0 ms"), qs("text \"Hello there\" at 0 ms"), qs("dismiss at 0 ms")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        synthesizer.setVoices(c.noVoices ? QList<SpeechVoice>{}
                                         : QList<SpeechVoice>{kBritish, kAmerican, kGerman});
        synthesizer.setFailure(c.engineFailure);
        toasts.events.clear();
        toasts.start = clock.continuousNow();
        const qsizetype before = synthesizer.utterances().size();

        const test::TimedActionRun run = test::runOnClock(clock, handler.execute(context(c.content)));
        clock.advance(1s); // the toast's removal after the last utterance

        EXPECT_EQ(run.ending(), qs(c.ending));
        EXPECT_EQ(run.logged(), c.logged);
        EXPECT_EQ(utterances().mid(before), c.utterances);
        EXPECT_EQ(toasts.events, c.toast) << toasts.events.join(u'|').toStdString();
        if (run.result) {
            EXPECT_TRUE(run.result->outputs.empty());
            EXPECT_EQ(run.result->outcome, RuleActionOutcome::succeeded({qs("speech_finished"), {}}));
        }
    }
}

TEST_F(SpeakTextActionTest, StoppingSilencesTheSpeechAndRemovesTheToastAtOnce) {
    enum class How { toastDuringSpeech, toastBetweenFragments, runCancelled };
    struct Case {
        const char* label;
        How how;
        QStringList utterances;
        QStringList toast;
    };
    const Case cases[] = {
        {"the toast's stop during the second fragment",
         How::toastDuringSpeech,
         {qs("Hello there / English (America) / finished"), qs("Guten Tag / German / stopped")},
         {qs("show \"Hello there\" at 0 ms"), qs("text \"Hello there\" at 0 ms"),
          qs("text \"Guten Tag\" at 1000 ms"), qs("dismiss at 1500 ms")}},
        {"the toast's stop as the first fragment ends keeps the next from starting",
         How::toastBetweenFragments,
         {qs("Hello there / English (America) / finished")},
         {qs("show \"Hello there\" at 0 ms"), qs("text \"Hello there\" at 0 ms"),
          qs("text \"Guten Tag\" at 1000 ms"), qs("dismiss at 1000 ms")}},
        {"the run stopped during the second fragment",
         How::runCancelled,
         {qs("Hello there / English (America) / finished"), qs("Guten Tag / German / stopped")},
         {qs("show \"Hello there\" at 0 ms"), qs("text \"Hello there\" at 0 ms"),
          qs("text \"Guten Tag\" at 1000 ms"), qs("dismiss at 1500 ms")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        toasts.events.clear();
        toasts.start = clock.continuousNow();
        const qsizetype before = synthesizer.utterances().size();
        CancellationSource run;
        synthesizer.onUtteranceEnded([&](const SimulatedSpeechSynthesizer::Utterance&) {
            if (c.how == How::toastBetweenFragments) {
                toasts.stop();
            }
        });
        const auto pressAt = [&](Clock::Duration elapsed) {
            if (elapsed == 1500ms) {
                if (c.how == How::toastDuringSpeech) {
                    toasts.stop();
                } else if (c.how == How::runCancelled) {
                    run.cancel();
                }
            }
        };
        const test::TimedActionRun ended = test::runOnClock(
            clock,
            handler.execute(context(fragments({typed("Hello there"), typed("Guten Tag"), typed("Good bye")}),
                                    run.token())),
            10ms, 30s, pressAt);
        synthesizer.onUtteranceEnded({});
        clock.advance(1s);

        EXPECT_EQ(utterances().mid(before), c.utterances);
        EXPECT_EQ(toasts.events, c.toast) << toasts.events.join(u'|').toStdString();
        if (c.how == How::runCancelled) {
            EXPECT_TRUE(ended.cancelled)
                << "a stopped run ends with the cancellation error, not stopped_by_user";
            continue;
        }
        ASSERT_TRUE(ended.result);
        EXPECT_EQ(ended.result->outcome, RuleActionOutcome::stopped({qs("stopped_by_user"), {}},
                                                                    RuleActionOutcome::StopScope::action));
        EXPECT_EQ(ended.result->logDetails,
                  (RuleLoggerDetails{{qs("operation"), V::string(qs("speak_text"))},
                                     {qs("contentLength"), V::integer(28)},
                                     {qs("verification"), V::string(qs("speech_stopped"))}}));
    }
}

TEST(PreferredSpeechVoiceTest, PrefersTheUsualRegionThenAnyOfTheLanguage) {
    const SpeechVoice mainland{qs("Chinese (Mandarin)"), qs("zh-CN")};
    const SpeechVoice portugal{qs("Portuguese (Portugal)"), qs("pt-PT")};
    const QList<SpeechVoice> voices{kBritish, kAmerican, kGerman, mainland, portugal};
    struct Case {
        std::optional<QString> code;
        std::optional<SpeechVoice> voice;
    };
    const Case cases[] = {
        {qs("en"), kAmerican},     {qs("en-GB"), kAmerican}, {qs("zh-Hant"), mainland},
        {qs("zh-Hans"), mainland}, {qs("de"), kGerman},      {qs("pt-BR"), portugal},
        {qs("de-de"), kGerman},    {qs("ja"), std::nullopt}, {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.value_or(qs("(none)")).toStdString());
        EXPECT_EQ(preferredSpeechVoice(c.code, voices), c.voice);
    }
    EXPECT_EQ(preferredSpeechVoice(qs("zh-Hans"), {kBritish}), std::nullopt);
}

} // namespace
} // namespace mivo
