#include "../../platform/pulse_server.h"
#include "../input/input_action_test_support.h"
#include "actions/feedback/action_status_toasts.h"
#include "actions/feedback/speak_text_action_handler.h"
#include "model/configurations/rule_text_composition.h"
#include "platform/linux/pulse_audio_system.h"
#include "platform/linux/speechd_speech_synthesizer.h"
#include "platform/linux/system_clock.h"
#include "platform/linux/textcat_language_recognizer.h"
#include "support/task_helpers.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using V = RuleLoggerLoggedValue;

QString qs(const char* text) { return QString::fromUtf8(text); }

/// Keeps the speech toast's stop control.
class SpeechToasts final : public ActionStatusToasts {
public:
    void show(ActionStatusToastEntry entry) override {
        stop = std::get<ActionStatusSpeechContent>(entry.content).stop;
        ++shown;
    }
    void updateSpeechText(const QUuid&, const QString& text) override { texts.append(text); }
    void updateDownloadProgress(const QUuid&, qint64, std::optional<qint64>, double,
                                const std::optional<QString>&) override {}
    void dismiss(const QUuid&) override { ++dismissed; }

    std::function<void()> stop;
    QStringList texts;
    int shown = 0;
    int dismissed = 0;
};

/// The speak-text action through speech-dispatcher (espeak-ng), which the speech engine
/// spawns with this process's environment: a runtime folder of the test's own, so that it is
/// a fresh one, and a PulseAudio server of the test's own with a null sink, whose state the
/// synthesizer follows as the application's does.
class SpeakTextActionSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(qs("speech-dispatcher")).isEmpty()) {
            GTEST_SKIP() << "speech-dispatcher is not installed";
        }
        if (!server.problem().empty()) {
            GTEST_SKIP() << "No sound server for this test: " << server.problem();
        }
        ASSERT_TRUE(runtime.isValid());
        m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        sound = std::make_unique<PulseAudioSystem>();
        ASSERT_TRUE(test::detail::spinUntil([&] { return sound->state().has_value(); }, 10s));
        synthesizer = std::make_unique<SpeechdSpeechSynthesizer>(clock, sound.get());
        voices = test::runTask(synthesizer->voices(), 90s);
        if (voices.isEmpty()) {
            GTEST_SKIP() << "the speech engine \"speechd\" offers no voice (qt6-speech-speechd-plugin, "
                            "speech-dispatcher-espeak-ng)";
        }
        presenter = std::make_shared<RuleSpeechPresenter>(*synthesizer, languages, clock, &toasts);
        handler = std::make_unique<SpeakTextActionHandler>(SpeakTextActionHandler::speakThrough(presenter));
    }
    void TearDown() override {
        handler.reset();
        presenter.reset();
        synthesizer.reset();
        sound.reset();
        if (!m_savedRuntime.isNull()) {
            qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
        }
    }

    RuleActionContext context(const QString& text) {
        return test::inputActionContext(
            catalog,
            {{qs("content"),
              RuleTextComposition{{RuleTextFragment{RuleTextFragmentSource::customText, text, std::nullopt}}}
                  .componentValue()}});
    }

    /// The streams playing on the test's sound server.
    static int playingStreams() {
        QProcess pactl;
        pactl.start(qs("pactl"), {qs("list"), qs("short"), qs("sink-inputs")});
        if (!pactl.waitForFinished(10'000)) {
            return -1;
        }
        const QByteArray output = pactl.readAllStandardOutput().trimmed();
        return output.isEmpty() ? 0 : int(output.count('\n')) + 1;
    }

    test::PulseServer server{false};
    QTemporaryDir runtime;
    SystemClock clock;
    RuleComponentCatalog catalog{{}, clock};
    TextcatLanguageRecognizer languages;
    SpeechToasts toasts;
    std::unique_ptr<PulseAudioSystem> sound;
    std::unique_ptr<SpeechdSpeechSynthesizer> synthesizer;
    std::shared_ptr<RuleSpeechPresenter> presenter;
    std::unique_ptr<SpeakTextActionHandler> handler;
    QList<SpeechVoice> voices;

private:
    QByteArray m_savedRuntime;
};

TEST_F(SpeakTextActionSystemTest, ListsVoicesAndSpeaksToTheEnd) {
    const bool english = std::any_of(voices.begin(), voices.end(), [](const SpeechVoice& voice) {
        return voice.language.startsWith(u"en");
    });
    EXPECT_TRUE(english) << "espeak-ng has English voices";
    EXPECT_FALSE(voices.first().identifier.isEmpty());

    const RuleActionExecutionResult result = test::runTask(handler->execute(context(qs("Hello"))), 60s);
    EXPECT_EQ(result.outcome, RuleActionOutcome::succeeded({qs("speech_finished"), {}}));
    EXPECT_EQ(result.logDetails.at(qs("verification")), V::string(qs("speech_finished")));
    EXPECT_FALSE(result.logDetails.at(qs("voice")).asString()->isEmpty());
    EXPECT_EQ(toasts.texts, QStringList{qs("Hello")});
    EXPECT_TRUE(test::detail::spinUntil([&] { return toasts.dismissed == 1; }, 5000ms));
}

TEST_F(SpeakTextActionSystemTest, TheToastsStopCutsALongTextShort) {
    const QString text = qs("This is a long text that the speech service reads for well over half a minute, "
                            "so that the stop control has speech to cut short. ")
                             .repeated(8);
    test::TaskProbe<RuleActionExecutionResult> run(handler->execute(context(text)));
    // Wait until the sound server plays the speech.
    bool playing = false;
    for (int i = 0; i < 150 && !playing && !run.done(); ++i) {
        test::detail::spinUntil([&] { return run.done(); }, 200ms);
        playing = playingStreams() > 0;
    }
    ASSERT_TRUE(playing) << "no stream reached the null sink";
    ASSERT_FALSE(run.done());
    ASSERT_TRUE(toasts.stop);

    toasts.stop();
    ASSERT_TRUE(test::detail::spinUntil([&] { return run.done(); }, 5000ms));
    ASSERT_FALSE(run.failed());
    EXPECT_EQ(run.value().outcome,
              RuleActionOutcome::stopped({qs("stopped_by_user"), {}}, RuleActionOutcome::StopScope::action));
    EXPECT_EQ(toasts.dismissed, 1);

    // The next utterance is not held up by the stopped one.
    const RuleActionExecutionResult after = test::runTask(handler->execute(context(qs("Done"))), 60s);
    EXPECT_EQ(after.outcome.reason().code, qs("speech_finished"));
}

/// The speech ends with the speech service's failure within `bound`.
void expectSpeechFailureWithin(test::TaskProbe<RuleActionExecutionResult>& run,
                               std::chrono::milliseconds bound) {
    ASSERT_TRUE(test::detail::spinUntil([&] { return run.done(); }, bound)) << "the speech is still running";
    // The voices are known already: the failure is the speech service's.
    EXPECT_TRUE(run.threw<SpeakTextActionError>());
}

TEST_F(SpeakTextActionSystemTest, WithoutASoundServerTheSpeechFailsInBoundedTime) {
    // A second synthesizer that does not know the server's state (its voices listed while the
    // server runs: without it, the speech service does not even list them).
    auto unwatched = std::make_unique<SpeechdSpeechSynthesizer>(clock);
    ASSERT_FALSE(test::runTask(unwatched->voices(), 90s).isEmpty());
    auto unwatchedSpeaker = std::make_unique<SpeakTextActionHandler>(SpeakTextActionHandler::speakThrough(
        std::make_shared<RuleSpeechPresenter>(*unwatched, languages, clock, &toasts)));

    // The sound server goes away before the speech: it fails as soon as it is its turn.
    ASSERT_TRUE(server.pactl({qs("exit")}));
    ASSERT_TRUE(test::detail::spinUntil([&] { return !sound->state(); }, 10s));
    const QString text = qs("Hello there");
    test::TaskProbe<RuleActionExecutionResult> watched(handler->execute(context(text)));
    expectSpeechFailureWithin(watched, 3s);
    EXPECT_EQ(toasts.dismissed, toasts.shown);

    // Without the server's state, the speech service may never end the utterance (or never take
    // it up): its bound ends it. A busy speech service may also give up on it first, so what is
    // checked is that it ends within the bound, and that its toast goes.
    test::TaskProbe<RuleActionExecutionResult> bounded(unwatchedSpeaker->execute(context(text)));
    ASSERT_TRUE(test::detail::spinUntil([&] { return bounded.done(); },
                                        SpeechdSpeechSynthesizer::kStartTimeout +
                                            SpeechdSpeechSynthesizer::speakingTimeout(text.size()) + 5s))
        << "the speech is still running";
    EXPECT_TRUE(test::detail::spinUntil([&] { return toasts.dismissed == toasts.shown; }, 5s));

    // Its engine's thread may be stuck in a call to the speech service: quitting does not wait
    // for it without a bound.
    unwatchedSpeaker.reset();
    QElapsedTimer quitting;
    quitting.start();
    unwatched.reset();
    EXPECT_LT(quitting.elapsed(),
              std::chrono::milliseconds(SpeechdSpeechSynthesizer::kQuitTimeout + 1s).count());
}

TEST_F(SpeakTextActionSystemTest, ASoundServerThatGoesAwayWhileSpeakingEndsTheSpeech) {
    const QString text = qs("This is a long text that the speech service reads for well over half a minute, "
                            "so that the sound server can go away while it speaks. ")
                             .repeated(8);
    test::TaskProbe<RuleActionExecutionResult> run(handler->execute(context(text)));
    bool playing = false;
    for (int i = 0; i < 150 && !playing && !run.done(); ++i) {
        test::detail::spinUntil([&] { return run.done(); }, 200ms);
        playing = playingStreams() > 0;
    }
    ASSERT_TRUE(playing) << "no stream reached the null sink";
    ASSERT_TRUE(server.pactl({qs("exit")}));
    expectSpeechFailureWithin(run, 5s);
    EXPECT_EQ(toasts.dismissed, toasts.shown);
}

} // namespace
} // namespace mivo
