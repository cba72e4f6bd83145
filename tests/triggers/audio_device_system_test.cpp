#include "model/catalog/trigger_keys.h"
#include "platform/linux/pulse_audio_system.h"
#include "platform/pulse_server.h"
#include "triggers/script_trigger_engine_fixture.h"

namespace mivo::test {
namespace {

/// The engine with the Pulse sound system, on a sound server of the test's own with two null
/// sinks.
class AudioDeviceSystemTest : public ScriptTriggerEngineFixture {
protected:
    void TearDown() override {
        ScriptTriggerEngineFixture::TearDown();
        engine.reset(); // the providers let go of the sound system before it goes
        commonVariables.reset();
    }

    PulseServer server{false};
    std::unique_ptr<PulseAudioSystem> audio;
};

TEST_F(AudioDeviceSystemTest, ANewDefaultSinkRunsTheOutputDeviceRule) {
    if (!server.problem().empty()) {
        GTEST_SKIP() << "No sound server for this test: " << server.problem();
    }
    ASSERT_TRUE(server.pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                              QStringLiteral("sink_name=mivo_headset"),
                              QStringLiteral("sink_properties=device.description=Headset")}));
    ASSERT_TRUE(server.pactl({QStringLiteral("set-default-sink"), QStringLiteral("mivo_speakers")}));
    audio = std::make_unique<PulseAudioSystem>();
    ASSERT_TRUE(detail::spinUntil([&] { return audio->state() && audio->state()->output; }, 10s));
    engine.reset();
    platform.audio = audio.get();
    commonVariables = std::make_unique<LiveCommonVariables>(platform);
    engine = makeEngine({recorder}, makeTriggerProviders({platform, dispatcher, *commonVariables}));

    AutomationRule rule =
        ruleOf({nodeOf(RuleNodeKind::action, {instanceOf(kStepKey)})}, QStringLiteral("output"));
    rule.ruleData.instances = {instanceOf(RuleComponentKey(TriggerKeys::systemAudioOutputDeviceChanged))};
    arm({rule});
    ASSERT_TRUE(engine->runtime().statuses().value(rule.id).isListening);

    ASSERT_TRUE(server.pactl({QStringLiteral("set-default-sink"), QStringLiteral("mivo_headset")}));
    const auto runs = runsAfter(1);
    ASSERT_EQ(runs.size(), 1U);
    const auto& values = runs[0].event.payload.values;
    EXPECT_EQ(values.at(QStringLiteral("trigger.system.audio-output-device-changed.deviceName")),
              RuleComponentValue::string(QStringLiteral("Headset")));
    EXPECT_EQ(values.at(QStringLiteral("trigger.system.audio-output-device-changed.previousDeviceName")),
              RuleComponentValue::string(QStringLiteral("Speakers")));
}

} // namespace
} // namespace mivo::test
